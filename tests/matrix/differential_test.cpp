// The tuned algorithms against the frozen copy of landed_algorithms.h, bit for bit over every
// cell of the record (those outside rows x cols included), on a few thousand random matrices
// of every order and of the kinds that take the rare paths: near-integers on both sides of the
// snap, rank deficiency, tiny pivots above sound ones, mixed magnitudes, values near the ends
// of the range, NaN and infinite cells, odd tolerance files.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>

#include "base/real.h"
#include "landed_algorithms.h"
#include "matrix/algorithms.h"
#include "matrix/solver.h"
#include "matrix_support.h"
#include "screen/internal.h"
#include "screen/number_text.h"

namespace {

using Bytes = std::array<std::uint8_t, base::kRealBytes>;

Bytes bitsOf(Real x) {
  Bytes b{};
  base::realToBytes(x, b);
  return b;
}

// The == operator would reject two identical NaNs and accept 0 against -0, so values are compared
// through their encoded bytes.
bool sameBits(Real x, Real y) {
  return bitsOf(x) == bitsOf(y);
}

// Twenty-one significant digits tell apart two neighbouring values with a 64-bit mantissa. The
// longest text, a sign, 21 digits, a point and an exponent such as e+4900, takes 29 characters of
// the 48.
std::string show(Real x) {
  char s[48];
  std::snprintf(s, sizeof s, "%.21Lg", x);
  return s;
}

::testing::AssertionResult sameRecord(const Matrix& got, const Matrix& want) {
  // A uint8_t streams as a character, hence the int casts in the message.
  if (got.rows != want.rows || got.cols != want.cols)
    return ::testing::AssertionFailure() << "shape " << int(got.rows) << "x" << int(got.cols)
                                         << ", want " << int(want.rows) << "x" << int(want.cols);
  for (int i = 1; i <= kMaxOrder; ++i)
    for (int j = 1; j <= kMaxCols; ++j)
      if (!sameBits(got.cell(i, j), want.cell(i, j)))
        return ::testing::AssertionFailure()
               << "cell (" << i << "," << j << ") " << show(got.cell(i, j)) << ", want "
               << show(want.cell(i, j));
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameSolution(const matrix::LinearSolution& got,
                                        const matrix::LinearSolution& want) {
  if (got.homogeneous != want.homogeneous || got.inconsistent != want.inconsistent ||
      got.unique != want.unique || got.overdetermined != want.overdetermined)
    return ::testing::AssertionFailure() << "flags differ";
  // The unknowns are compared whatever the flags say, so even the x left behind for an
  // inconsistent system must agree.
  for (std::size_t j = 0; j < got.x.size(); ++j)
    if (!sameBits(got.x[j], want.x[j]))
      return ::testing::AssertionFailure()
             << "x[" << j << "] " << show(got.x[j]) << ", want " << show(want.x[j]);
  // Streaming onto the result adds to its message, so a cell reported here can be told from one in
  // the coefficient record.
  return sameRecord(got.basis, want.basis) << " (basis)";
}

// Failure labels print the enumerator's number, so "kind 4" is NearInteger; reordering the list
// changes what old labels mean. The enum is scoped, which keeps its Real from hiding the type
// Real.
enum class Kind {
  Digits,
  SmallDigits,
  LowRank,
  Real,
  NearInteger,
  Fractions,
  Magnitudes,
  Tiny,
  Extremes
};
// Both the exhaustive loop and the random picks draw from this list. A new Kind is not exercised
// until it is added here as well as to the switch in randomMatrix.
constexpr Kind kKinds[] = {Kind::Digits,     Kind::SmallDigits, Kind::LowRank,
                           Kind::Real,       Kind::NearInteger, Kind::Fractions,
                           Kind::Magnitudes, Kind::Tiny,        Kind::Extremes};

// rows x cols cells of one kind; the cells outside hold values too, as a loaded file's may.
Matrix randomMatrix(Kind kind, int rows, int cols, std::mt19937_64& gen) {
  // What a distribution yields for a given seed depends on the standard library, so a failing
  // matrix can be reproduced only with the same one. The comparisons don't depend on it, since
  // both sides get copies of one matrix.
  std::uniform_int_distribution<int> digit(-9, 9), small(-2, 2), denom(2, 12), expo(-15, 15);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  // Offsets just inside and just outside the 1e-8 snap of the "defaults" entry: 3 + 9.999e-9 is
  // nearer to 3 than the tolerance, 3 + 1.0001e-8 is not. The 0.5 gives a tie between two
  // integers.
  const Real nudges[] = {1e-9L, -1e-9L, 1e-8L, -1e-8L, 9.999e-9L, 1.0001e-8L, 3e-8L, 0.5L};
  std::uniform_int_distribution<std::size_t> nudge(0, std::size(nudges) - 1);
  Matrix m;
  // Multiples of 1/7 between -9/7 and 9/7 are mostly not integers, so code that rounds or clears a
  // cell outside the shape leaves a visible difference.
  for (auto& row : m.cells)
    for (Real& x : row) x = Real(digit(gen)) / 7;
  m.rows = static_cast<std::uint8_t>(rows);
  m.cols = static_cast<std::uint8_t>(cols);
  // With rows or cols 0 this loop does nothing and the record keeps only the filler. Larger counts
  // must fit the record, because cells are written up to them.
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) {
      Real& x = m.cell(i, j);
      switch (kind) {
        case Kind::Digits:
          x = digit(gen);
          break;
        case Kind::SmallDigits:
          x = small(gen);
          break;
        // These cells read row i - 1 and row 1 of the record being built, so rows have to be
        // filled in ascending order.
        case Kind::LowRank:
          // Rows from the second on are integer combinations of the rows above them.
          x = i == 1 || i % 3 == 0 ? Real(digit(gen))
                                   : m.cell(i - 1, j) * small(gen) + m.cell(1, j) * small(gen);
          break;
        case Kind::Real:
          x = unit(gen);
          break;
        case Kind::NearInteger:
          // About half the cells stay exact integers; the others get one of the nudges.
          x = digit(gen) + (gen() % 2 ? nudges[nudge(gen)] : 0);
          break;
        case Kind::Fractions:
          // The conversion to Real comes first, as two ints would divide to an int. The
          // denominator is at least 2.
          x = Real(digit(gen)) / denom(gen);
          break;
        case Kind::Magnitudes:
          // One matrix mixes scales from 1e-15 to 1e15, which makes the choice of pivot matter.
          x = unit(gen) * std::pow(10.0L, expo(gen));
          break;
        case Kind::Tiny:
          // About a third of the cells are scaled down to at most 9e-12, below the 1e-10
          // tolerances used in kSettings, while their neighbours are ordinary digits.
          x = gen() % 3 == 0 ? Real(digit(gen)) * 1e-12L : Real(digit(gen));
          break;
        // Near the ends of the range: products overflow to infinities, quotients underflow.
        case Kind::Extremes:
          // The sign of the exponent is drawn per cell, so huge and minute values meet in one
          // matrix. Two cells near 1e4900 multiply to about 1e9800, far beyond the long double
          // limit near 1.2e4932.
          x = unit(gen) * std::pow(10.0L, (gen() % 2 ? 1 : -1) * 4900);
          break;
      }
    }
  return m;
}

// Now and then a NaN or an infinity in one cell.
void spoil(Matrix& m, std::mt19937_64& gen) {
  // The test for zero counts guards the % m.rows and % m.cols below against division by zero. One
  // draw is consumed even when the matrix is left alone.
  if (gen() % 16 != 0 || m.rows == 0 || m.cols == 0) return;
  // The last value, 1e4000, is finite, but its square overflows.
  const Real bad[] = {std::numeric_limits<Real>::quiet_NaN(), std::numeric_limits<Real>::infinity(),
                      -std::numeric_limits<Real>::infinity(), 1e4000L};
  m.cell(1 + int(gen() % m.rows), 1 + int(gen() % m.cols)) = bad[gen() % std::size(bad)];
}

// One configuration for both sides. The snap goes to the screen module and the rest to the matrix
// module, which is why apply makes two calls.
struct Settings {
  const char* name;
  Real snap;
  matrix::Tolerances tol;
  int rounds;  // passes over every kind and order
};

// A finite number lies at most 0.5 from its nearest integer, so snaps of 0.75 and 1.5 exceed that
// distance for all of them. No distance is below 0 or -1, which takes the comparisons to the
// opposite extreme.
const Settings kSettings[] = {
    {"defaults", 1e-8L, {}, 8},
    {"wide_snap", 0.3L, {1e-6L, 1e-3L, 1e-6L}, 4},
    {"snap_0", 0, {0, 0, 0}, 4},
    {"snap_above_half", 0.75L, {1e-10L, 1e-10L, 1e-10L}, 4},
    {"snap_above_1", 1.5L, {1e-10L, 1e-10L, 1e-10L}, 4},
    {"negative_tolerances", -1, {-1, -1, -1}, 4},
};

// gtest prints a parameter in failure messages: its name, not a dump of its bytes.
void PrintTo(const Settings& s, std::ostream* os) {
  *os << s.name;
}

// This has to run before either side computes: landed::snapToInteger takes no tolerance argument
// and so depends on the configured one. Config fields other than the snap keep their defaults.
void apply(const Settings& s) {
  screen::Config c;
  c.snapTolerance = s.snap;
  screen::setConfig(c);
  matrix::setTolerances(s.tol);
}

using Differential = matrix_test::DefaultTolerances;

// Three routes must give the same bits: the landed function, the overload given the tolerance, and
// the overload that takes it from the configuration.
TEST_F(Differential, SnapTakesTheLandedDecisions) {
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  const Real inf = std::numeric_limits<Real>::infinity();
  // From 2^63 on, a 64-bit mantissa has no room for a fraction and a signed 64-bit integer
  // overflows. The value 2^63 - 0.5 is still exact, with 63 integer bits and one fraction bit.
  const Real two63 = std::ldexp(1.0L, 63);
  // Among these are both zeros, a denormal (1e-4950), ties at .5, and 2^32 - 0.5 at the edge of
  // 32-bit integers.
  const Real special[] = {0.0L,
                          -0.0L,
                          1e-4950L,
                          0.5L,
                          -0.5L,
                          2.5L,
                          1 - 1e-9L,
                          -(1 - 1e-9L),
                          3 + 1e-8L,
                          3 - 1e-8L,
                          two63,
                          -two63,
                          two63 - 0.5L,
                          -(two63 - 0.5L),
                          two63 - 1,
                          two63 / 2 + 0.5L,
                          1e30L,
                          nan,
                          -nan,
                          inf,
                          -inf,
                          4294967295.5L,
                          0.999999999999L,
                          -1e-300L};
  std::mt19937_64 gen(99);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> expo(-70, 70);
  // The tolerance itself is taken through its edge cases, NaN and infinity included. The
  // configuration is set before check runs, since two of the three routes depend on it.
  for (const Real s : {1e-8L, 0.0L, 0.3L, 0.5L, 0.75L, 1.0L, 1.5L, -1.0L, nan, inf}) {
    screen::Config c;
    c.snapTolerance = s;
    screen::setConfig(c);
    // The functions work in place, so each route starts from its own copy. A failed ASSERT leaves
    // only this lambda, and the loops go on to the next value.
    auto check = [&](Real x) {
      Real want = x, got = x, viaConfig = x;
      landed::snapToInteger(want);
      screen::snapToInteger(got, s);
      screen::snapToInteger(viaConfig);
      ASSERT_TRUE(sameBits(got, want)) << show(x) << " s=" << show(s) << " got " << show(got);
      ASSERT_TRUE(sameBits(viaConfig, want)) << show(x) << " s=" << show(s);
    };
    for (Real x : special) check(x);
    // Exponents from -70 to 70 carry x past 2^63 on one side and close to zero on the other.
    for (int k = 0; k < 20000; ++k) {
      const Real x = Real(unit(gen)) * std::ldexp(1.0L, expo(gen));
      check(x);
      // Offsets up to 3e-8 fall on both sides of the 1e-8 snap. For large x the offset is lost in
      // rounding and an exact integer is tested instead.
      const Real near = std::round(x) + Real(unit(gen)) * 3e-8L;
      check(near);
    }
  }
}

class Eliminations : public Differential, public ::testing::WithParamInterface<Settings> {};

// The generator is seeded afresh for each parameter and no draw depends on the settings, so all
// settings meet the same sequence of matrices, cut short only by their number of rounds.
TEST_P(Eliminations, MatchTheLandedCode) {
  const Settings& settings = GetParam();
  apply(settings);
  std::mt19937_64 gen(20240611);
  int checked = 0;
  for (int round = 0; round < settings.rounds; ++round)
    for (Kind kind : kKinds)
      for (int n = 1; n <= kMaxOrder; ++n) {
        Matrix m = randomMatrix(kind, n, n, gen);
        spoil(m, gen);
        const std::string label = "kind " + std::to_string(int(kind)) + ", n " + std::to_string(n);
        ++checked;

        EXPECT_TRUE(sameBits(matrix::determinant(m), landed::determinant(m))) << label;

        Matrix got = m, want = m;
        // The flags start out opposite, so the comparison fails if neither inverse sets its flag.
        bool gotOk = false, wantOk = true;
        matrix::inverse(got, gotOk);
        landed::inverse(want, wantOk);
        EXPECT_EQ(gotOk, wantOk) << label;
        EXPECT_TRUE(sameRecord(got, want)) << "inverse, " << label;

        for (auto [rule, landedRule] :
             {std::pair{matrix::PivotRule::First, landed::Rule::First},
              std::pair{matrix::PivotRule::Largest, landed::Rule::Largest}}) {
          // The previous pass reduced both records in place, so each pivot rule starts again from
          // m.
          got = m;
          want = m;
          matrix::echelonForm(got, rule);
          landed::echelonForm(want, landedRule);
          EXPECT_TRUE(sameRecord(got, want)) << "echelon, " << label;
        }
        EXPECT_EQ(matrix::zeroRowCount(m), landed::zeroRowCount(m)) << label;

        // Powers run from -3 to 5. The cast comes before the subtraction because gen() is unsigned
        // and 0 - 3 would wrap round.
        const int power = int(gen() % 9) - 3;
        got = m;
        want = m;
        matrix::matrixPower(got, power, gotOk);
        landed::matrixPower(want, power, wantOk);
        EXPECT_EQ(gotOk, wantOk) << label;
        EXPECT_TRUE(sameRecord(got, want)) << "power " << power << ", " << label;

        // Integer shifts from -2 to 2 and k from 1 to 3; small integers have a fair chance of
        // being eigenvalues of the digit matrices.
        const Real lambda = Real(int(gen() % 5) - 2);
        const int k = 1 + int(gen() % 3);
        EXPECT_EQ(matrix::shiftedNullity(m, lambda, k), landed::shiftedNullity(m, lambda, k))
            << label;
        // EXPECT lets all comparisons of one matrix report; this return then stops the run before
        // later matrices flood the log.
        if (HasFailure()) return;
      }
  // Guards against loops that shrink unnoticed. With orders up to 20, the shortest settings check
  // 4 * 9 * 20 = 720 matrices.
  EXPECT_GE(checked, 640);
}

INSTANTIATE_TEST_SUITE_P(Tolerances, Eliminations, ::testing::ValuesIn(kSettings),
                         [](const ::testing::TestParamInfo<Settings>& info) {
                           // The name becomes part of the test's name, so gtest requires it to be
                           // unique and made of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

// Any shape the record holds, for the echelon form, the rank and the solver.
TEST_F(Differential, RectangularShapesMatchTheLandedCode) {
  // One generator runs through all the settings, so each of them sees different matrices.
  std::mt19937_64 gen(7);
  for (const Settings& settings : kSettings) {
    apply(settings);
    for (int round = 0; round < 400; ++round) {
      const Kind kind = kKinds[gen() % std::size(kKinds)];
      const int rows = 1 + int(gen() % kMaxOrder), cols = 1 + int(gen() % kMaxCols);
      Matrix m = randomMatrix(kind, rows, cols, gen);
      spoil(m, gen);
      const std::string label = std::string(settings.name) + ", kind " + std::to_string(int(kind)) +
                                ", " + std::to_string(rows) + "x" + std::to_string(cols);
      Matrix got = m, want = m;
      matrix::echelonForm(got, matrix::PivotRule::Largest);
      landed::echelonForm(want, landed::Rule::Largest);
      ASSERT_TRUE(sameRecord(got, want)) << "echelon, " << label;
      ASSERT_EQ(matrix::zeroRowCount(m), landed::zeroRowCount(m)) << label;
      ASSERT_TRUE(sameSolution(matrix::solveLinearSystem(m), landed::solveLinearSystem(m)))
          << "solver, " << label;
    }
  }
  // Records beyond their capacity are refused or clipped alike.
  for (int rows : {0, 21, 255})
    for (int cols : {0, 1, 22, 255}) {
      // The matrix is built as 0 x 0 and the counts are overwritten afterwards, because
      // randomMatrix would write outside the record for 21 rows or 22 columns. The last entry of
      // kSettings is still in force here.
      Matrix m = randomMatrix(Kind::Digits, 0, 0, gen);
      m.rows = static_cast<std::uint8_t>(rows);
      m.cols = static_cast<std::uint8_t>(cols);
      Matrix got = m, want = m;
      matrix::echelonForm(got, matrix::PivotRule::First);
      landed::echelonForm(want, landed::Rule::First);
      EXPECT_TRUE(sameRecord(got, want)) << rows << "x" << cols;
      EXPECT_EQ(matrix::zeroRowCount(m), landed::zeroRowCount(m)) << rows << "x" << cols;
      EXPECT_TRUE(sameSolution(matrix::solveLinearSystem(m), landed::solveLinearSystem(m)));
    }
}

// Products of every shape, with the result in a third record, in the left factor, in the
// right one and in both.
TEST_F(Differential, ProductsMatchThePlainLoop) {
  std::mt19937_64 gen(11);
  for (int round = 0; round < 1500; ++round) {
    const Kind kind = kKinds[gen() % std::size(kKinds)];
    // The inner size is also the row count of b, so it is limited by kMaxOrder and not by
    // kMaxCols.
    const int rows = 1 + int(gen() % kMaxOrder), inner = 1 + int(gen() % kMaxOrder);
    const int cols = 1 + int(gen() % kMaxCols);
    const Matrix a = randomMatrix(kind, rows, inner, gen);
    Matrix b = randomMatrix(kind, inner, cols, gen);
    spoil(b, gen);
    const std::string label = std::to_string(rows) + "x" + std::to_string(inner) + " by " +
                              std::to_string(inner) + "x" + std::to_string(cols);
    // Into a third record (whose cells beyond the product stay), into the left factor, into
    // the right one.
    Matrix wantR = randomMatrix(kind, 3, 3, gen), gotR = wantR;
    landed::multiply(a, b, wantR);
    matrix::multiply(a, b, gotR);
    ASSERT_TRUE(sameRecord(gotR, wantR)) << label;
    Matrix wantA = a, gotA = a;
    // The result shares storage with a factor here, so writing a cell before its old value has
    // been used would change later sums.
    landed::multiply(wantA, b, wantA);
    matrix::multiply(gotA, b, gotA);
    ASSERT_TRUE(sameRecord(gotA, wantA)) << "into the left factor, " << label;
    Matrix wantB = b, gotB = b;
    landed::multiply(a, wantB, wantB);
    matrix::multiply(a, gotB, gotB);
    ASSERT_TRUE(sameRecord(gotB, wantB)) << "into the right factor, " << label;
    // Only a square a can be multiplied by itself.
    if (rows == inner) {
      Matrix wantSq = a, gotSq = a;
      landed::multiply(wantSq, wantSq, wantSq);
      matrix::multiply(gotSq, gotSq, gotSq);
      ASSERT_TRUE(sameRecord(gotSq, wantSq)) << "a square into itself, " << label;
    }
  }
}

}  // namespace
