// The analysis behind the report: the result screens' chain on M (determinant and rank,
// inverse, triangular form, characteristic polynomial, eigenvalues, minimal polynomial,
// eigenspaces, Jordan form and basis), what the exact analysis knows exactly, and the checks
// of the results against M.
#include <algorithm>
#include <cmath>

#include "exact/exact.h"
#include "matrix/algorithms.h"
#include "screen/dialogs.h"
#include "screen/number_text.h"
#include "shell/report.h"
#include "shell/report_internal.h"
#include "shell/result_screens.h"
#include "shell/services.h"

namespace shell {
namespace {

constexpr int kFormRefused = 8;   // "I can't calculate Jordan form in this case"
constexpr int kBasisRefused = 9;  // "I can't calculate the basis in this case"

// The text of an error box without its frame of asterisks.
std::string refusalText(int code) {
  std::string_view t = screen::errorText(code);
  constexpr std::string_view head = "*** ERROR: ";
  if (t.substr(0, head.size()) == head) t.remove_prefix(head.size());
  while (!t.empty() && (t.back() == ' ' || t.back() == '*')) t.remove_suffix(1);
  return std::string(t);
}

Real rowSumNorm(const Matrix& a) {
  Real norm = 0;
  for (int i = 1; i <= a.rows; ++i) {
    Real sum = 0;
    for (int j = 1; j <= a.cols; ++j) sum += std::fabs(a.cell(i, j));
    norm = std::max(norm, sum);
  }
  return norm;
}

// |a| / b, 0 for 0 / 0 (a zero result of a zero matrix is exact).
Real ratio(Real a, Real b) {
  return a == 0 ? 0 : a / b;
}

Real inverseCheck(const Matrix& m, const Matrix& inverse) {
  const int n = m.rows;
  Real norm = 0;
  for (int i = 1; i <= n; ++i) {
    Real sum = 0;
    for (int j = 1; j <= n; ++j) {
      Real p = i == j ? -1 : 0;
      for (int k = 1; k <= n; ++k) p += m.cell(i, k) * inverse.cell(k, j);
      sum += std::fabs(p);
    }
    norm = std::max(norm, sum);
  }
  return norm;
}

Real eigenvectorCheck(const Matrix& m, Real lambda, const std::array<Real, kMaxOrder>& v) {
  const int n = m.rows;
  Real residual = 0, size = 0;
  for (int i = 1; i <= n; ++i) {
    Real r = -lambda * v[static_cast<std::size_t>(i - 1)];
    for (int k = 1; k <= n; ++k) r += m.cell(i, k) * v[static_cast<std::size_t>(k - 1)];
    residual = std::max(residual, std::fabs(r));
    size = std::max(size, std::fabs(v[static_cast<std::size_t>(i - 1)]));
  }
  return ratio(residual, rowSumNorm(m) * size);
}

// The basis vectors are the rows of p, so Q = p^T: (M Q - Q J)(i, c) is
// sum_k M(i, k) p(c, k) - sum_r p(r, i) J(r, c).
Real basisCheck(const Matrix& m, const Matrix& p, const Matrix& j) {
  const int n = m.rows;
  Real norm = 0, qNorm = 0;
  for (int i = 1; i <= n; ++i) {
    Real sum = 0, qSum = 0;
    for (int c = 1; c <= n; ++c) {
      Real d = 0;
      for (int k = 1; k <= n; ++k) d += m.cell(i, k) * p.cell(c, k);
      for (int r = 1; r <= n; ++r) d -= p.cell(r, i) * j.cell(r, c);
      sum += std::fabs(d);
      qSum += std::fabs(p.cell(c, i));
    }
    norm = std::max(norm, sum);
    qNorm = std::max(qNorm, qSum);
  }
  return ratio(norm, rowSumNorm(m) * qNorm);
}

// The exact value of a rational root: minus the constant term of its monic linear factor.
std::string negated(const std::string& t) {
  if (t == "0") return t;
  return t[0] == '-' ? t.substr(1) : "-" + t;
}

void exactPart(const Matrix& m, Report& r) {
  const exact::Analysis* x = exact::analysisOf(m);
  r.exact = x != nullptr && r.eigenvalues.exact;
  if (!r.exact) return;
  const int n = m.rows;
  for (int k = n; k >= 0; --k) r.exactCoefficients.push_back(x->exactCoefficient(-1, k));
  for (int f = 0; f < x->factorCount(); ++f) {
    Report::Factor factor;
    for (int k = x->factor(f).degree; k >= 0; --k)
      factor.coefficients.push_back(x->exactCoefficient(f, k));
    factor.multiplicity = x->factor(f).multiplicity;
    r.factors.push_back(std::move(factor));
  }
  for (int k = 0; k < r.eigenvalues.realCount; ++k) {
    const spectral::RealEigenvalue& e = r.eigenvalues.real[static_cast<std::size_t>(k)];
    if (e.exactness == spectral::Exactness::rational && e.factor < r.factors.size())
      r.exactValues[static_cast<std::size_t>(k)] = negated(r.factors[e.factor].coefficients.back());
  }
}

void jordanPart(const Matrix& m, Report& r) {
  const spectral::EigenvalueList& l = r.eigenvalues;
  // As on the Jordan screen: no form for an incomplete list or a structure refused.
  if (!r.minimalKnown ||
      jordan::analyseJordanBlocks(m, l, r.minimalExponents, r.structure) != jordan::Refusal::none) {
    r.jordanRefusal = refusalText(kFormRefused);
    r.basisRefusal = r.jordanRefusal;
    return;
  }
  r.jordanOk = true;
  r.jordanForm = jordan::buildJordanMatrix(r.structure, m.rows, l, r.minimalExponents);
  bool ok = false;
  jordan::buildJordanBasis(m, r.structure, r.minimalExponents, r.basis, ok);
  r.basisOk = ok;
  if (!ok) {
    r.basisRefusal = refusalText(kBasisRefused);
    return;
  }
  r.basisCheck = basisCheck(m, r.basis, r.jordanForm);
}

}  // namespace

std::string rationalView(Real x) {
  if (!std::isfinite(x) || std::fabs(x) > screen::kSizeLimit) return {};
  // Wide enough for any fraction: a narrower field would give the decimal text instead.
  std::string t = screen::numberText(x, 40, 4);
  t.erase(0, t.find_first_not_of(' '));
  if (t.find_first_of(".EN") != std::string::npos || t == spectral::significantText(x)) return {};
  return t;
}

std::string boundText(Real b) {
  if (!(b > 0)) return b == 0 ? "0" : spectral::significantText(b);
  if (!std::isfinite(b)) return "Inf";
  // digits = ceil(b / 10^(e - 2)) with a margin for the rounding of the division and the
  // power, so that digits 10^(e - 2) >= b.
  int e = static_cast<int>(std::floor(std::log10(b)));
  Real digits = std::ceil(b / std::pow(10.0L, static_cast<Real>(e - 2)) * (1 + 1e-15L));
  if (digits >= 1000) {
    ++e;
    digits = std::ceil(digits / 10);
  }
  if (digits < 100) {  // log10 rounded up across a power of ten
    --e;
    digits = std::ceil(b / std::pow(10.0L, static_cast<Real>(e - 2)) * (1 + 1e-15L));
  }
  std::string d = std::to_string(static_cast<int>(digits));
  while (d.size() > 1 && d.back() == '0') d.pop_back();
  std::string t = d.substr(0, 1);
  if (d.size() > 1) {
    t += '.';
    t += d.substr(1);
  }
  t += e < 0 ? "e-" : "e+";
  t += std::to_string(std::abs(e));
  return t;
}

std::vector<JordanBlock> jordanBlocks(const Report& r) {
  std::vector<JordanBlock> blocks;
  if (!r.jordanOk) return blocks;
  const spectral::EigenvalueList& l = r.eigenvalues;
  for (int i = 0; i < r.structure.count && i < kMaxOrder; ++i)
    for (int size = r.minimalExponents[static_cast<std::size_t>(i)]; size >= 1; --size)
      for (int b = 0; b < r.structure.entries[static_cast<std::size_t>(i)]
                              .blockCount[static_cast<std::size_t>(size)];
           ++b)
        blocks.push_back({i, size});
  for (int c = 0; c < l.complexCount; ++c) {
    const int m = l.complex[static_cast<std::size_t>(c)].multiplicity;
    const int e = r.minimalExponents[static_cast<std::size_t>(l.realCount + c)];
    blocks.push_back({l.realCount + c, e});
    if (m == e + 1) blocks.push_back({l.realCount + c, 1});
  }
  return blocks;
}

std::unique_ptr<Report> analyseForReport(const Matrix& m, std::string_view source) {
  auto r = std::make_unique<Report>();
  r->source = source;
  r->m = m;
  determinantAndRank(m, r->determinant, r->rank);

  r->inverse = m;
  matrix::checkedInverse(r->inverse, r->invertible);
  if (r->invertible) r->inverseCheck = inverseCheck(m, r->inverse);
  r->triangular = m;
  matrix::triangularForm(r->triangular,
                         largeLayout(m) ? matrix::PivotRule::Largest : matrix::PivotRule::First);

  r->charPolynomial = spectral::characteristicPolynomial(m);
  r->eigenvalues = spectral::computeEigenvalues(m, r->charPolynomial);
  const spectral::EigenvalueList& l = r->eigenvalues;
  r->exactValues.resize(l.realCount);
  exactPart(m, *r);

  r->minimalKnown = !l.incomplete;
  if (r->minimalKnown) {
    spectral::minimalPolynomialExponents(m, l, r->minimalExponents);
    r->diagonalizable = true;
    for (int k = 0; k < l.count() && k < spectral::kMaxReal; ++k)
      if (r->minimalExponents[static_cast<std::size_t>(k)] > 1) r->diagonalizable = false;
  }

  for (int i = 0; i < l.realCount && i < spectral::kMaxReal; ++i) {
    const Real lambda = l.real[static_cast<std::size_t>(i)].value;
    r->eigenspaces.push_back(spectral::computeEigenspace(m, l, i));
    std::vector<Real> checks;
    const spectral::EigenspaceBasis& b = r->eigenspaces.back();
    for (int p = 0; p < b.dimension && p < kMaxOrder; ++p)
      checks.push_back(eigenvectorCheck(m, lambda, b.vectors[static_cast<std::size_t>(p)]));
    r->eigenvectorChecks.push_back(std::move(checks));
  }
  jordanPart(m, *r);
  return r;
}

}  // namespace shell
