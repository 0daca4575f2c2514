// The echelon form and the linear-system solver against the plain formulation they were
// optimised from, bit for bit (every cell, signed zeros, flags, pivot choices), on random
// matrices of every shape up to 20 x 21: small integers, decimals, fractions, exactly and nearly
// dependent rows, zero rows and columns, cells within a hair of an integer, huge and tiny
// scales, sparse ones with signed zeros, and a few with a NaN, an infinity or an encoding the
// x87 never produces (as a file can hold); half under the default snap tolerance, half under
// seven others. The long run is DISABLED_ and runs with --gtest_also_run_disabled_tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "base/matrix.h"
#include "matrix/algorithms.h"
#include "matrix/internal.h"
#include "matrix/solver.h"
#include "matrix_support.h"
#include "screen/config.h"
#include "screen/number_text.h"

namespace {

using matrix::LinearSolution;
using matrix::PivotRule;
using matrix::internal::at;
using matrix::internal::Cells;
using matrix_test::text;

// The reference: the echelon form as a snap of every cell, then per column a pivot search from
// the bottom row up and the row updates of every row below the pivot, each cell snapped.
void referenceEchelon(Cells& c, int rows, int cols, PivotRule rule) {
  const Real s = screen::config().snapTolerance;
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) screen::snapToInteger(at(c, i, j), s);
  int r = 1;
  for (int col = 1; r <= rows && col <= cols; ++col) {
    int p = r, zeros = 0;
    for (int i = rows; i >= r; --i) {
      const Real x = at(c, i, col);
      if (x == 0) {
        ++zeros;
      } else if (rule == PivotRule::First || std::fabs(at(c, p, col)) < std::fabs(x)) {
        p = i;
      }
    }
    if (p != r)
      for (int j = col; j <= cols; ++j) std::swap(at(c, p, j), at(c, r, j));
    const Real q = at(c, r, col);
    if (zeros < rows - r && q != 0) {
      for (int i = r + 1; i <= rows; ++i) {
        const Real f = at(c, i, col) / q;
        for (int j = col; j <= cols; ++j)
          at(c, i, j) = screen::snapped(at(c, i, j) - f * at(c, r, j), s);
      }
    }
    if (zeros <= rows - r) ++r;
  }
}

// The reference solver: consistency, pivot columns, back substitution per right-hand side.
LinearSolution referenceSolve(const Matrix& a) {
  LinearSolution s;
  if (a.rows < 1 || a.rows > kMaxOrder || a.cols < 2 || a.cols > kMaxCols) {
    s.inconsistent = true;
    return s;
  }
  Matrix e = a;
  referenceEchelon(e.cells, a.rows, a.cols, PivotRule::Largest);
  int m = a.rows;
  const int n = a.cols - 1;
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
  std::array<int, kMaxCols + 1> pivotCols{};
  std::array<bool, kMaxCols + 1> isPivot{};
  int pivots = 0;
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
  for (int i = m + 1; i <= n; ++i)
    for (int j = 1; j <= n + 1; ++j) e.cell(i, j) = 0;
  s.unique = f == 0;
  s.homogeneous = true;
  for (int i = 1; i <= n; ++i)
    if (e.cell(i, n + 1) != 0) s.homogeneous = false;
  using Column = std::array<Real, kMaxCols + 1>;
  const auto backSubstitute = [&](const Column& rhs, Column& y) {
    for (int k = pivots; k >= 1; --k) {
      Real t = rhs[k];
      for (int l = pivots; l >= k + 1; --l) t = t - e.cell(k, pivotCols[l]) * y[l];
      y[k] = (1 / e.cell(k, pivotCols[k])) * t;
    }
  };
  if (!s.homogeneous) {
    Column rhs{}, y{};
    for (int r = 1; r <= pivots; ++r) rhs[r] = e.cell(r, n + 1);
    backSubstitute(rhs, y);
    for (int p = 1; p <= pivots; ++p) s.x[pivotCols[p]] = y[p];
  }
  if (!s.unique) {
    int k = 0;
    for (int t = 1; t <= n; ++t) {
      if (isPivot[t]) continue;
      ++k;
      Column rhs{}, y{};
      for (int r = 1; r <= pivots; ++r) rhs[r] = -e.cell(r, t);
      backSubstitute(rhs, y);
      for (int j = 1; j <= n; ++j) s.basis.cell(k, j) = 0;
      for (int p = 1; p <= pivots; ++p) s.basis.cell(k, pivotCols[p]) = y[p];
      s.basis.cell(k, t) = 1;
    }
  }
  return s;
}

