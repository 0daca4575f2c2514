/*
 * Checks solveLinearSystem on hand-worked systems, random ones, a rounding trap, refused shapes
 * and non-finite cells. The hand-worked systems compare flags, solution and basis with a table,
 * while the random ones rely mainly on residual, which puts the answer back into the equations.
 * basisVector turns a basis row into the 1-based vector that residual takes. The Solver fixture
 * restores the default tolerances before each test, so that no test inherits settings from
 * another.
 */
#include "matrix/solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <vector>

#include "matrix/algorithms.h"
#include "matrix/config.h"
#include "matrix_support.h"
#include "screen/config.h"

namespace {

using matrix::LinearSolution;
using matrix::solveLinearSystem;

using matrix_test::mat;

using Vector = std::array<Real, kMaxCols>;  // components 1..n

Vector basisVector(const Matrix& basis, int k) {
  Vector v{};
  for (int j = 1; j <= basis.cols; ++j) v[j] = basis.cell(k, j);
  return v;
}

// Largest |sum_j a(i, j) v[j] - rhs(i)| over the equations, relative to the row's size; the
// right-hand side is taken as 0 for a homogeneous check.
Real residual(const Matrix& a, const Vector& v, bool homogeneous) {
  const int n = a.cols - 1;
  Real worst = 0;
  for (int i = 1; i <= a.rows; ++i) {
    Real s = homogeneous ? 0 : -a.cell(i, n + 1);
    // Starting at 1 avoids a division by zero and measures small rows absolutely. The row (2, 1 |
    // 5) with v = (2, 1.5) has s = 0.5 and size = 4, so it counts as 0.125.
    Real size = 1;
    for (int j = 1; j <= n; ++j) {
      s += a.cell(i, j) * v[j];
      size = std::fmax(size, std::fabs(a.cell(i, j) * v[j]));
    }
    worst = std::fmax(worst, std::fabs(s) / size);
  }
  return worst;
}

using Solver = matrix_test::DefaultTolerances;

TEST_F(Solver, SolutionKinds) {
  struct Case {
    const char* label;
    Matrix a;
    bool inconsistent, unique, homogeneous, overdetermined;
    std::vector<Real> x;                   // x[1..n]
    std::vector<std::vector<Real>> basis;  // one vector per free unknown
  };
  // A free unknown is 0 in x and 1 in its own basis vector, so x + y = 2 expects (2, 0) and (-1,
  // 1). An inconsistent system expects the other flags to be false, even with more equations than
  // unknowns, as in x = 1, x = 2.
  const Case cases[] = {
      {"x + y = 3, x - y = 1", mat({{1, 1, 3}, {1, -1, 1}}), false, true, false, false, {2, 1}, {}},
      {"x + y = 1, 2x + 2y = 3", mat({{1, 1, 1}, {2, 2, 3}}), true, false, false, false, {}, {}},
      {"x + y = 2 alone", mat({{1, 1, 2}}), false, false, false, false, {2, 0}, {{-1, 1}}},
      {"homogeneous x + 2y = 0 twice",
       mat({{1, 2, 0}, {2, 4, 0}}),
       false,
       false,
       true,
       false,
       {0, 0},
       {{-2, 1}}},
      {"x = 1, x = 1, 2x = 2", mat({{1, 1}, {1, 1}, {2, 2}}), false, true, false, true, {1}, {}},
      {"x = 1, x = 2", mat({{1, 1}, {1, 2}}), true, false, false, false, {}, {}},
      {"2x2 zero, homogeneous",
       mat({{0, 0, 0}, {0, 0, 0}}),
       false,
       false,
       true,
       false,
       {0, 0},
       {{1, 0}, {0, 1}}},
      {"free middle unknown: x + 2y + z = 4, z = 1",
       mat({{1, 2, 1, 4}, {0, 0, 1, 1}}),
       false,
       false,
       false,
       false,
       {3, 0, 1},
       {{-2, 1, 0}}},
      {"free first unknown: 0x + y = 2",
       mat({{0, 1, 2}, {0, 0, 0}}),
       false,
       false,
       false,
       false,
       {0, 2},
       {{1, 0}}},
      {"zero coefficients, non-zero right side",
       mat({{0, 0, 5}}),
       true,
       false,
       false,
       false,
       {},
       {}},
      {"overdetermined and inconsistent",
       mat({{1, 1}, {2, 2}, {1, 3}}),
       true,
       false,
       false,
       false,
       {},
       {}},
      {"3x3 unique",
       mat({{2, 1, -1, 8}, {-3, -1, 2, -11}, {-2, 1, 2, -3}}),
       false,
       true,
       false,
       false,
       {2, 3, -1},
       {}},
  };
  for (const Case& c : cases) {
    const LinearSolution s = solveLinearSystem(c.a);
    EXPECT_EQ(s.inconsistent, c.inconsistent) << c.label;
    EXPECT_EQ(s.unique, c.unique) << c.label;
    EXPECT_EQ(s.homogeneous, c.homogeneous) << c.label;
    EXPECT_EQ(s.overdetermined, c.overdetermined) << c.label;
    if (c.inconsistent) {
      EXPECT_EQ(s.basis.rows, 0) << c.label;
      continue;
    }
    for (std::size_t j = 0; j < c.x.size(); ++j)
      EXPECT_LE(std::fabs(s.x[j + 1] - c.x[j]), 1e-17L) << c.label << " x" << j + 1;
    // Stops the test on a mismatch, since the loops below index basis rows by the table's count.
    ASSERT_EQ(s.basis.rows, int(c.basis.size())) << c.label;
    EXPECT_EQ(s.basis.cols, c.a.cols - 1) << c.label;
    for (std::size_t k = 0; k < c.basis.size(); ++k)
      for (std::size_t j = 0; j < c.basis[k].size(); ++j)
        EXPECT_LE(std::fabs(s.basis.cell(int(k) + 1, int(j) + 1) - c.basis[k][j]), 1e-17L)
            << c.label << " vector " << k + 1 << " component " << j + 1;
  }
}

TEST_F(Solver, TwentyUnknownsUseColumn21) {
  std::mt19937 gen(4242);
  std::uniform_int_distribution<int> digit(-9, 9);
  Matrix a;
  a.rows = 20;
  a.cols = 21;
  Vector want{};
  for (int j = 1; j <= 20; ++j) want[j] = digit(gen);
  for (int i = 1; i <= 20; ++i) {
    Real b = 0;
    // Stores the cell and uses it in the same expression. All terms are integers and |b| is at
    // most 20 * 9 * 9 = 1620, so the right side is exact and want solves the system exactly.
    for (int j = 1; j <= 20; ++j) b += (a.cell(i, j) = digit(gen)) * want[j];
    a.cell(i, 21) = b;
  }
  const Matrix before = a;
  const LinearSolution s = solveLinearSystem(a);
  ASSERT_FALSE(s.inconsistent);
  EXPECT_TRUE(s.unique);
  EXPECT_FALSE(s.overdetermined);
  EXPECT_EQ(s.basis.rows, 0);
  // The bound on x is looser than the one on the residual, because an ill-conditioned matrix can
  // turn a tiny residual into a larger error in x.
  for (int j = 1; j <= 20; ++j) EXPECT_NEAR(double(s.x[j]), double(want[j]), 1e-9) << j;
  EXPECT_LE(residual(a, s.x, false), 1e-15L);
  EXPECT_EQ(std::memcmp(&before, &a, sizeof a), 0) << "the caller's matrix is unchanged";

  // 20 homogeneous equations of rank 19 in 20 unknowns: one basis vector.
  Matrix h = a;
  // Row 20 becomes the sum of rows 1 and 2, which makes the rows dependent while the cells stay
  // exact integers.
  for (int j = 1; j <= 20; ++j) h.cell(20, j) = h.cell(1, j) + h.cell(2, j);
  for (int i = 1; i <= 20; ++i) h.cell(i, 21) = 0;
  const LinearSolution hs = solveLinearSystem(h);
  EXPECT_TRUE(hs.homogeneous);
  ASSERT_EQ(hs.basis.rows, 1);
  EXPECT_EQ(hs.basis.cols, 20);
  EXPECT_LE(residual(h, basisVector(hs.basis, 1), true), 1e-15L);
}

// Random consistent systems of every shape and rank: A x = b and A v = 0 for every basis
// vector v, and the basis has n - rank independent vectors.
TEST_F(Solver, SolutionsSatisfyTheSystem) {
  std::mt19937 gen(1337);
  std::uniform_int_distribution<int> small(-3, 3), pick(1, 20);
  for (int trial = 0; trial < 200; ++trial) {
    const int m = pick(gen), n = pick(gen);
    // Cycles through 1 to min(m, n) as the trials go on: trial 7 with m = 4 and n = 6 gives 1 + 3
    // = 4.
    const int rank = 1 + trial % std::min(m, n);
    // A = B C with B m x rank and C rank x n has rank at most `rank`.
    Matrix b, c, a;
    b.rows = static_cast<std::uint8_t>(m);
    b.cols = c.rows = static_cast<std::uint8_t>(rank);
    c.cols = static_cast<std::uint8_t>(n + 1);
    for (int i = 1; i <= m; ++i)
      for (int k = 1; k <= rank; ++k) b.cell(i, k) = small(gen);
    for (int k = 1; k <= rank; ++k)
      for (int j = 1; j <= n + 1; ++j) c.cell(k, j) = small(gen);
    matrix::multiply(b, c, a);  // column n + 1 = B times a column of C: consistent
    const LinearSolution s = solveLinearSystem(a);
    ASSERT_FALSE(s.inconsistent) << "trial " << trial;
    EXPECT_EQ(s.overdetermined, m > n);
    // Cutting cols to n hides the right-hand side, so the zero-row count gives the rank of the
    // coefficients alone. It is measured because random factors can fall short of the intended
    // rank.
    Matrix coef = a;
    coef.cols = static_cast<std::uint8_t>(n);
    const int r = coef.rows - matrix::zeroRowCount(coef);
    ASSERT_EQ(s.basis.rows, n - r) << "trial " << trial;
    EXPECT_EQ(s.unique, r == n);
    EXPECT_LE(residual(a, s.x, false), 1e-12L) << "trial " << trial;
    for (int k = 1; k <= s.basis.rows; ++k)
      EXPECT_LE(residual(a, basisVector(s.basis, k), true), 1e-12L)
          << "trial " << trial << " vector " << k;
    // No zero row after reduction means that no basis vector is a combination of the others; an
    // empty basis passes too.
    EXPECT_EQ(matrix::zeroRowCount(s.basis), 0) << "basis independent, trial " << trial;
  }
}

// Rounding leaves a cell below the pivot of column 3 (the residue of 1000000000001 -
// (1000000000001 / 3000000000001) * 3000000000001 is not 0, nor within the snap), with column 2
// skipped. Row 3 still has its own pivot in column 4, and the solution must satisfy row 3.
TEST_F(Solver, RoundingBelowAPivotDoesNotHideTheNextPivot) {
  const Real q = 3000000000001.0L, a = 1000000000001.0L;
  // If the arithmetic of Real left no residue, the case would pass without reaching the situation
  // it is about.
  ASSERT_NE(a - (a / q) * q, 0) << "the residue this case relies on";
  // With the factor a / q, about 1/3, row 3 becomes the residue, then about 14/3 and 7/3, so the
  // fourth unknown is about 1/2. Taking the residue for the pivot of row 3 would lose that value.
  const Matrix sys = mat({{1, 1, 0, 0, 1}, {0, 0, q, 1, 2}, {0, 0, a, 5, 3}});
  const LinearSolution s = solveLinearSystem(sys);
  ASSERT_FALSE(s.inconsistent);
  ASSERT_EQ(s.basis.rows, 1);
  EXPECT_EQ(s.basis.cell(1, 2), 1) << "column 2 is the only free unknown";
  EXPECT_LE(residual(sys, s.x, false), 1e-15L);
  EXPECT_LE(residual(sys, basisVector(s.basis, 1), true), 1e-15L);
}

TEST_F(Solver, RefusesShapesOutsideTheRecord) {
  struct Case {
    int rows, cols;
  };
  // One step past each limit, {21, 3} and {3, 22}, stands beside shapes without equations or
  // unknowns and 255, the largest value a uint8_t holds.
  const Case cases[] = {{0, 3}, {21, 3}, {3, 1}, {3, 0}, {3, 22}, {255, 255}, {20, 255}};
  for (const Case& c : cases) {
    Matrix a;
    a.rows = static_cast<std::uint8_t>(c.rows);
    a.cols = static_cast<std::uint8_t>(c.cols);
    // Three columns of ones say x + y = 1 in every row, which has solutions, so the inconsistent
    // flag has to come from the shape.
    for (auto& row : a.cells) row.fill(1);
    const LinearSolution s = solveLinearSystem(a);
    EXPECT_TRUE(s.inconsistent) << c.rows << "x" << c.cols;
    EXPECT_FALSE(s.unique || s.homogeneous || s.overdetermined);
    EXPECT_EQ(s.basis.rows, 0);
  }
}

TEST_F(Solver, NonFiniteCells) {
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  const Real inf = std::numeric_limits<Real>::infinity();
  EXPECT_TRUE(solveLinearSystem(mat({{0, 0, nan}, {0, 0, 0}})).inconsistent)
      << "a NaN right-hand side alone is not 0";
  // Column 2 is free, so its component is 1, while the first one is computed from the NaN
  // coefficient and stays NaN.
  const LinearSolution h = solveLinearSystem(mat({{1, nan, 0}, {0, 0, 0}}));
  ASSERT_EQ(h.basis.rows, 1);
  EXPECT_EQ(h.basis.cell(1, 2), 1);
  EXPECT_TRUE(std::isnan(h.basis.cell(1, 1)));
  // No solution values are expected here, only that unique agrees with the basis size and the
  // inconsistent flag.
  for (const Matrix& a : {mat({{nan, 1, 1}, {1, 1, 2}}), mat({{inf, 1, 1}, {1, inf, 2}})}) {
    const LinearSolution s = solveLinearSystem(a);
    EXPECT_EQ(s.unique, s.basis.rows == 0 && !s.inconsistent);
  }
}

}  // namespace
