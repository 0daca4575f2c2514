/*
 * Checks the matrix module's elimination, determinant, inverse, product, power, similarity,
 * nullity and transpose routines, mainly through tables of labelled cases whose expected records
 * can be worked out by hand. The routines that transform a matrix do so in place or through a
 * result argument, so a test copies its input first and compares the copy afterwards. Random
 * matrices, drawn from generators with fixed seeds, then test identities such as A times its
 * inverse, and two helper families supply ill-conditioned and out-of-range records. Tolerances are
 * set through a call that stays in force for the calls after it, so tests that change them do so
 * before the cases that depend on the change.
 */
#include "matrix/algorithms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include "matrix/internal.h"
#include "matrix_support.h"
#include "screen/config.h"

namespace {

using matrix::PivotRule;

using matrix_test::mat;

using matrix_test::near;
using matrix_test::text;

// Cells are drawn row by row from the caller's generator, so a further call or a changed order
// gives different matrices to everything drawn later from the same generator. Integral cells lie
// in -9..9; the others are doubles from -1 up to but excluding 1, widened to Real.
Matrix randomMatrix(int rows, int cols, std::mt19937& gen, bool integral) {
  std::uniform_int_distribution<int> digit(-9, 9);
  std::uniform_real_distribution<double> real(-1.0, 1.0);
  Matrix m;
  m.rows = static_cast<std::uint8_t>(rows);
  m.cols = static_cast<std::uint8_t>(cols);
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) m.cell(i, j) = integral ? Real(digit(gen)) : Real(real(gen));
  return m;
}