// The 10 significant bytes of a cell: the padding of a slot is not part of its value.
bool sameBits(Real a, Real b) {
  return std::memcmp(&a, &b, 10) == 0;
}

// Index of the first cell of the whole record whose bits differ, or -1.
int firstDifference(const Cells& a, const Cells& b) {
  for (int i = 0; i < kMaxOrder; ++i)
    for (int j = 0; j < kMaxCols; ++j)
      if (!sameBits(a[i][j], b[i][j])) return i * kMaxCols + j;
  return -1;
}

// A random matrix of the given shape and one of the kinds of the file comment; `near` is the
// largest offset from an integer of the kind made to straddle the snap tolerance.
Matrix randomMatrix(int rows, int cols, Real near, std::mt19937_64& gen) {
  std::uniform_int_distribution<int> kind(0, 10), digit(-9, 9), wide(-999, 999), den(1, 12);
  std::uniform_int_distribution<int> row(1, rows), col(1, cols), scale(-4000, 4000);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  Matrix m;
  m.rows = static_cast<std::uint8_t>(rows);
  m.cols = static_cast<std::uint8_t>(cols);
  const int k = kind(gen);
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) {
      Real x = digit(gen);
      switch (k) {
        case 1:
          x = Real(wide(gen)) / (gen() & 1 ? 10 : 100);
          break;
        case 2:
          x = Real(digit(gen)) / den(gen);
          break;
        case 5:
          x = x + Real(unit(gen)) * near;
          break;
        case 6:
          x = Real(unit(gen));
          break;
        case 7:
          x = gen() % 4 == 0 ? x : (gen() & 1 ? -0.0L : 0.0L);
          break;
        default:
          break;
      }
      m.cell(i, j) = x;
    }
  switch (k) {
    case 3:
    case 4:  // later rows as integer combinations of earlier ones; kind 4 nudges one cell
      for (int i = 2; i <= rows; ++i) {
        if (gen() % 3 != 0) continue;
        const int a = row(gen) % i + 1, b = row(gen) % i + 1;
        const Real u = digit(gen), v = Real(digit(gen)) / den(gen);
        for (int j = 1; j <= cols; ++j) m.cell(i, j) = u * m.cell(a, j) + v * m.cell(b, j);
        if (k == 4) m.cell(i, col(gen)) += Real(unit(gen)) * 1e-7L;
      }
      break;
    case 8:  // zero columns and rows, some of them -0
      for (int t = 0; t < 3; ++t) {
        const Real z = gen() & 1 ? -0.0L : 0.0L;
        const int c = col(gen), r = row(gen);
        for (int i = 1; i <= rows; ++i) m.cell(i, c) = z;
        if (gen() & 1)
          for (int j = 1; j <= cols; ++j) m.cell(r, j) = z;
      }
      break;
    case 9:  // huge and tiny scales, for the whole matrix, per row and per column
      for (int i = 1; i <= rows; ++i) {
        const int e = scale(gen) / (gen() % 4 == 0 ? 1 : 100);
        for (int j = 1; j <= cols; ++j) m.cell(i, j) = std::ldexp(m.cell(i, j), e);
      }
      if (gen() & 1) {
        const int c = col(gen), e = scale(gen);
        for (int i = 1; i <= rows; ++i) m.cell(i, c) = std::ldexp(m.cell(i, c), e);
      }
      break;
    case 10: {  // one cell not a number, infinite, or an encoding arithmetic never produces
      Real x = gen() & 1 ? 1 : -1;
      std::uint64_t significand = gen() | std::uint64_t{1} << 63;
      std::uint16_t top = gen() & 0x8000u;
      const unsigned what = gen() % 5;
      switch (what) {
        case 0:
          x *= std::numeric_limits<Real>::quiet_NaN();
          break;
        case 1:
          x *= HUGE_VALL;
          break;
        case 2:  // an unnormal: exponent above 0, integer bit clear
          significand &= ~(std::uint64_t{1} << 63);
          top |= static_cast<std::uint16_t>(1 + gen() % 0x7ffe);
          break;
        case 3:  // a pseudo-denormal: exponent 0, integer bit set
          break;
        default:  // a pseudo-infinity or pseudo-NaN
          significand &= ~(std::uint64_t{1} << 63) & (gen() & 1 ? 0 : ~std::uint64_t{0});
          top |= 0x7fffu;
          break;
      }
      if (what >= 2) {
        std::memcpy(&x, &significand, 8);
        std::memcpy(reinterpret_cast<unsigned char*>(&x) + 8, &top, 2);
      }
      m.cell(row(gen), col(gen)) = x;
      break;
    }
    default:
      break;
  }
  return m;
}

