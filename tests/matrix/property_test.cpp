// Properties of the eliminations on matrices whose answers are known by construction: integer
// matrices A = P L U Q of every shape up to 20 x 21 and every rank (P, Q permutations, L unit
// lower triangular, U in echelon form with r pivots), Hilbert matrices, and integer matrices
// similar to a known Jordan matrix. Rank, determinant, inverse, powers and nullities are held
// to those answers; under odd tolerance files and with NaN or infinite cells every function
// still keeps to its record.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "base/matrix.h"
#include "matrix/algorithms.h"
#include "matrix/config.h"
#include "matrix/solver.h"
#include "matrix_support.h"
#include "screen/config.h"

namespace {

using matrix::PivotRule;
using matrix_test::near;
using matrix_test::text;

Matrix zero(int rows, int cols) {
  Matrix m;
  m.rows = static_cast<std::uint8_t>(rows);
  m.cols = static_cast<std::uint8_t>(cols);
  return m;
}

Matrix product(const Matrix& a, const Matrix& b) {
  Matrix r;
  matrix::multiply(a, b, r);
  return r;
}

// A random order of 1..n and its sign.
std::vector<int> shuffled(int n, std::mt19937_64& gen, int& sign) {
  std::vector<int> p(static_cast<std::size_t>(n));
  std::iota(p.begin(), p.end(), 1);
  std::shuffle(p.begin(), p.end(), gen);
  sign = 1;
  for (std::size_t i = 0; i < p.size(); ++i)
    for (std::size_t j = i + 1; j < p.size(); ++j)
      if (p[i] > p[j]) sign = -sign;
  return p;
}

struct Known {
  Matrix a;
  int rank;
  Real det;  // for a square a: exactly sign(P) sign(Q) times the product of U's pivots
};

// rows x cols of rank r: L has -1, 0, 1 below its unit diagonal; U has its r pivots (+-1, +-2)
// in columns that move right row by row, small integers to their right and zero rows below.
Known built(int rows, int cols, int r, std::mt19937_64& gen) {
  std::uniform_int_distribution<int> unit(-1, 1), small(-2, 2);
  Matrix l = base::identity(rows);
  for (int i = 2; i <= rows; ++i)
    for (int j = 1; j < i; ++j) l.cell(i, j) = unit(gen);
  std::vector<int> pivotCols(static_cast<std::size_t>(cols));
  std::iota(pivotCols.begin(), pivotCols.end(), 1);
  std::shuffle(pivotCols.begin(), pivotCols.end(), gen);
  pivotCols.resize(static_cast<std::size_t>(r));
  std::sort(pivotCols.begin(), pivotCols.end());
  Matrix u = zero(rows, cols);
  Real pivots = 1;
  for (int i = 1; i <= r; ++i) {
    const int c = pivotCols[static_cast<std::size_t>(i - 1)];
    const Real pivot = (gen() % 2 ? 1 : -1) * Real(1 + gen() % 2);
    u.cell(i, c) = pivot;
    pivots *= pivot;
    for (int j = c + 1; j <= cols; ++j) u.cell(i, j) = small(gen);
  }
  int signP = 1, signQ = 1;
  const std::vector<int> p = shuffled(rows, gen, signP), q = shuffled(cols, gen, signQ);
  const Matrix lu = product(l, u);
  Known k{zero(rows, cols), r, 0};
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j)
      k.a.cell(i, j) =
          lu.cell(p[static_cast<std::size_t>(i - 1)], q[static_cast<std::size_t>(j - 1)]);
  if (rows == cols && r == rows) k.det = signP * signQ * pivots;
  return k;
}

// Largest |cell| of a minus the identity.
Real distanceFromIdentity(const Matrix& a) {
  Real d = 0;
  for (int i = 1; i <= a.rows; ++i)
    for (int j = 1; j <= a.cols; ++j) d = std::max(d, std::fabs(a.cell(i, j) - (i == j ? 1 : 0)));
  return d;
}

// Largest sum of |cell| over a row.
Real normInf(const Matrix& a) {
  Real n = 0;
  for (int i = 1; i <= a.rows; ++i) {
    Real row = 0;
    for (int j = 1; j <= a.cols; ++j) row += std::fabs(a.cell(i, j));
    n = std::max(n, row);
  }
  return n;
}