// Cell (i, j) is 1 / (i + j - 1 + shift) with indices from 1: shift 0 starts at 1 and shift 1 at
// 1/2. The division is done in Real, so the cells carry Real's rounding rather than that of
// double.
Matrix hilbert(int n, int shift) {
  Matrix m;
  m.rows = m.cols = static_cast<std::uint8_t>(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m.cell(i, j) = 1 / Real(i + j - 1 + shift);
  return m;
}

// A record damaged beyond its capacity, every cell NaN.
Matrix damaged(int rows, int cols) {
  Matrix m;
  m.rows = static_cast<std::uint8_t>(rows);
  m.cols = static_cast<std::uint8_t>(cols);
  // The fill walks the storage itself instead of looping over rows and cols, because counts such
  // as 255 would lead cell accesses outside the record.
  for (auto& row : m.cells) row.fill(std::numeric_limits<Real>::quiet_NaN());
  return m;
}

using Algorithms = matrix_test::DefaultTolerances;

// The two rules differ in which row they bring up as pivot: First takes the topmost non-zero cell
// of the column, Largest the one of greatest magnitude. The expected records therefore differ for
// the same input, and neither form scales its pivots to 1.
TEST_F(Algorithms, EchelonFormBothRules) {
  struct Case {
    const char* label;
    Matrix m;
    PivotRule rule;
    Matrix want;
  };
  // The factor 1/3 is rounded before it is multiplied by 4, so this can differ from a directly
  // written 2/3 in the last bits. The order of operations here has to follow the elimination's.
  const Real twoThirds = 2 - (1 / 3.0L) * 4;  // the elimination's own rounding
  // Largest on {0, 1}, {3, 0}, {5, 1} first exchanges rows 1 and 3. Row 2 then becomes {0, -0.6},
  // so the second step prefers the 1 in row 3, and clearing below it leaves the zero row. In the
  // tie case the 2 in row 3 beats the -2 in row 2, although a tie with the row already in place
  // causes no exchange.
  const Case cases[] = {
      {"first keeps pivot 1", mat({{1, 2}, {3, 4}}), PivotRule::First, mat({{1, 2}, {0, -2}})},
      {"largest exchanges, 2/3 unsnapped", mat({{1, 2}, {3, 4}}), PivotRule::Largest,
       mat({{3, 4}, {0, twoThirds}})},
      {"first takes the topmost non-zero", mat({{0, 1}, {3, 0}, {5, 1}}), PivotRule::First,
       mat({{3, 0}, {0, 1}, {0, 0}})},
      {"largest takes 5 from the bottom", mat({{0, 1}, {3, 0}, {5, 1}}), PivotRule::Largest,
       mat({{5, 1}, {0, 1}, {0, 0}})},
      {"the lowest of equal largest wins", mat({{1, 0}, {-2, 1}, {2, 5}}), PivotRule::Largest,
       mat({{2, 5}, {0, 6}, {0, 0}})},
      {"row r keeps a tie", mat({{-2, 1}, {2, 3}}), PivotRule::Largest, mat({{-2, 1}, {0, 4}})},
      {"zero column is skipped", mat({{0, 1}, {0, 2}}), PivotRule::Largest, mat({{0, 2}, {0, 0}})},
      {"wide: pivot moves right", mat({{0, 0, 1}, {0, 2, 2}}), PivotRule::First,
       mat({{0, 2, 2}, {0, 0, 1}})},
      {"tall: zero rows at the bottom", mat({{1, 1}, {2, 2}, {3, 3}}), PivotRule::First,
       mat({{1, 1}, {0, 0}, {0, 0}})},
      {"cells snapped first", mat({{1.000000001L, 2}, {0, 2.999999999L}}), PivotRule::First,
       mat({{1, 2}, {0, 3}})},
      {"zero matrix unchanged", mat({{0, 0}, {0, 0}}), PivotRule::Largest, mat({{0, 0}, {0, 0}})},
      {"one row", mat({{0, 3, 1}}), PivotRule::Largest, mat({{0, 3, 1}})},
  };
  for (const Case& c : cases) {
    Matrix m = c.m;
    matrix::echelonForm(m, c.rule);
    EXPECT_TRUE(near(m, c.want, 1e-18L)) << c.label;
  }
  // Below a pivot the snap leaves exact zeros for integer input.
  Matrix m = mat({{1, 2}, {3, 4}});
  matrix::echelonForm(m, PivotRule::Largest);
  // The comparison is exact on purpose: a tolerance would also accept the small residue that 1 -
  // (1/3) * 3 may leave in rounded arithmetic.
  EXPECT_EQ(m.cell(2, 1), 0);
}

// In each table row the rank is the row count less the number of zero rows after reduction, so the
// two expected columns must add up to the rows of the matrix.
TEST_F(Algorithms, RankZeroRowCountAndRegularity) {
  struct Case {
    const char* label;
    Matrix m;
    int zeroRows;
    int rank;
  };
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  const Case cases[] = {
      {"[[1,2],[2,4]] has rank 1", mat({{1, 2}, {2, 4}}), 1, 1},
      {"3x3 zero", mat({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}), 3, 0},
      {"identity", base::identity(4), 0, 4},
      {"permuted identity with a zero row", mat({{0, 1, 0}, {1, 0, 0}, {0, 0, 0}}), 1, 2},
      {"row 2 twice row 1", mat({{1, 2, 3}, {2, 4, 6}, {1, 1, 1}}), 1, 2},
      {"near-integer snapped to a dependent row", mat({{1, 2}, {2, 4.000000001L}}), 1, 1},
      {"a residue within the snap is 0", mat({{1, 0}, {0, 1e-9L}}), 1, 1},
      {"a residue beyond the snap is not", mat({{1, 0}, {0, 1e-7L}}), 0, 2},
      {"tall full-rank", mat({{1, 0}, {0, 1}, {1, 1}}), 1, 2},
      {"wide full-rank", mat({{1, 0, 2}, {0, 1, 3}}), 0, 2},
      {"NaN rows are not zero", mat({{nan, nan}, {nan, nan}}), 0, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matrix::zeroRowCount(c.m), c.zeroRows) << c.label;
    EXPECT_EQ(matrix::rank(c.m), c.rank) << c.label;
    // Regular here means that no zero row is left, not that an inverse exists: the wide 2x3 case
    // and the NaN case both count as regular.
    EXPECT_EQ(matrix::isRegular(c.m), c.zeroRows == 0) << c.label;
  }
  // Under the default tolerances the table above finds no zero row in this same matrix. Raising
  // the third tolerance to 1e-6 puts the cell 1e-7 within it. The change comes last because the
  // table relies on the defaults.
  matrix::setTolerances({1e-10L, 1e-10L, 1e-6L});
  EXPECT_EQ(matrix::zeroRowCount(mat({{1, 0}, {0, 1e-7L}})), 1) << "zeroRowTolerance is read";
}

// A tol of 0 demands the exact value. The table also fixes which pivots are tested: {1e-12, 1},
// {1e-11, 1} gives 0 although its determinant is -9e-12, while a last diagonal cell of 1e-12 goes
// into the product untested. For the exchanged diagonal, one row exchange turns 5 * 3 * 2 into
// -30.
TEST_F(Algorithms, Determinant) {
  struct Case {
    const char* label;
    Matrix m;
    Real det;
    Real tol;
  };
  Matrix tridiagonal = mat({{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}});
  const Case cases[] = {
      {"one exchange", mat({{0, 1}, {1, 0}}), -1, 0},
      {"singular: last pivot 0", mat({{1, 2}, {2, 4}}), 0, 0},
      {"tiny top entry does not hide the pivot below", mat({{1e-12L, 1}, {5, 1}}), 1e-12L - 5,
       1e-17L},
      {"whole column within tolerance", mat({{1e-12L, 1}, {1e-11L, 1}}), 0, 0},
      {"zero column", mat({{0, 1}, {0, 2}}), 0, 0},
      {"last diagonal cell is not tested", mat({{1, 1}, {0, 1e-12L}}), 1e-12L, 0},
      {"20x20 identity", base::identity(20), 1, 0},
      {"order 1", mat({{-7}}), -7, 0},
      {"tridiagonal", tridiagonal, 4, 1e-17L},
      {"rows 1 and 3 exchanged", mat({{0, 0, 2}, {0, 3, 0}, {5, 0, 0}}), -30, 0},
      {"Hilbert 4", hilbert(4, 0), 1 / 6048000.0L, 1e-20L},
  };
  for (const Case& c : cases)
    EXPECT_LE(std::fabs(matrix::determinant(c.m) - c.det), c.tol) << c.label;
}

// Each tolerance accepts equality: a pivot or a cell exactly at the tolerance counts as zero.
// 0.5 and 0.75 are exact and far from any integer, so the snap leaves them alone.
TEST_F(Algorithms, TolerancesAcceptEquality) {
  // All three tolerances get the same value, so one table can serve the determinant and the
  // inverse alike.
  matrix::setTolerances({0.5L, 0.5L, 0.5L});
  struct Case {
    const char* label;
    Matrix m;
    bool atTolerance;  // the deciding value equals the tolerance
  };
  // The first matrix has determinant 0.25, yet it must count as singular because the largest cell
  // of column 1 equals the tolerance. In the second, clearing column 1 leaves 1 - 1/3 = 2/3 as the
  // last pivot, which is also above 0.5; otherwise the inverse would be refused for another
  // reason.
  const Case cases[] = {
      {"pivot at the tolerance", mat({{0.5L, 1}, {0.25L, 1}}), true},
      {"pivot above the tolerance", mat({{0.75L, 1}, {0.25L, 1}}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matrix::determinant(c.m) == 0, c.atTolerance) << "determinant, " << c.label;
    Matrix a = c.m;
    // The flag starts as the opposite of the expected value, here and in the other tables, so a
    // routine that forgot to set it would fail the check.
    bool ok = c.atTolerance;
    matrix::inverse(a, ok);
    EXPECT_EQ(ok, !c.atTolerance) << "inverse, " << c.label;
  }
  EXPECT_EQ(matrix::zeroRowCount(mat({{1, 0}, {0, 0.5L}})), 1) << "cell at zeroRowTolerance";
  EXPECT_EQ(matrix::zeroRowCount(mat({{1, 0}, {0, 0.75L}})), 0) << "cell above zeroRowTolerance";
  // The first pivot, 2, passes, so the refusal can come only from the last one, 0.5. The
  // determinant does not test that cell, so the inverse needs a case of its own.
  Matrix last = mat({{2, 0}, {0, 0.5L}});
  bool ok = true;
  matrix::inverse(last, ok);
  EXPECT_FALSE(ok) << "the last diagonal pivot is tested at scaling";
}

// In the case with 1e-12 the expected inverse is that of {0, 1}, {5, 1}. Without the snap its last
// cell would be about -2e-13, far outside the tolerance of 1e-18, so the case shows that snapping
// comes before elimination.
TEST_F(Algorithms, InverseCases) {
  struct Case {
    const char* label;
    Matrix a;
    bool ok;
    Matrix want;
    Real tol;
  };
  const Case cases[] = {
      {"integral inverse is exact", mat({{2, 1}, {1, 1}}), true, mat({{1, -1}, {-1, 2}}), 0},
      {"singular", mat({{1, 2}, {2, 4}}), false, {}, 0},
      {"exchange in A and I", mat({{0, 1}, {1, 0}}), true, mat({{0, 1}, {1, 0}}), 0},
      {"diagonal", mat({{2, 0}, {0, 4}}), true, mat({{0.5L, 0}, {0, 0.25L}}), 0},
      {"1e-12 is snapped to 0 first", mat({{1e-12L, 1}, {5, 1}}), true,
       mat({{-0.2L, 0.2L}, {1, 0}}), 1e-18L},
      {"order 1", mat({{4}}), true, mat({{0.25L}}), 0},
      {"order 1 zero", mat({{0}}), false, {}, 0},
      // The last row is scaled but never snapped: integral only up to rounding.
      {"3x3 with integral inverse", mat({{2, -1, 0}, {-1, 2, -1}, {0, -1, 1}}), true,
       mat({{1, 1, 1}, {1, 2, 2}, {1, 2, 3}}), 1e-18L},
  };
  for (const Case& c : cases) {
    Matrix a = c.a;
    bool ok = !c.ok;
    matrix::inverse(a, ok);
    EXPECT_EQ(ok, c.ok) << c.label;
    // For a refused matrix this table checks the flag alone; the cells left behind are not
    // compared.
    if (c.ok) {
      EXPECT_TRUE(near(a, c.want, c.tol)) << c.label;
    }
  }

  // With an inverseTolerance above the snap, a pivot within it must not hide a sound pivot
  // below it; a column with nothing larger has no inverse.
  matrix::setTolerances({1e-6L, 1e-10L, 1e-10L});
  // This is the determinant of {1e-7, 1}, {5, 1}, and the expected inverse below is the adjugate
  // {1, -1}, {-5, 1e-7} divided by it. The entry 1e-7 is chosen between two limits: large enough
  // to survive the snap, yet below the inverseTolerance of 1e-6.
  const Real d = 1e-7L - 5;
  Matrix a = mat({{1e-7L, 1}, {5, 1}});
  bool ok = false;
  matrix::inverse(a, ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(near(a, mat({{1 / d, -1 / d}, {-5 / d, 1e-7L / d}}), 1e-18L));
  // The determinant is 1e-7, not 0, but both cells of column 1 are within the tolerance, so no
  // pivot is acceptable. The flag is still true from the previous call, so the refusal has to
  // clear it.
  Matrix b = mat({{1e-7L, 1}, {1e-7L, 2}});
  matrix::inverse(b, ok);
  EXPECT_FALSE(ok);
}

// The inputs cover each ground for refusal separately: shape, an infinite cell, NaN cells, counts
// beyond the capacity and an empty record. A refusal must keep the row and column counts as they
// were.
TEST_F(Algorithms, InverseRefusesNonSquareAndNonFinite) {
  const Real inf = std::numeric_limits<Real>::infinity();
  const Matrix refused[] = {mat({{1, 2, 3}, {4, 5, 6}}), mat({{inf, 0}, {0, 1}}), damaged(2, 2),
                            damaged(255, 255), Matrix{}};
  for (const Matrix& m : refused) {
    Matrix a = m;
    bool ok = true;
    matrix::inverse(a, ok);
    EXPECT_FALSE(ok) << text(m);
    EXPECT_EQ(a.rows, m.rows);
    EXPECT_EQ(a.cols, m.cols);
  }
  // 1 - 1e8000 overflows: the elimination breaks down although I stays finite.
  Matrix b = mat({{1, 1e4000L}, {1e4000L, 1}});
  bool ok = true;
  matrix::inverse(b, ok);
  EXPECT_FALSE(ok);
}

// A * inverse(A) = I, with a tolerance that grows with the order and the conditioning.
// The largest |(M X - I)_ij|.
Real residualOf(const Matrix& m, const Matrix& x) {
  Real worst = 0;
  for (int i = 1; i <= m.rows; ++i)
    for (int j = 1; j <= m.rows; ++j) {
      // Starting at -1 on the diagonal subtracts the identity within the sum, so s ends as one
      // cell of M X - I. All loops run to m.rows, which requires both matrices to be square and of
      // the same order.
      Real s = i == j ? -1 : 0;
      for (int k = 1; k <= m.rows; ++k) s += m.cell(i, k) * x.cell(k, j);
      worst = std::fmax(worst, std::fabs(s));
    }
  return worst;
}

// The screens' inverse where the elimination's absolute tolerances do not fit the scale: the
// plain elimination snaps inverse cells of 1e-12 to 0 or calls a matrix of 1e-12 cells singular;
// the checked one gives the inverse at rounding level, and exact arithmetic decides what is
// singular. Where the elimination holds, it is kept bit for bit.
TEST_F(Algorithms, CheckedInverseHoldsAtEveryScale) {
  const Matrix base = mat({{2, 1, 0}, {1, 3, 1}, {0, 1, 4}});
  // Multiplies cell (i, j) by the i-th row factor and the j-th column factor. Each list needs as
  // many entries as the matrix has rows or columns; a cell without a factor would keep its old
  // value.
  const auto times = [](const Matrix& m, const std::initializer_list<Real> rows,
                        const std::initializer_list<Real> cols) {
    Matrix r = m;
    int i = 1;
    for (const Real ri : rows) {
      int j = 1;
      for (const Real cj : cols) {
        r.cell(i, j) = m.cell(i, j) * ri * cj;
        ++j;
      }
      ++i;
    }
    return r;
  };
  // Uniform, row-wise and column-wise scaling are all present because they upset the absolute
  // tolerances in different ways. The powers of two change the exponents alone, so those matrices
  // are exact multiples of the base; 2^3000 is about 1e903, which Real must be able to hold and
  // double cannot.
  const struct {
    const char* label;
    Matrix m;
  } scaled[] = {
      {"1e12 M", times(base, {1e12L, 1e12L, 1e12L}, {1, 1, 1})},
      {"1e-12 M", times(base, {1e-12L, 1e-12L, 1e-12L}, {1, 1, 1})},
      {"2^3000 M",
       times(base, {std::ldexp(1.0L, 3000), std::ldexp(1.0L, 3000), std::ldexp(1.0L, 3000)},
             {1, 1, 1})},
      {"2^-3000 M",
       times(base, {std::ldexp(1.0L, -3000), std::ldexp(1.0L, -3000), std::ldexp(1.0L, -3000)},
             {1, 1, 1})},
      {"rows 1e12, 1, 1e-12", times(base, {1e12L, 1, 1e-12L}, {1, 1, 1})},
      {"columns 1e-9, 1, 1e9", times(base, {1, 1, 1}, {1e-9L, 1, 1e9L})},
  };
  for (const auto& c : scaled) {
    Matrix plain = c.m;
    bool plainOk = false;
    matrix::inverse(plain, plainOk);
    // Guards the purpose of the case: if the plain elimination coped with this scale, the checked
    // inverse would have nothing to prove here. Either a refusal or a residual above 1e-8
    // qualifies.
    EXPECT_TRUE(!plainOk || residualOf(c.m, plain) > 1e-8L) << c.label << ": no fault to mend";
    Matrix x = c.m;
    bool ok = false;
    matrix::checkedInverse(x, ok);
    ASSERT_TRUE(ok) << c.label;
    EXPECT_LT(residualOf(c.m, x), 1e-17L) << c.label;
  }

  // Exact arithmetic decides: singular at a tiny scale; invertible although a pivot (2^-40) is
  // below inverseTolerance, with the exact inverse, which has Real cells.
  Matrix singular = mat({{1e-12L, 2e-12L}, {2e-12L, 4e-12L}});
  bool ok = true;
  matrix::checkedInverse(singular, ok);
  EXPECT_FALSE(ok);
  // With t = 2^40 the determinant is 1/t, so the inverse is t times {1 + 1/t, -1}, {-1, 1}, which
  // gives the integers 1 + t, -t, -t and t.
  const Real t = std::ldexp(1.0L, 40);
  // This local name hides the comparison helper near for the rest of the test, so the checks below
  // compare the printed text instead.
  Matrix near = mat({{1, 1}, {1, 1 + 1 / t}});
  matrix::checkedInverse(near, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(text(near), text(mat({{1 + t, -t}, {-t, t}})));

  // Where the elimination holds, its result stays (integral inverses stay integral).
  std::mt19937_64 gen(9);
  // The 50 rounds run through the orders 2 to 20 at least twice.
  for (int k = 0; k < 50; ++k) {
    const int n = 2 + k % 19;
    Matrix m = mat({{1}});
    m.rows = m.cols = static_cast<std::uint8_t>(n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j)
        m.cell(i, j) = static_cast<Real>(static_cast<int>(gen() % 19) - 9);
    Matrix plain = m, checked = m;
    bool plainOk = false, checkedOk = false;
    matrix::inverse(plain, plainOk);
    matrix::checkedInverse(checked, checkedOk);
    // Uses the same limit of 1e-8 as the scaled cases above, from the other side: where plain
    // elimination meets it, the checked inverse must return that result. Matrices it refuses or
    // solves less accurately are passed over.
    if (plainOk && residualOf(m, plain) <= 1e-8L) {
      EXPECT_TRUE(checkedOk);
      EXPECT_EQ(text(checked), text(plain)) << text(m);
    }
  }
}

// The screens' triangular form of 2^k M is 2^k times that of M, bit for bit, however small the
// cells (the snap took cells of 2^-40 for 0 and showed a zero matrix); from 2^-16 up it is
// echelonForm's.
TEST_F(Algorithms, TriangularFormScalesWithTheMatrix) {
  std::mt19937_64 gen(10);
  for (int t = 0; t < 12; ++t) {
    // Rows run through 2..6 and columns through 2..7 with different periods, so the twelve rounds
    // include square, tall and wide shapes: t = 4 is 6x6, t = 5 is 2x7 and t = 9 is 6x5.
    const int rows = 2 + t % 5, cols = 2 + (t * 7) % 6;
    Matrix m = mat({{1}});
    m.rows = static_cast<std::uint8_t>(rows);
    m.cols = static_cast<std::uint8_t>(cols);
    for (int i = 1; i <= rows; ++i)
      for (int j = 1; j <= cols; ++j)
        m.cell(i, j) = static_cast<Real>(static_cast<int>(gen() % 9) - 4);
    if (t % 3 == 0)  // a dependent row
      for (int j = 1; j <= cols; ++j) m.cell(rows, j) = m.cell(1, j) - 2 * m.cell(2, j);
    for (const PivotRule rule : {PivotRule::Largest, PivotRule::First}) {
      Matrix unit = m;
      // At scale 1 the result must equal echelonForm's under the same rule. It then serves as the
      // reference for all the smaller scales, so the scaled results are tied to echelonForm as
      // well.
      matrix::triangularForm(unit, rule);
      Matrix plain = m;
      matrix::echelonForm(plain, rule);
      EXPECT_EQ(text(unit), text(plain)) << text(m);
      // ldexp changes the exponent alone, so both the scaled input and the scaled reference are
      // exact and the cells can be compared without a tolerance. This needs Real to hold values
      // near 2^-3000.
      for (const int k : {-20, -40, -100, -3000}) {
        Matrix scaled = m, want = unit;
        for (int i = 1; i <= rows; ++i)
          for (int j = 1; j <= cols; ++j) {
            scaled.cell(i, j) = std::ldexp(m.cell(i, j), k);
            want.cell(i, j) = std::ldexp(unit.cell(i, j), k);
          }
        matrix::triangularForm(scaled, rule);
        for (int i = 1; i <= rows; ++i)
          for (int j = 1; j <= cols; ++j)
            ASSERT_EQ(scaled.cell(i, j), want.cell(i, j))
                << text(m) << " times 2^" << k << ", cell " << i << ", " << j;
      }
    }
  }
}

TEST_F(Algorithms, InverseTimesMatrixIsIdentity) {
  // The integer and real families share one generator, so the real matrices depend on how many
  // integer cells were drawn before them. The standard fixes the engine's output but not the
  // distributions' method, so another library may draw other matrices.
  std::mt19937 gen(20240611);
  struct Family {
    const char* label;
    bool integral;
  };
  for (const Family fam : {Family{"integer", true}, Family{"real", false}})
    for (int n = 2; n <= 20; ++n) {
      const Matrix a = randomMatrix(n, n, gen, fam.integral);
      Matrix inv = a;
      bool ok = false;
      matrix::inverse(inv, ok);
      ASSERT_TRUE(ok) << fam.label << " n=" << n;
      Matrix prod;
      matrix::multiply(a, inv, prod);
      // The bound grows with the order because each cell of the product sums n rounded terms.
      EXPECT_TRUE(near(prod, base::identity(n), 1e-12L * n)) << fam.label << " n=" << n;
    }
  // Hilbert-like matrices, condition numbers up to about 5e8 at order 7. From order 8 on a
  // pivot falls below the snap tolerance and the matrix counts as singular.
  for (int shift : {0, 1})
    for (int n = 2; n <= 7; ++n) {
      const Matrix h = hilbert(n, shift);
      Matrix inv = h;
      bool ok = false;
      matrix::inverse(inv, ok);
      ASSERT_TRUE(ok) << "Hilbert n=" << n;
      Matrix prod;
      matrix::multiply(h, inv, prod);
      // The bound is far looser than for random matrices, since rounding errors in the inverse are
      // magnified by the condition number.
      EXPECT_TRUE(near(prod, base::identity(n), 1e-6L)) << "Hilbert+" << shift << " n=" << n;
    }
}

// The expected first cell is 1 * 7 + 2 * 9 + 3 * 11 = 58.
TEST_F(Algorithms, MultiplyShapesAndAliasing) {
  const Matrix a = mat({{1, 2, 3}, {4, 5, 6}});
  const Matrix b = mat({{7, 8}, {9, 10}, {11, 12}});
  const Matrix ab = mat({{58, 64}, {139, 154}});
  Matrix r;
  matrix::multiply(a, b, r);
  EXPECT_TRUE(near(r, ab));

  Matrix ra = a;
  // The product may not be written into r while a is still being read: storing 58 over the 1 in
  // cell (1, 1) would spoil the next cell, 1 * 8 + 2 * 10 + 3 * 12 = 64.
  matrix::multiply(ra, b, ra);
  EXPECT_TRUE(near(ra, ab)) << "r is a";
  Matrix rb = b;
  matrix::multiply(a, rb, rb);
  EXPECT_TRUE(near(rb, ab)) << "r is b";
  Matrix sq = mat({{1, 1}, {1, 0}});
  matrix::multiply(sq, sq, sq);
  EXPECT_TRUE(near(sq, mat({{2, 1}, {1, 1}}))) << "r is a and b";

  // An augmented right factor: 20 rows by 21 columns.
  Matrix wide = base::identity(20);
  // The record holds one column more than it has rows, so a full 20x20 matrix can carry an extra
  // column. Filled with 1 to 20 and multiplied by a row of ones, that column must sum to 210.
  wide.cols = 21;
  for (int i = 1; i <= 20; ++i) wide.cell(i, 21) = i;
  Matrix row = mat({{1}});
  row.cols = 20;
  for (int j = 1; j <= 20; ++j) row.cell(1, j) = 1;
  matrix::multiply(row, wide, r);
  EXPECT_EQ(r.rows, 1);
  ASSERT_EQ(r.cols, 21);
  EXPECT_EQ(r.cell(1, 21), 210);

  struct Case {
    const char* label;
    Matrix a, b;
  };
  // In the last three cases the inner dimensions agree, so the shape test alone would let them
  // through and the capacity check has to refuse them.
  const Case refused[] = {
      {"2x3 by 2x3", a, a},
      {"cols beyond the record", damaged(2, 25), damaged(25, 2)},
      {"rows beyond the record", damaged(30, 2), mat({{1, 2}, {3, 4}})},
      {"right factor too wide", mat({{1, 2}, {3, 4}}), damaged(2, 40)},
  };
  for (const Case& c : refused) {
    // The result record starts with a shape and values that none of the products would have, so a
    // partial write before the refusal would show.
    Matrix keep = mat({{-1, -2, -3}});
    matrix::multiply(c.a, c.b, keep);
    EXPECT_TRUE(near(keep, mat({{-1, -2, -3}}))) << c.label;
  }
}

// Every cell of a product is the sum of its products in increasing k, started from 0: the
// same bits as the plain triple loop, whatever the shape (the columns are taken four at a time).
TEST_F(Algorithms, MultiplyAddsInIncreasingK) {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> value(-1e3, 1e3);
  for (int rows : {1, 3, 20})
    for (int inner : {1, 7, 20})
      for (int cols : {1, 3, 4, 5, 20, 21}) {
        Matrix a, b;
        a.rows = static_cast<std::uint8_t>(rows);
        a.cols = b.rows = static_cast<std::uint8_t>(inner);
        b.cols = static_cast<std::uint8_t>(cols);
        for (int i = 1; i <= rows; ++i)
          for (int k = 1; k <= inner; ++k) a.cell(i, k) = static_cast<Real>(value(gen)) / 3;
        for (int k = 1; k <= inner; ++k)
          for (int j = 1; j <= cols; ++j) b.cell(k, j) = static_cast<Real>(value(gen)) / 7;
        Matrix r;
        matrix::multiply(a, b, r);
        for (int i = 1; i <= rows; ++i)
          for (int j = 1; j <= cols; ++j) {
            Real s = 0;
            for (int k = 1; k <= inner; ++k) s = s + a.cell(i, k) * b.cell(k, j);
            // Compared exactly: a tolerance would hide a change in the order of the additions.
            ASSERT_EQ(r.cell(i, j), s) << rows << "x" << inner << " by " << inner << "x" << cols;
          }
      }
}

// Exponents from -128 to 127 are accepted, and both ends and their outer neighbours are in the
// table. A refusal must return the matrix unchanged, including a non-square one with n = 0, for
// which no identity is defined.
TEST_F(Algorithms, MatrixPower) {
  struct Case {
    const char* label;
    Matrix a;
    int n;
    bool ok;
    Matrix want;  // the unchanged a when !ok
  };
  const Matrix singular = mat({{1, 2}, {2, 4}});
  const Matrix wide = mat({{1, 2, 3}, {4, 5, 6}});
  const Real two127 = std::ldexp(1.0L, 127);
  // The powers of {1, 1}, {1, 0} hold consecutive Fibonacci numbers, for n = 10 the values 89, 55
  // and 34. Powers of two are exact in binary, so 2^127 and 2^-128 can serve as expected values at
  // the ends of the range.
  const Case cases[] = {
      {"n = 0 is the identity", mat({{3, 1}, {4, 1}}), 0, true, base::identity(2)},
      {"n = 1 is a itself", mat({{3, 1}, {4, 1}}), 1, true, mat({{3, 1}, {4, 1}})},
      {"shear", mat({{1, 1}, {0, 1}}), 5, true, mat({{1, 5}, {0, 1}})},
      {"Fibonacci", mat({{1, 1}, {1, 0}}), 10, true, mat({{89, 55}, {55, 34}})},
      {"inverse", mat({{2, 0}, {0, 4}}), -1, true, mat({{0.5L, 0}, {0, 0.25L}})},
      {"n = 127", mat({{2, 0}, {0, 1}}), 127, true, mat({{two127, 0}, {0, 1}})},
      {"n = -128", mat({{2, 0}, {0, 1}}), -128, true, mat({{1 / (2 * two127), 0}, {0, 1}})},
      {"n < 0 without inverse", singular, -2, false, singular},
      {"singular, n > 0", singular, 2, true, mat({{5, 10}, {10, 20}})},
      {"not square", wide, 2, false, wide},
      {"not square, n = 0", wide, 0, false, wide},
      {"n above 127", mat({{1, 1}, {0, 1}}), 128, false, mat({{1, 1}, {0, 1}})},
      {"n below -128", mat({{1, 1}, {0, 1}}), -129, false, mat({{1, 1}, {0, 1}})},
  };
  for (const Case& c : cases) {
    Matrix a = c.a;
    bool ok = !c.ok;
    matrix::matrixPower(a, c.n, ok);
    EXPECT_EQ(ok, c.ok) << c.label;
    EXPECT_TRUE(near(a, c.want)) << c.label;
  }
}

// The result is P^-1 M P, in that order. With P = diag(1, 2), halving row 2 of M gives {1.5, 2}
// and doubling column 2 then gives {1, 4}, {1.5, 4}; the product the other way round would double
// the row and halve the column.
TEST_F(Algorithms, SimilarMatrix) {
  struct Case {
    const char* label;
    Matrix m, p;
    bool ok;
    Matrix want;  // the unchanged result record when !ok
  };
  const Matrix m = mat({{1, 2}, {3, 4}});
  const Matrix before = mat({{7, 7}, {7, 7}});
  const Case cases[] = {
      {"P = I gives M", m, base::identity(2), true, m},
      {"P = diag(1, 2) halves row 2 and doubles column 2", m, mat({{1, 0}, {0, 2}}), true,
       mat({{1, 4}, {1.5L, 4}})},
      {"a permutation P reverses rows and columns", m, mat({{0, 1}, {1, 0}}), true,
       mat({{4, 3}, {2, 1}})},
      {"eigenvectors as columns of P diagonalise M", mat({{2, 1}, {0, 3}}), mat({{1, 1}, {0, 1}}),
       true, mat({{2, 0}, {0, 3}})},
      {"singular P", m, mat({{1, 2}, {2, 4}}), false, before},
      {"P of another order", m, base::identity(3), false, before},
      {"M not square", mat({{1, 2, 3}, {4, 5, 6}}), mat({{1, 0}, {0, 1}}), false, before},
  };
  for (const Case& c : cases) {
    Matrix r = before;
    bool ok = !c.ok;
    matrix::similarMatrix(c.m, c.p, r, ok);
    EXPECT_EQ(ok, c.ok) << c.label;
    EXPECT_TRUE(near(r, c.want, 1e-18L)) << c.label;
  }

  // P (P^-1 M P) P^-1 gives M back, with M's trace and determinant kept, over random integer
  // matrices of every order; the result may replace M or P.
  std::mt19937 gen(11);
  for (int n = 2; n <= 20; ++n) {
    const Matrix a = randomMatrix(n, n, gen, true);
    Matrix p = randomMatrix(n, n, gen, true);
    for (int i = 1; i <= n; ++i) p.cell(i, i) = 40;  // diagonally dominant: invertible
    Matrix q;
    bool ok = false;
    matrix::similarMatrix(a, p, q, ok);
    ASSERT_TRUE(ok) << n;
    Matrix inv = p;
    matrix::inverse(inv, ok);
    ASSERT_TRUE(ok) << n;
    Matrix back;
    matrix::multiply(p, q, back);
    // The left factor is also the result here, which relies on multiply allowing its result to be
    // one of its operands.
    matrix::multiply(back, inv, back);
    EXPECT_TRUE(near(back, a, 1e-12L)) << n << ": " << text(back);
    Real traceA = 0, traceQ = 0;
    for (int i = 1; i <= n; ++i) {
      traceA += a.cell(i, i);
      traceQ += q.cell(i, i);
    }
    EXPECT_NEAR(static_cast<double>(traceQ), static_cast<double>(traceA), 1e-12) << n;
    const Real det = matrix::determinant(a);
    // Compared as a ratio, because determinants of the larger orders are huge and an absolute
    // bound would not suit them all.
    EXPECT_NEAR(static_cast<double>(matrix::determinant(q) / det), 1.0, 1e-9) << n;

    // q was computed into a separate record from the same inputs, so it is the reference for both
    // calls that overwrite an operand.
    Matrix intoM = a, intoP = p;
    matrix::similarMatrix(intoM, p, intoM, ok);
    EXPECT_TRUE(near(intoM, q)) << n << " into M";
    matrix::similarMatrix(a, intoP, intoP, ok);
    EXPECT_TRUE(near(intoP, q)) << n << " into P";
  }
}

// Computes the dimension of the null space of (M - lambda I)^k. For {2, 1}, {0, 2} with lambda 2
// the shifted matrix is {0, 1}, {0, 0}, of nullity 1, and its square is zero, of nullity 2. With k
// = 1 the result is the number of Jordan blocks for lambda, hence 2 in the case with two blocks.
TEST_F(Algorithms, ShiftedNullity) {
  struct Case {
    const char* label;
    Matrix m;
    Real lambda;
    int k;
    int nullity;
  };
  const Matrix jordan2 = mat({{2, 1}, {0, 2}});
  const Matrix nilpotent = mat({{0, 1, 0}, {0, 0, 1}, {0, 0, 0}});
  // A result of 0 has two meanings: lambda is not an eigenvalue, or the input was refused for its
  // shape, its size or a k outside 0..255. The k of 200 lies beyond what matrixPower accepts, so
  // the range here is wider.
  const Case cases[] = {
      {"Jordan block, k = 1", jordan2, 2, 1, 1},
      {"Jordan block, k = 2", jordan2, 2, 2, 2},
      {"k = 0 is the identity", jordan2, 2, 0, 0},
      {"not an eigenvalue", jordan2, 3, 1, 0},
      {"identity", base::identity(3), 1, 1, 3},
      {"nilpotent k = 1", nilpotent, 0, 1, 1},
      {"nilpotent k = 2", nilpotent, 0, 2, 2},
      {"nilpotent k = 3", nilpotent, 0, 3, 3},
      {"k above 127 does not wrap", nilpotent, 0, 200, 3},
      {"two blocks", mat({{2, 1, 0}, {0, 2, 0}, {0, 0, 2}}), 2, 1, 2},
      {"not square", mat({{2, 1, 0}, {0, 2, 0}}), 2, 1, 0},
      {"k negative", jordan2, 2, -1, 0},
      {"k above 255", jordan2, 2, 256, 0},
      {"damaged", damaged(255, 255), 0, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(matrix::shiftedNullity(c.m, c.lambda, c.k), c.nullity) << c.label;
  const Matrix m = jordan2;
  matrix::shiftedNullity(m, 2, 2);
  EXPECT_TRUE(near(m, jordan2)) << "works on a copy";
}

TEST_F(Algorithms, Transpose) {
  struct Case {
    const char* label;
    Matrix m;
    Matrix want;
  };
  Matrix augmented = base::identity(3);
  // Row capacity is 20 but column capacity is 21, so this 3x21 record is valid while its transpose
  // would not fit. It must come back unchanged.
  augmented.cols = 21;
  Matrix column = mat({{1}, {2}, {3}});
  const Case cases[] = {
      {"2x3", mat({{1, 2, 3}, {4, 5, 6}}), mat({{1, 4}, {2, 5}, {3, 6}})},
      {"column to row", column, mat({{1, 2, 3}})},
      {"square", mat({{1, 2}, {3, 4}}), mat({{1, 3}, {2, 4}})},
      {"21 columns cannot become 21 rows", augmented, augmented},
      {"empty", Matrix{}, Matrix{}},
  };
  for (const Case& c : cases) {
    Matrix m = c.m;
    matrix::transpose(m);
    EXPECT_TRUE(near(m, c.want)) << c.label;
  }
  std::mt19937 gen(7);
  const Matrix r = randomMatrix(20, 20, gen, false);
  Matrix t = r;
  matrix::transpose(t);
  // Needed beside the check below, because a transpose that did nothing would also give back the
  // original after two calls.
  EXPECT_EQ(t.cell(3, 17), r.cell(17, 3));
  matrix::transpose(t);
  EXPECT_TRUE(near(t, r)) << "twice is the identity";

  Matrix bad = damaged(40, 3);
  matrix::transpose(bad);
  // Only the counts are compared, since NaN cells never compare equal to themselves.
  EXPECT_EQ(bad.rows, 40);
  EXPECT_EQ(bad.cols, 3);
}

// Damaged records: counts beyond the capacity and NaN cells are read inside the record only
// and give the defined results.
TEST_F(Algorithms, DamagedRecords) {
  // The shapes exceed the capacity in both counts, in the columns alone and in the rows alone;
  // 21x21 is too large by a single row.
  const std::pair<int, int> shapes[] = {{255, 255}, {20, 255}, {255, 21}, {21, 21}};
  for (const auto& [rows, cols] : shapes) {
    Matrix m = damaged(rows, cols);
    for (PivotRule rule : {PivotRule::First, PivotRule::Largest}) {
      Matrix e = m;
      matrix::echelonForm(e, rule);
      EXPECT_EQ(e.rows, rows);
    }
    EXPECT_EQ(matrix::zeroRowCount(m), 0) << rows << "x" << cols;
    // An out-of-range or non-square record gives a determinant of 0, even with NaN cells, whereas
    // the 3x3 NaN matrix below passes the shape check and its NaN reaches the result.
    EXPECT_EQ(matrix::determinant(m), 0) << rows << "x" << cols;
    bool ok = true;
    matrix::matrixPower(m, 3, ok);
    EXPECT_FALSE(ok);
  }
  // Zero cells in a record that claims 255 x 255: the clipped 20 x 21 block is reduced.
  Matrix z;
  z.rows = z.cols = 255;
  EXPECT_EQ(matrix::zeroRowCount(z), 20);
  // The rank must be counted from the clipped 20 rows: taking the 20 zero rows from the claimed
  // 255 would give 235.
  EXPECT_EQ(matrix::rank(z), 0);

  const Matrix nan3 = damaged(3, 3);
  EXPECT_TRUE(std::isnan(matrix::determinant(nan3)));
  Matrix half = mat({{1, 2}, {3, 4}});
  half.cell(2, 2) = std::numeric_limits<Real>::quiet_NaN();
  Matrix e = half;
  matrix::echelonForm(e, PivotRule::Largest);
  // After the exchange, row 1 is {3, NaN}, and the elimination carries the NaN into row 2. The
  // first column holds no NaN, so its pivot is the one cell with a definite value to check.
  EXPECT_EQ(e.cell(1, 1), 3) << "the finite pivot is still chosen";
}

}  // namespace
