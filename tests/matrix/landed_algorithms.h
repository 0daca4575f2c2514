// tests/matrix/landed_algorithms.h: a frozen copy of the elementary algorithms and the solver
// as they were before their inner loops were tuned (out-of-line snap read from the
// configuration, whole-record work copies, a plain product). The differential tests hold the
// tuned code to these bit for bit; change them only together with a deliberate change of results.
#pragma once

#include <cmath>
#include <utility>

#include "base/matrix.h"
#include "matrix/config.h"
#include "matrix/solver.h"
#include "screen/config.h"

namespace landed {

// Works out zero-row counts, determinants, inverses, powers and linear solutions of matrices whose
// cells are numbered from 1. echelonForm is the shared reduction: zeroRowCount, shiftedNullity and
// solveLinearSystem apply it to a copy and read the answer off the staircase, while determinant
// and inverse eliminate on their own with pivots from detail::topmostPivot. Snapping makes
// near-integers exact, so that cells meant to cancel compare equal to 0. Tolerances are read at
// call time, so results depend on the settings in force.
inline void snapToInteger(Real& x) {
  const Real s = screen::config().snapTolerance;
  const Real t = std::trunc(x);
  const Real f = std::fabs(x - t);
  // With a tolerance of 0.001, 2.0004 becomes 2, and -2.9996 has t = -2 and f = 0.9996, so it
  // moves on to -3. NaN and infinities make f NaN, fail both tests and stay.
  if (f < s)
    x = t;
  else if (1 - f < s)
    x = x >= 0 ? t + 1 : t - 1;
}

inline Real snapped(Real x) {
  snapToInteger(x);
  return x;
}

namespace detail {

inline bool isSquare(const Matrix& m) {
  return m.rows == m.cols && m.rows >= 1 && m.rows <= kMaxOrder;
}

inline void swapRows(Matrix& m, int p, int r, int fromCol, int toCol) {
  for (int j = fromCol; j <= toCol; ++j) std::swap(m.cell(p, j), m.cell(r, j));
}

inline int countZeroRows(const Matrix& m) {
  const Real tol = matrix::tolerances().zeroRowTolerance;
  int count = 0;
  for (int i = 1; i <= m.rowCount(); ++i) {
    bool zero = true;
    for (int j = 1; j <= m.colCount() && zero; ++j) zero = std::fabs(m.cell(i, j)) <= tol;
    if (zero) ++count;
  }
  return count;
}

inline int largestBelow(const Matrix& m, int k, int n) {
  int q = k;
  for (int i = k + 1; i <= n; ++i)
    if (std::fabs(m.cell(q, k)) < std::fabs(m.cell(i, k))) q = i;
  return q;
}

// Falls back on the largest cell only when the topmost non-zero one is within tol. With tol 0.001,
// the column (0.01, 0, 3) gives row 1 and (0.0001, 0, 3) gives row 3. The chosen cell can still be
// 0, so callers test it.
inline int topmostPivot(const Matrix& m, int k, int n, Real tol) {
  int p = k;
  for (int i = n; i >= k; --i)
    if (m.cell(i, k) != 0) p = i;
  if (std::fabs(m.cell(p, k)) <= tol) {
    const int q = largestBelow(m, k, n);
    if (std::fabs(m.cell(q, k)) > tol) p = q;
  }
  return p;
}

}  // namespace detail

// Largest keeps row r on a tie and otherwise takes the lowest of equal rows, because the scan runs
// upward with a strict comparison. For the column (2, -5, 5) Largest picks row 3 and First row 1.
enum class Rule { Largest, First };

inline void echelonForm(Matrix& m, Rule rule) {
  const int rows = m.rowCount(), cols = m.colCount();
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) snapToInteger(m.cell(i, j));
  int r = 1;
  for (int col = 1; r <= rows && col <= cols; ++col) {
    int p = r, zeros = 0;
    for (int i = rows; i >= r; --i) {
      const Real x = m.cell(i, col);
      if (x == 0)
        ++zeros;
      else if (rule == Rule::First || std::fabs(m.cell(p, col)) < std::fabs(x))
        p = i;
    }
    if (p != r) detail::swapRows(m, p, r, col, cols);
    const Real q = m.cell(r, col);
    // When zeros equals rows - r, the one non-zero cell is already in row r. The test of q matters
    // for NaN cells, which are not counted as zeros but never win the comparison under Largest.
    if (zeros < rows - r && q != 0) {
      for (int i = r + 1; i <= rows; ++i) {
        const Real f = m.cell(i, col) / q;
        for (int j = col; j <= cols; ++j) {
          m.cell(i, j) = m.cell(i, j) - f * m.cell(r, j);
          snapToInteger(m.cell(i, j));
        }
      }
    }
    if (zeros <= rows - r) ++r;
  }
}

inline int zeroRowCount(const Matrix& m) {
  Matrix e = m;
  echelonForm(e, Rule::Largest);
  return detail::countZeroRows(e);
}