// The echelon form's shape: each row's first non-zero cell lies right of the one above it,
// and the zero rows are at the bottom.
::testing::AssertionResult staircase(const Matrix& e) {
  int lead = 0;
  bool zeroRowSeen = false;
  for (int i = 1; i <= e.rows; ++i) {
    int first = 0;
    for (int j = 1; j <= e.cols && first == 0; ++j)
      if (e.cell(i, j) != 0) first = j;
    if (first == 0) {
      zeroRowSeen = true;
      continue;
    }
    if (zeroRowSeen || first <= lead)
      return ::testing::AssertionFailure() << "row " << i << " breaks the staircase: " << text(e);
    lead = first;
  }
  return ::testing::AssertionSuccess();
}

using Property = matrix_test::DefaultTolerances;

TEST_F(Property, RankDeterminantAndInverseOfKnownFactors) {
  std::mt19937_64 gen(20240611);
  int square = 0, singular = 0;
  for (int round = 0; round < 3; ++round)
    for (int rows = 1; rows <= kMaxOrder; ++rows)
      for (int cols : {rows, 1 + int(gen() % kMaxCols)}) {
        const int full = std::min(rows, cols);
        for (int r : {full, full - 1, full / 2, 1, 0}) {
          if (r < 0) continue;
          const Known k = built(rows, cols, r, gen);
          const std::string label = std::to_string(rows) + "x" + std::to_string(cols) +
                                    " of rank " + std::to_string(r) + ", round " +
                                    std::to_string(round);
          ASSERT_EQ(matrix::zeroRowCount(k.a), rows - r) << label;
          for (PivotRule rule : {PivotRule::Largest, PivotRule::First}) {
            Matrix e = k.a;
            matrix::echelonForm(e, rule);
            EXPECT_TRUE(staircase(e)) << label;
          }
          if (rows != cols) continue;
          ++square;
          EXPECT_EQ(matrix::shiftedNullity(k.a, 0, 1), rows - r) << label;
          EXPECT_EQ(matrix::isRegular(k.a), r == rows) << label;
          // |det| >= 1 here: the elimination's rounding stays far below 1e-9 of it.
          const Real det = matrix::determinant(k.a);
          EXPECT_LE(std::fabs(det - k.det), 1e-9L * std::max<Real>(1, std::fabs(k.det)))
              << label << " det " << double(det) << " want " << double(k.det);
          Matrix inv = k.a;
          bool ok = r != rows;
          matrix::inverse(inv, ok);
          ASSERT_EQ(ok, r == rows) << label;
          if (!ok) {
            ++singular;
            continue;
          }
          // The snap moves cells by up to 1e-8 during the elimination; relative to |A| |A^-1|
          // the residuals stay below 1e-12 here.
          const Real scale = 1e-10L * normInf(k.a) * normInf(inv);
          EXPECT_LE(distanceFromIdentity(product(k.a, inv)), scale) << "A A^-1, " << label;
          EXPECT_LE(distanceFromIdentity(product(inv, k.a)), scale) << "A^-1 A, " << label;
        }
      }
  EXPECT_GE(square, 200);
  EXPECT_GE(singular, 150);
}

// det H_n = c_n^4 / c_2n with c_n = 1! 2! ... (n-1)!; the residuals of the inverse on both
// sides grow with the condition number (about 5e8 at order 7).
TEST_F(Property, HilbertMatrices) {
  for (int n = 1; n <= 7; ++n) {
    Matrix h = zero(n, n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) h.cell(i, j) = 1 / Real(i + j - 1);
    const auto c = [](int m) {
      Real v = 1, f = 1;
      for (int k = 1; k < m; ++k) v *= (f *= k);
      return v;
    };
    const Real want = std::pow(c(n), 4) / c(2 * n);
    EXPECT_LE(std::fabs(matrix::determinant(h) - want), 1e-9L * want) << "order " << n;
    Matrix inv = h;
    bool ok = false;
    matrix::inverse(inv, ok);
    ASSERT_TRUE(ok) << "order " << n;
    EXPECT_LE(distanceFromIdentity(product(h, inv)), 1e-6L) << "H H^-1, order " << n;
    EXPECT_LE(distanceFromIdentity(product(inv, h)), 1e-6L) << "H^-1 H, order " << n;
  }
}