// `count` matrices for each number of rows 1..20, columns square (augmented for the solver)
// or any number, under each snap tolerance in turn.
void agreeWithReference(int count) {
  // The default; others of both forms of the snap, and at the ends of the range where the
  // elimination decides by the bits which cells to snap (1e-18 and 0.2 inside, 2^-62 and 0.3
  // outside).
  const Real tolerances[] = {1e-8L, 0.0L, 1e-3L, 0.75L, 0.2L, 0.3L, 1e-18L, 0x1p-62L};
  std::mt19937_64 gen(4711);
  long compared = 0;
  for (int rows = 1; rows <= kMaxOrder; ++rows)
    for (int t = 0; t < count; ++t) {
      screen::Config config;
      config.snapTolerance = tolerances[t % 2 == 0 ? 0 : 1 + t / 2 % 7];
      screen::setConfig(config);
      const Real near = config.snapTolerance > 0 ? 3 * config.snapTolerance : 3e-8L;
      const bool square = gen() & 1;
      const int cols = square ? rows : static_cast<int>(gen() % kMaxCols) + 1;
      const Matrix a = randomMatrix(rows, cols, near, gen);
      for (const PivotRule rule : {PivotRule::Largest, PivotRule::First}) {
        Matrix want = a, got = a;
        referenceEchelon(want.cells, rows, cols, rule);
        matrix::echelonForm(got, rule);
        ASSERT_EQ(firstDifference(got.cells, want.cells), -1)
            << text(a) << " rule " << static_cast<int>(rule) << " s " << config.snapTolerance;
      }
      const int solverCols = square ? rows + 1 : std::max(2, cols);
      const Matrix b = randomMatrix(rows, solverCols, near, gen);
      const LinearSolution want = referenceSolve(b), got = matrix::solveLinearSystem(b);
      ASSERT_EQ(got.inconsistent, want.inconsistent) << text(b);
      ASSERT_EQ(got.unique, want.unique) << text(b);
      ASSERT_EQ(got.homogeneous, want.homogeneous) << text(b);
      ASSERT_EQ(got.overdetermined, want.overdetermined) << text(b);
      ASSERT_EQ(got.basis.rows, want.basis.rows) << text(b);
      ASSERT_EQ(got.basis.cols, want.basis.cols) << text(b);
      ASSERT_EQ(firstDifference(got.basis.cells, want.basis.cells), -1) << text(b);
      for (int j = 0; j < kMaxCols; ++j) ASSERT_TRUE(sameBits(got.x[j], want.x[j])) << text(b);
      compared += 2;
    }
  screen::setConfig(screen::Config{});
  EXPECT_EQ(compared, 2L * kMaxOrder * count);
}

using EliminationDifferential = matrix_test::DefaultTolerances;

TEST_F(EliminationDifferential, EchelonFormAndSolverAgreeWithThePlainFormulation) {
  agreeWithReference(300);
}

// The long run: 400 000 matrices of each number of rows (a few minutes optimised).
TEST_F(EliminationDifferential, DISABLED_EchelonFormAndSolverAgreeWithThePlainFormulationLongRun) {
  agreeWithReference(200000);
}

}  // namespace