inline Real determinant(const Matrix& m) {
  if (!detail::isSquare(m)) return 0;
  Matrix a = m;
  const int n = a.rows;
  const Real tol = matrix::tolerances().determinantTolerance;
  int swaps = 0;
  for (int k = 1; k <= n - 1; ++k) {
    const int p = detail::topmostPivot(a, k, n, tol);
    if (std::fabs(a.cell(p, k)) <= tol) return 0;
    if (p != k) {
      ++swaps;
      detail::swapRows(a, p, k, k, n);
    }
    for (int i = k + 1; i <= n; ++i) {
      const Real f = a.cell(i, k) / a.cell(k, k);
      for (int j = k; j <= n; ++j) a.cell(i, j) = a.cell(i, j) - f * a.cell(k, j);
    }
  }
  Real d = 1;
  for (int i = 1; i <= n; ++i) d = d * a.cell(i, i);
  // Each swap flips the sign: {{0, 2}, {3, 4}} takes one swap, leaves 3 and 2 on the diagonal and
  // gives -6.
  return swaps % 2 == 1 ? -d : d;
}

// Works in place: when ok comes back false, the matrix may already be snapped and partly reduced,
// so matrixPower passes a copy.
inline void inverse(Matrix& a, bool& ok) {
  ok = false;
  if (!detail::isSquare(a)) return;
  const int n = a.rows;
  const Real tol = matrix::tolerances().inverseTolerance;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      if (!std::isfinite(a.cell(i, j))) return;
  Matrix inv = base::identity(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) snapToInteger(a.cell(i, j));
  for (int k = 1; k <= n - 1; ++k) {
    const int p = detail::topmostPivot(a, k, n, tol);
    if (a.cell(p, k) == 0) continue;
    if (p != k) {
      detail::swapRows(a, p, k, 1, n);
      detail::swapRows(inv, p, k, 1, n);
    }
    for (int i = k + 1; i <= n; ++i) {
      const Real f = a.cell(i, k) / a.cell(k, k);
      for (int j = 1; j <= n; ++j) {
        a.cell(i, j) = a.cell(i, j) - f * a.cell(k, j);
        inv.cell(i, j) = inv.cell(i, j) - f * inv.cell(k, j);
        snapToInteger(a.cell(i, j));
        snapToInteger(inv.cell(i, j));
      }
    }
  }
  for (int i = 1; i <= n; ++i) {
    const Real d = a.cell(i, i);
    // The negated comparison refuses a NaN pivot as well as a small one.
    if (!(std::fabs(d) > tol)) return;
    for (int j = 1; j <= n; ++j) {
      a.cell(i, j) = a.cell(i, j) / d;
      inv.cell(i, j) = inv.cell(i, j) / d;
    }
  }
  // Columns are cleared left to right. Up to rounding, row k is 0 left of its diagonal, so
  // subtracting it keeps the earlier columns cleared.
  for (int k = 2; k <= n; ++k)
    for (int i = 1; i <= k - 1; ++i) {
      const Real f = snapped(a.cell(i, k));
      for (int j = 1; j <= n; ++j) {
        a.cell(i, j) = a.cell(i, j) - f * a.cell(k, j);
        inv.cell(i, j) = inv.cell(i, j) - f * inv.cell(k, j);
        snapToInteger(inv.cell(i, j));
      }
    }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      if (!std::isfinite(inv.cell(i, j)) || !std::isfinite(a.cell(i, j))) return;
  a = inv;
  ok = true;
}

// The plain triple loop: every sum from 0, products added in increasing k.
inline void multiply(const Matrix& a, const Matrix& b, Matrix& r) {
  if (a.cols != b.rows || a.rows > kMaxOrder || b.rows > kMaxOrder || b.cols > kMaxCols) return;
  // Sums are collected in t because r may be one of the factors, as in repeatedProduct, where p is
  // both input and result.
  Matrix t;
  for (int i = 1; i <= a.rows; ++i)
    for (int j = 1; j <= b.cols; ++j) {
      Real s = 0;
      for (int k = 1; k <= a.cols; ++k) s = s + a.cell(i, k) * b.cell(k, j);
      t.cell(i, j) = s;
    }
  const int rows = a.rows, cols = b.cols;
  r.rows = static_cast<std::uint8_t>(rows);
  r.cols = static_cast<std::uint8_t>(cols);
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) r.cell(i, j) = t.cell(i, j);
}

inline void repeatedProduct(Matrix& a, int count) {
  const Matrix factor = a;
  Matrix p = base::identity(a.rows);
  for (int i = 0; i < count; ++i) multiply(p, factor, p);
  a = p;
}