// S J S^-1 with S a product of elementary integer row operations: an integer matrix with the
// Jordan structure of J, so dim ker (M - lambda I)^k is the sum of min(size, k) over the
// blocks of lambda.
TEST_F(Property, NullitiesOfAKnownJordanStructure) {
  std::mt19937_64 gen(5);
  int checked = 0;
  for (int round = 0; round < 40; ++round) {
    const int n = 2 + int(gen() % 7);
    struct Block {
      int lambda, size;
    };
    std::vector<Block> blocks;
    Matrix j = zero(n, n);
    for (int i = 1; i <= n;) {
      const Block b{int(gen() % 3) - 1, std::min(n - i + 1, 1 + int(gen() % 3))};
      for (int k = 0; k < b.size; ++k) {
        j.cell(i + k, i + k) = b.lambda;
        if (k > 0) j.cell(i + k - 1, i + k) = 1;
      }
      blocks.push_back(b);
      i += b.size;
    }
    Matrix s = base::identity(n), si = base::identity(n);
    for (int step = 0; step < n; ++step) {
      const int a = 1 + int(gen() % n), b = 1 + int(gen() % n);
      if (a == b) continue;
      // s := (I + e_a e_b^T) s and s^-1 := s^-1 (I - e_a e_b^T).
      for (int k = 1; k <= n; ++k) s.cell(a, k) += s.cell(b, k);
      for (int k = 1; k <= n; ++k) si.cell(k, b) -= si.cell(k, a);
    }
    ASSERT_TRUE(near(product(s, si), base::identity(n)));
    const Matrix m = product(product(s, j), si);
    for (int lambda = -1; lambda <= 1; ++lambda)
      for (int k = 1; k <= 3; ++k) {
        int want = 0;
        for (const Block& b : blocks)
          if (b.lambda == lambda) want += std::min(b.size, k);
        EXPECT_EQ(matrix::shiftedNullity(m, lambda, k), want)
            << "lambda " << lambda << ", k " << k << ": " << text(m);
        ++checked;
      }
  }
  EXPECT_EQ(checked, 360);
}

