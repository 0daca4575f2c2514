// The minimal polynomial in factored form: for each eigenvalue the smallest exponent that keeps
// the product of all factors, evaluated at M, the zero matrix within epsAnnihilate. Products
// are evaluated numerically; no polynomial is divided.
#include <cmath>

#include "exact/exact.h"
#include "matrix/algorithms.h"
#include "spectral/spectral.h"

namespace spectral {

bool annihilationTest(const Matrix& m, const Exponents& exponents, const EigenvalueList& l) {
  const int n = m.rows > kMaxOrder ? kMaxOrder : m.rows;
  Matrix a = m;
  a.rows = a.cols = static_cast<std::uint8_t>(n);
  Matrix q = base::identity(n);
  Matrix b;
  const int r = l.realCount > kMaxReal ? kMaxReal : l.realCount;
  const int c = l.complexCount > kMaxComplex ? kMaxComplex : l.complexCount;
  for (int k = 0; k < r; ++k) {
    b = a;
    for (int i = 1; i <= n; ++i) b.cell(i, i) -= l.real[k].value;
    for (int e = 0; e < exponents[k]; ++e) matrix::multiply(q, b, q);
  }
  Matrix square;
  matrix::multiply(a, a, square);
  for (int k = 0; k < c; ++k) {
    const Real re = l.complex[k].re, im = l.complex[k].im;
    b = square;
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) b.cell(i, j) = square.cell(i, j) - (2 * re) * a.cell(i, j);
      b.cell(i, i) += re * re;
      b.cell(i, i) += im * im;
    }
    const int idx = r + k;
    const int e = idx < kMaxReal ? exponents[idx] : 0;
    for (int t = 0; t < e; ++t) matrix::multiply(q, b, q);
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      if (!(std::fabs(q.cell(i, j)) <= tolerances().epsAnnihilate)) return false;
  return true;
}

void minimalPolynomialExponents(const Matrix& m, const EigenvalueList& l, Exponents& exponents) {
  // The exact analysis decides each exponent from the ranks of f(M)^t, f its irreducible factor.
  if (const exact::Analysis* s = l.exact ? exact::analysisOf(m) : nullptr) {
    for (int k = 0; k < l.realCount && k < kMaxReal; ++k)
      exponents[k] = static_cast<std::uint8_t>(s->minimalExponent(l.real[k].factor));
    for (int k = 0; k < l.complexCount && l.realCount + k < kMaxReal; ++k)
      exponents[l.realCount + k] =
          static_cast<std::uint8_t>(s->minimalExponent(l.complex[k].factor));
    return;
  }
  const int r = l.realCount > kMaxReal ? kMaxReal : l.realCount;
  const int c = l.complexCount > kMaxComplex ? kMaxComplex : l.complexCount;
  const int count = r + c > kMaxReal ? kMaxReal : r + c;
  Exponents mult{};
  for (int k = 0; k < r; ++k) mult[k] = l.real[k].multiplicity;
  for (int k = 0; k < c && r + k < kMaxReal; ++k) mult[r + k] = l.complex[k].multiplicity;
  for (int k = 0; k < count; ++k) exponents[k] = 1;
  if (annihilationTest(m, exponents, l)) return;
  Exponents cur = mult;
  for (int q = 0; q < count; ++q) {
    if (!(cur[q] > exponents[q])) continue;
    // Lowers the exponent of eigenvalue q while the product stays zero. Every pass lowers
    // cur[q] or ends the search, so the loop ends within the multiplicity.
    for (;;) {
      const bool zero = annihilationTest(m, cur, l);
      if (zero && cur[q] > exponents[q]) {
        --cur[q];
      } else if (zero) {
        break;
      } else {
        exponents[q] = static_cast<std::uint8_t>(cur[q] + 1);
        cur[q] = exponents[q];
        break;
      }
    }
  }
}

}  // namespace spectral