// The matrix is assigned only at the end, so a failed inverse leaves it unchanged. n = 0 gives the
// identity, even for a singular matrix.
inline void matrixPower(Matrix& a, int n, bool& ok) {
  ok = false;
  if (!detail::isSquare(a) || n < -128 || n > 127) return;
  Matrix factor = a;
  if (n < 0) {
    inverse(factor, ok);
    if (!ok) return;
  }
  repeatedProduct(factor, n < 0 ? -n : n);
  a = factor;
  ok = true;
}

// Counts the zero rows left by reducing (m - lambda I)^k. For {{2, 1}, {0, 2}} and lambda 2, k = 1
// gives 1 and k = 2 gives 2, since the square is zero.
inline int shiftedNullity(const Matrix& m, Real lambda, int k) {
  if (!detail::isSquare(m) || k < 0 || k > 255) return 0;
  Matrix s = m;
  for (int i = 1; i <= s.rows; ++i) s.cell(i, i) = s.cell(i, i) - lambda;
  repeatedProduct(s, k);
  echelonForm(s, Rule::Largest);
  return detail::countZeroRows(s);
}

namespace detail {

using Column = std::array<Real, kMaxCols + 1>;
using Columns = std::array<int, kMaxCols + 1>;

// The result is indexed by pivot number, not by unknown. Rows (2, 1) and (0, 4) with right side
// (8, 8) give y[2] = 2, then y[1] = 3. A plain division could round differently from the
// reciprocal times s.
inline void backSubstitute(const Matrix& e, const Columns& cols, int q, const Column& rhs,
                           Column& y) {
  for (int k = q; k >= 1; --k) {
    Real s = rhs[k];
    for (int l = q; l >= k + 1; --l) s = s - e.cell(k, cols[l]) * y[l];
    y[k] = (1 / e.cell(k, cols[k])) * s;
  }
}

}  // namespace detail

inline matrix::LinearSolution solveLinearSystem(const Matrix& a) {
  using detail::Column;
  matrix::LinearSolution s;
  if (a.rows < 1 || a.rows > kMaxOrder || a.cols < 2 || a.cols > kMaxCols) {
    s.inconsistent = true;
    return s;
  }
  Matrix e = a;
  echelonForm(e, Rule::Largest);
  int m = e.rows;
  const int n = e.cols - 1;
  // A row whose first non-zero cell is in column n + 1 reads 0 = b; an all-zero row runs on to n +
  // 2 and passes.
  for (int i = 1; i <= m; ++i) {
    int j = 1;
    while (j <= n + 1 && e.cell(i, j) == 0) ++j;
    if (j == n + 1) {
      s.inconsistent = true;
      return s;
    }
  }
  s.overdetermined = m > n;
  if (m > n) m = n;
  detail::Columns pivotCols{};
  std::array<bool, kMaxCols + 1> isPivot{};
  int pivots = 0;
  // Each search starts to the right of the last pivot, so a rounding residue below that pivot is
  // not taken for a new one.
  for (int k = 1, last = 0; k <= m; ++k) {
    int j = last + 1;
    while (j <= n && e.cell(k, j) == 0) ++j;
    if (j <= n) {
      pivotCols[++pivots] = j;
      isPivot[j] = true;
      last = j;
    }
    if (j >= n) break;
  }
  const int f = n - pivots;
  s.basis.rows = static_cast<std::uint8_t>(f);
  s.basis.cols = static_cast<std::uint8_t>(n);
  // With fewer equations than unknowns, rows m + 1 to n hold no equation, yet the homogeneous test
  // below reads them.
  for (int i = m + 1; i <= n; ++i)
    for (int j = 1; j <= n + 1; ++j) e.cell(i, j) = 0;
  s.unique = f == 0;
  s.homogeneous = true;
  for (int i = 1; i <= n; ++i)
    if (e.cell(i, n + 1) != 0) s.homogeneous = false;
  if (!s.homogeneous) {
    Column rhs{}, y{};
    for (int r = 1; r <= pivots; ++r) rhs[r] = e.cell(r, n + 1);
    detail::backSubstitute(e, pivotCols, pivots, rhs, y);
    for (int p = 1; p <= pivots; ++p) s.x[pivotCols[p]] = y[p];
  }
  if (!s.unique) {
    int k = 0;
    // Free unknown t is set to 1 and the other free ones to 0, which moves column t to the right
    // side. For x + 2y + z = 4, z = 1, y is free, rhs is (-2, 0) and the vector is (-2, 1, 0).
    for (int t = 1; t <= n; ++t) {
      if (isPivot[t]) continue;
      ++k;
      Column rhs{}, y{};
      for (int r = 1; r <= pivots; ++r) rhs[r] = -e.cell(r, t);
      detail::backSubstitute(e, pivotCols, pivots, rhs, y);
      for (int j = 1; j <= n; ++j) s.basis.cell(k, j) = 0;
      for (int p = 1; p <= pivots; ++p) s.basis.cell(k, pivotCols[p]) = y[p];
      s.basis.cell(k, t) = 1;
    }
  }
  return s;
}

}  // namespace landed