// Integer powers of small integer matrices are exact: M^a M^b = M^(a + b) bit for bit, and
// for a unimodular M (det +-1) M^-n is an integer matrix with M^n M^-n = I.
TEST_F(Property, PowersCompose) {
  std::mt19937_64 gen(3);
  for (int n = 1; n <= 8; ++n) {
    const Known k = built(n, n, n, gen);
    for (int a = 0; a <= 4; ++a)
      for (int b = 0; b <= 3; ++b) {
        Matrix pa = k.a, pb = k.a, pab = k.a;
        bool ok1 = false, ok2 = false, ok3 = false;
        matrix::matrixPower(pa, a, ok1);
        matrix::matrixPower(pb, b, ok2);
        matrix::matrixPower(pab, a + b, ok3);
        ASSERT_TRUE(ok1 && ok2 && ok3);
        EXPECT_TRUE(near(product(pa, pb), pab)) << a << " + " << b << ": " << text(k.a);
      }
    Matrix inverse = k.a, minus1 = k.a;
    bool ok = false;
    matrix::inverse(inverse, ok);
    ASSERT_TRUE(ok);
    matrix::matrixPower(minus1, -1, ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(near(minus1, inverse)) << "M^-1 is the inverse: " << text(k.a);
    if (std::fabs(k.det) != 1) continue;
    for (int p = 1; p <= 3; ++p) {
      Matrix up = k.a, down = k.a;
      matrix::matrixPower(up, p, ok);
      matrix::matrixPower(down, -p, ok);
      ASSERT_TRUE(ok);
      EXPECT_TRUE(near(product(up, down), base::identity(n), 1e-9L)) << p << ": " << text(k.a);
    }
  }
}

// Odd tolerance files (0, negative, a snap of half or more) and NaN, infinite or huge cells:
// every function ends, keeps the shape, leaves the cells outside rows x cols as they were (an
// inverse fills them with 0), and an inverse of a record with a cell that is not finite is
// refused.
TEST(PropertyUnderOddSettings, EveryFunctionKeepsToItsRecord) {
  struct Settings {
    const char* name;
    Real snap;
    matrix::Tolerances tol;
  };
  const Settings settings[] = {
      {"defaults", 1e-8L, {}},
      {"wide snap", 0.3L, {1e-6L, 1e-3L, 1e-6L}},
      {"snap 0", 0, {0, 0, 0}},
      {"snap above a half", 0.75L, {1e-10L, 1e-10L, 1e-10L}},
      {"snap above 1", 1.5L, {1e-10L, 1e-10L, 1e-10L}},
      {"negative tolerances", -1, {-1, -1, -1}},
  };
  const Real bad[] = {std::numeric_limits<Real>::quiet_NaN(), std::numeric_limits<Real>::infinity(),
                      -std::numeric_limits<Real>::infinity(), 1e4000L};
  std::mt19937_64 gen(99);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (const Settings& s : settings) {
    screen::Config c;
    c.snapTolerance = s.snap;
    screen::setConfig(c);
    matrix::setTolerances(s.tol);
    for (int round = 0; round < 60; ++round) {
      const int rows = 1 + int(gen() % kMaxOrder), cols = 1 + int(gen() % kMaxCols);
      Matrix m;
      for (auto& row : m.cells)
        for (Real& x : row) x = Real(unit(gen)) * std::pow(10.0L, int(gen() % 61) - 30);
      m.rows = static_cast<std::uint8_t>(rows);
      m.cols = static_cast<std::uint8_t>(cols);
      const bool spoiled = gen() % 2 == 0;
      if (spoiled) m.cell(1 + int(gen() % rows), 1 + int(gen() % cols)) = bad[gen() % 4];
      const std::string label = std::string(s.name) + ", round " + std::to_string(round);
      const auto outsideKept = [&](const Matrix& after) {
        for (int i = 1; i <= kMaxOrder; ++i)
          for (int j = 1; j <= kMaxCols; ++j)
            if ((i > rows || j > cols) && std::memcmp(&after.cell(i, j), &m.cell(i, j), 10) != 0)
              return false;
        return after.rows == rows && after.cols == cols;
      };
      for (PivotRule rule : {PivotRule::Largest, PivotRule::First}) {
        Matrix e = m;
        matrix::echelonForm(e, rule);
        EXPECT_TRUE(outsideKept(e)) << "echelon form, " << label;
      }
      const int zeroRows = matrix::zeroRowCount(m);
      EXPECT_TRUE(zeroRows >= 0 && zeroRows <= rows) << label;
      if (cols >= 2) {
        const matrix::LinearSolution x = matrix::solveLinearSystem(m);
        EXPECT_LE(x.basis.rows, cols - 1) << label;
      }
      if (rows != cols) continue;
      (void)matrix::determinant(m);  // any value; the sanitizers watch it
      const int nullity = matrix::shiftedNullity(m, 1, 2);
      EXPECT_TRUE(nullity >= 0 && nullity <= rows) << label;
      Matrix inv = m;
      bool ok = false;
      matrix::inverse(inv, ok);
      bool finite = true;
      for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j) finite = finite && std::isfinite(m.cell(i, j));
      if (!finite) {
        EXPECT_FALSE(ok) << "inverse of a non-finite cell, " << label;
      }
      if (ok) {
        for (int i = 1; i <= kMaxOrder; ++i)
          for (int j = 1; j <= kMaxCols; ++j)
            if (i > rows || j > cols) {
              EXPECT_EQ(inv.cell(i, j), 0) << label;
            }
      } else {
        EXPECT_TRUE(inv.rows == rows && inv.cols == cols) << label;
      }
      Matrix power = m;
      matrix::matrixPower(power, int(gen() % 9) - 3, ok);
      EXPECT_TRUE(power.rows == rows && power.cols == cols) << label;
    }
  }
  screen::setConfig(screen::Config{});
  matrix::setTolerances(matrix::Tolerances{});
}

}  // namespace
