// jordan/internal.h: what the structure and the two ways of building the basis share with each
// other and with their tests: the real block of a complex pair and the tolerance setter; record
// checks, the powers of A = M - lambda I built once each, vectors as rows of a matrix, the null
// space of A^s and the independence test of the rows found so far.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "base/matrix.h"
#include "jordan/config.h"
#include "jordan/jordan.h"
#include "matrix/algorithms.h"

namespace jordan {

void setTolerances(const Tolerances& t);  // tests only; startup() reads them

// The real Jordan block of a +- b i with k chained 2 x 2 blocks [[a, -b], [b, a]] and identity
// blocks above them, in rows and columns start..start + 2k - 1 (1-based). Nothing is written
// when the block would leave the record.
void writeComplexBlock(Matrix& j, int start, int k, Real a, Real b);

}  // namespace jordan

namespace jordan::internal {

// Square of order 1..20.
inline bool isSquare(const Matrix& m) {
  return m.rows == m.cols && m.rows >= 1 && m.rows <= kMaxOrder;
}

// The powers A^1, A^2, ... of one matrix, each built once when first asked for, by the same
// successive products from the identity as matrixPower.
class Powers {
 public:
  explicit Powers(const Matrix& a) : a_(a) {}
  const Matrix& a() const { return a_; }
  const Matrix& power(int k) {
    for (; built_ < k; ++built_) {
      Matrix& target = table_[static_cast<std::size_t>(built_)];
      if (built_ == 0)
        matrix::multiply(base::identity(a_.rows), a_, target);
      else
        matrix::multiply(table_[static_cast<std::size_t>(built_ - 1)], a_, target);
    }
    return table_[static_cast<std::size_t>(k - 1)];
  }

 private:
  const Matrix a_;
  std::array<Matrix, kMaxOrder> table_{};
  int built_ = 0;
};

// A = m - lambda I.
inline Matrix shifted(const Matrix& m, Real lambda) {
  Matrix a = m;
  for (int k = 1; k <= a.rows && k <= kMaxOrder; ++k) a.cell(k, k) = a.cell(k, k) - lambda;
  return a;
}

// Component r of b v (1-based r), summed in increasing j.
inline Real component(const Matrix& b, const Vector& v, int r, int n) {
  Real sum = 0;
  for (int j = 1; j <= n; ++j) sum = sum + b.cell(r, j) * v[static_cast<std::size_t>(j - 1)];
  return sum;
}

// b v for the n x n matrix b.
inline Vector image(const Matrix& b, const Vector& v, int n) {
  Vector w{};
  for (int r = 1; r <= n; ++r) w[static_cast<std::size_t>(r - 1)] = component(b, v, r, n);
  return w;
}

inline Vector rowOf(const Matrix& m, int row) {
  Vector v{};
  for (int j = 1; j <= m.cols && j <= kMaxOrder; ++j)
    v[static_cast<std::size_t>(j - 1)] = m.cell(row, j);
  return v;
}

inline void setRow(Matrix& m, int row, const Vector& v) {
  for (int j = 1; j <= m.cols && j <= kMaxOrder; ++j)
    m.cell(row, j) = v[static_cast<std::size_t>(j - 1)];
}

// The independence test of the basis: the echelon form of the rows has no zero row (within
// zeroRowTolerance).
inline bool independentRows(const Matrix& p) {
  return matrix::isRegular(p);
}

// The final test of a basis of order n: n rows, every cell a finite number, independent.
inline bool isBasis(const Matrix& p, int n) {
  return p.rows == n && base::allCellsFinite(p) && independentRows(p);
}

// Empties p (n columns) and calls build(entry, e) for the real eigenvalues of s in order, e its
// exponent; false when the records are unusable or a call returns false.
template <class Build>
bool eachEigenvalue(const Matrix& m, const JordanStructure& s, const Exponents& exponents,
                    Matrix& p, Build&& build) {
  p = Matrix{};
  if (!isSquare(m) || s.count > kMaxOrder) return false;
  const int n = m.rows;
  p.cols = static_cast<std::uint8_t>(n);
  for (int i = 0; i < s.count; ++i) {
    const JordanEntry& entry = s.entries[static_cast<std::size_t>(i)];
    const int e = exponents[static_cast<std::size_t>(i)];
    if (e < 1 || e > n || !std::isfinite(entry.value)) return false;
    if (!build(entry, e)) return false;
  }
  return true;
}

// The basis vectors of the null space of A^s, s >= 1, as the rows of `kernel` in the solver's
// order (A^s with a zero right-hand column).
void nullSpace(Powers& powers, int s, Matrix& kernel);

// The chain construction along the null spaces of A, A^2, ..., A^e, used when the pool choice
// finds no basis: same row order, ok with the same final test plus M Q = Q J.
void filtrationBasis(const Matrix& m, const JordanStructure& s, const Exponents& exponents,
                     Matrix& p, bool& ok);

}  // namespace jordan::internal
