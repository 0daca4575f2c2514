// matrix/solver.cpp: the linear-system solver on the echelon form: consistency, the pivot
// columns, then back substitution for the particular solution and for one homogeneous solution
// per free unknown. The echelon form runs on a work copy of the cells in use only.
#include "matrix/solver.h"

#include <cstdint>
#include <cstring>

#include "matrix/algorithms.h"
#include "matrix/internal.h"

namespace matrix {
namespace {

using internal::Work;

using Column = std::array<Real, kMaxCols + 1>;  // indices 1..21
using Columns = std::array<int, kMaxCols + 1>;

// x == 0 on the bits of x: both zeros and nothing else, for every encoding (one the x87 does
// not produce compares unordered, so unequal to 0). The scans of the echelon form test
// hundreds of cells, mostly zeros below the pivots; integer loads keep them off the x87.
bool isZero(const Real& x) {
  std::uint64_t significand;
  std::uint16_t top;
  std::memcpy(&significand, &x, 8);
  std::memcpy(&top, reinterpret_cast<const unsigned char*>(&x) + 8, 2);
  return (significand | (top & 0x7fffu)) == 0;
}

// Back substitution on the q x (q + 1) system whose column l is column cols[l] of e and whose
// right-hand side is rhs[1..q]; the diagonal cells are the non-zero pivots of the echelon form.
// Cells below the diagonal are not read. Rows k and k - 1 go together, each sum still taken in
// decreasing l: two chains of dependent subtractions overlap where one had to wait for each
// step.
void backSubstitute(const Work& e, const Columns& cols, int q, const Column& rhs, Column& y) {
  int k = q;
  for (; k >= 2; k -= 2) {
    Real s0 = rhs[k], s1 = rhs[k - 1];
    for (int l = q; l >= k + 1; --l) {
      s0 = s0 - e.cell(k, cols[l]) * y[l];
      s1 = s1 - e.cell(k - 1, cols[l]) * y[l];
    }
    y[k] = (1 / e.cell(k, cols[k])) * s0;
    s1 = s1 - e.cell(k - 1, cols[k]) * y[k];
    y[k - 1] = (1 / e.cell(k - 1, cols[k - 1])) * s1;
  }
  if (k == 1) {
    Real s0 = rhs[1];
    for (int l = q; l >= 2; --l) s0 = s0 - e.cell(1, cols[l]) * y[l];
    y[1] = (1 / e.cell(1, cols[1])) * s0;
  }
}

}  // namespace

LinearSolution solveLinearSystem(const Matrix& a) {
  LinearSolution s;
  if (a.rows < 1 || a.rows > kMaxOrder || a.cols < 2 || a.cols > kMaxCols) {
    s.inconsistent = true;
    return s;
  }

  Work e;
  internal::copyRows(a.cells, e.cells, a.rows);
  internal::echelonCells(e.cells, a.rows, a.cols, PivotRule::Largest);
  const int rows = a.rows;
  const int n = a.cols - 1;
  const int m = rows > n ? n : rows;  // in a consistent echelon form the rows past n are zero
  // The pivot of row k is its first non-zero cell right of the pivot of row k - 1. Scanning
  // from there rather than from column k keeps the pivot columns strictly increasing even when
  // rounding left a non-zero cell below an earlier pivot.
  Columns pivotCols{};
  std::array<bool, kMaxCols + 1> isPivot{};
  std::array<bool, kMaxOrder + 1> pivotRow{};  // a non-zero cell among the unknowns' columns
  int pivots = 0;
  for (int k = 1, last = 0; k <= m; ++k) {
    int j = last + 1;
    while (j <= n && isZero(e.cell(k, j))) ++j;
    if (j <= n) {
      pivotCols[++pivots] = j;
      isPivot[j] = true;
      pivotRow[k] = true;
      last = j;
    }
    if (j >= n) break;
  }
  // A row whose only non-zero cell is its right-hand side has no solution. A row with a pivot
  // has another; the others are scanned whole.
  for (int i = 1; i <= rows; ++i) {
    if (pivotRow[i]) continue;
    int j = 1;
    while (j <= n + 1 && isZero(e.cell(i, j))) ++j;
    if (j == n + 1) {
      s.inconsistent = true;
      return s;
    }
  }
  s.overdetermined = rows > n;
  const int f = n - pivots;

  s.basis.rows = static_cast<std::uint8_t>(f);
  s.basis.cols = static_cast<std::uint8_t>(n);

  for (int i = m + 1; i <= n; ++i)
    for (int j = 1; j <= n + 1; ++j) e.cell(i, j) = 0;

  s.unique = f == 0;
  s.homogeneous = true;
  for (int i = 1; i <= n; ++i)
    if (!isZero(e.cell(i, n + 1))) s.homogeneous = false;

  // Particular solution: the free unknowns are 0.
  if (!s.homogeneous) {
    Column rhs{}, y{};
    for (int r = 1; r <= pivots; ++r) rhs[r] = e.cell(r, n + 1);
    backSubstitute(e, pivotCols, pivots, rhs, y);
    for (int p = 1; p <= pivots; ++p) s.x[pivotCols[p]] = y[p];
  }

  // One basis vector per free column t: x[t] = 1, the other free unknowns 0.
  if (!s.unique) {
    int k = 0;
    for (int t = 1; t <= n; ++t) {
      if (isPivot[t]) continue;
      ++k;
      Column rhs{}, y{};
      for (int r = 1; r <= pivots; ++r) rhs[r] = -e.cell(r, t);
      backSubstitute(e, pivotCols, pivots, rhs, y);
      for (int j = 1; j <= n; ++j) s.basis.cell(k, j) = 0;
      for (int p = 1; p <= pivots; ++p) s.basis.cell(k, pivotCols[p]) = y[p];
      s.basis.cell(k, t) = 1;
    }
  }
  return s;
}

}  // namespace matrix
