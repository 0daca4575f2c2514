#include "screen/number_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "screen/internal.h"

namespace {

using screen::Layout;

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real kInf = std::numeric_limits<Real>::infinity();

// The snap as its rule reads, with trunc: f = |x - trunc x| below s gives trunc x, else 1 - f
// below s the next integer away from 0.
Real snapRule(Real x, Real s) {
  const Real t = std::trunc(x), f = std::fabs(x - t);
  if (f < s) return t;
  if (1 - f < s) return x >= 0 ? t + 1 : t - 1;
  return x;
}

std::array<unsigned char, 10> bitsOf(Real x) {
  std::array<unsigned char, 10> b{};
  std::memcpy(b.data(), &x, b.size());
  return b;
}

// Every test starts from the built-in configuration: tolerance 1e-10, snap 1e-8, 4 decimals,
// largest denominator 200.
class NumberText : public ::testing::Test {
 protected:
  void SetUp() override { screen::setConfig(screen::Config{}); }
  void TearDown() override { screen::setConfig(screen::Config{}); }
};

Matrix matrixOf(int rows, int cols, std::initializer_list<Real> cells) {
  Matrix m;
  m.rows = static_cast<std::uint8_t>(rows);
  m.cols = static_cast<std::uint8_t>(cols);
  int k = 0;
  for (Real x : cells) {
    m.cell(k / cols + 1, k % cols + 1) = x;
    ++k;
  }
  return m;
}

TEST_F(NumberText, RationalText) {
  struct Case {
    Real x;
    int w, d;
    const char* text;
  };
  const Case cases[] = {
      {0.5L, 8, 4, "     1/2"},
      {-0.75L, 8, 4, "    -3/4"},
      {1.5L, 6, 4, "   3/2"},  // improper fractions stay improper
      {2, 5, 0, "    2"},
      {-3, 1, 0, "-3"},                  // longer than the field, not cut
      {0.123456789L, 8, 4, "  0.1235"},  // no denominator up to 200 matches
      {1.0L / 7, 3, 4, "1/7"},
      {-1.0L / 7, 3, 4, "-0.1429"},   // "-1/7" would not fit in 3 columns
      {1e12L, 0, 4, " 1.0E+0012  "},  // w = 0: scientific text and two blanks
      {-2.5L, 3, 4, "-2.5000"},       // "-5/2" does not fit either
      {0.1L, 5, 4, " 1/10"},          // unit fractions come before m/k
      {2.0L / 3, 5, 4, "  2/3"},
      {0.75L + 1e-12L, 5, 4, "  3/4"},     // within the fraction tolerance
      {0.75L + 1e-9L, 7, 4, " 0.7500"},    // outside it
      {-1e-12L, 4, 0, "   0"},             // rounds to integer zero: no "-0"
      {3.0L / 199, 8, 4, "   3/199"},      // a denominator near the largest tried
      {1.0L / 201 * 2, 8, 4, "  0.0100"},  // 2/201: denominator beyond 200
      {kInf, 8, 4, "     Inf"},            // 1/Inf is 0: never "1/0"
      {-kInf, 8, 4, "    -Inf"},
      {kNaN, 8, 4, "     NaN"},
      {kNaN, 0, 4, " NaN        "},
      {1e300L, 5, 4, " 1.0E+0300"},  // no fixed text of 301 digits
  };
  for (const Case& c : cases) EXPECT_EQ(screen::numberText(c.x, c.w, c.d), c.text) << c.x;
}

TEST_F(NumberText, RationalTextFollowsConfiguration) {
  struct Case {
    Real tolerance;
    int maxDenominator;
    Real x;
    const char* text;
  };
  const Case cases[] = {
      {1e-10L, 1, 0.5L, "     1/2"},  // denominator 1: integers and 1/k only
      {1e-10L, 1, 0.75L, "  0.7500"},
      {1e-10L, 0, 0.75L, "  0.7500"},
      {1e-10L, 255, 1.0L / 255 * 2, "   2/255"},
      {1e-3L, 200, 0.3334L, "     1/3"},  // a coarse tolerance takes nearby values
      {1e-3L, 200, 1234.5L, "  2469/2"},  // 1/1234.5 is within 1e-3 of 0: not "1/0"
      {0, 200, 0.5L, "  0.5000"},         // nothing is closer than 0
  };
  for (const Case& c : cases) {
    screen::Config config;
    config.fractionTolerance = c.tolerance;
    config.maxDenominator = static_cast<std::uint8_t>(c.maxDenominator);
    screen::setConfig(config);
    EXPECT_EQ(screen::numberText(c.x, 8, 4), c.text) << c.x << " tolerance " << c.tolerance;
  }
}

// Rounding is on the 18-digit decimal expansion with halves away from zero, so binary values
// just below a decimal half (1.005, 0.15) and exact binary ties (0.125, 2.5) all round up in
// magnitude, where rounding the binary value would not.
TEST_F(NumberText, DecimalText) {
  struct Case {
    Real x;
    int w, d;
    const char* text;
  };
  const Case cases[] = {
      {2.5L, 8, 0, "       3"},
      {3.5L, 0, 0, "4"},
      {-2.5L, 0, 0, "-3"},
      {0.125L, 0, 2, "0.13"},
      {1.005L, 0, 2, "1.01"},
      {0.15L, 0, 1, "0.2"},
      {0.00005L, 0, 4, "0.0001"},
      {-0.00005L, 0, 4, "-0.0001"},
      {-0.00004L, 0, 4, "-0.0000"},  // a negative value keeps its sign when it rounds to zero
      {-0.3L, 0, 0, "-0"},
      {-0.0L, 0, 4, "0.0000"},  // negative zero is not a negative value
      {0.0L, 3, 4, "0.0000"},   // longer than the field, not cut
      {0.4L, 0, 0, "0"},
      {0.96L, 0, 0, "1"},
      {9.9999L, 0, 2, "10.00"},  // the carry lengthens the integer part
      {999.95L, 0, 1, "1000.0"},
      {123.456L, 10, 2, "    123.46"},
      {-123.456L, 10, 0, "      -123"},
      {2147483647.0L, 0, 4, "2147483647.0000"},
      {1e20L, 0, 0, "100000000000000000000"},
      {123456789012345678901.0L, 0, 0, "123456789012345679000"},  // 18 significant digits
      {1.0L / 3, 0, 20, "0.33333333333333333300"},
      {1e300L, 0, 4, " 1.0E+0300"},  // too long for a text: scientific
      {kNaN, 6, 4, "   NaN"},
      {kInf, 6, 4, "   Inf"},
      {-kInf, 0, 4, "-Inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(screen::decimalText(c.x, c.w, c.d), c.text) << c.x;
}

TEST_F(NumberText, TextsNeverExceed255Characters) {
  const std::string half = screen::decimalText(0.5L, 0, 255);
  EXPECT_EQ(half.size(), 255u);
  EXPECT_EQ(half.substr(0, 6), "0.5000");
  EXPECT_EQ(screen::decimalText(1, 255, 0), std::string(254, ' ') + "1");
  EXPECT_EQ(screen::decimalText(1, 1000, 0).size(), 255u);
  EXPECT_EQ(screen::numberText(0.5L, 255, 255).size(), 255u);
  EXPECT_EQ(screen::numberText(0.1234L, 255, 255).size(), 255u);
  // 251 integer digits leave room for three decimals only.
  const std::string big = screen::decimalText(1e250L, 0, 4);
  EXPECT_EQ(big.size(), 255u);
  EXPECT_EQ(big.substr(0, 5), "10000");
  EXPECT_EQ(big.substr(251), ".000");
  EXPECT_EQ(screen::decimalText(-LDBL_MAX, 255, 255).size(), 255u);
  EXPECT_EQ(screen::decimalText(LDBL_TRUE_MIN, 0, 255).size(), 255u);
}

// Fields and decimals lie in 0..255; larger arguments act as 255 instead of overflowing.
TEST_F(NumberText, WidthsAndDecimalsBeyond255ActAs255) {
  constexpr int kHuge = std::numeric_limits<int>::max();
  EXPECT_EQ(screen::decimalText(0.5L, 0, kHuge), screen::decimalText(0.5L, 0, 255));
  EXPECT_EQ(screen::numberText(0.1234L, 5, kHuge), screen::numberText(0.1234L, 5, 255));
  EXPECT_EQ(screen::trimValue(0.5L, kHuge, 4), 5);  // 252 blanks before "1/2"
  EXPECT_EQ(screen::trimColumns(matrixOf(1, 1, {1}), kHuge, 0), 255 - 100 + 2);
}

TEST_F(NumberText, ScientificText) {
  struct Case {
    Real x;
    const char* text;
  };
  const Case cases[] = {
      {1.234567e6L, " 1.2E+0006"},   {-0.00042L, "-4.2E-0004"}, {0, " 0.0E+0000"},
      {-0.0L, " 0.0E+0000"},         {1.25L, " 1.3E+0000"},  // exact binary tie, away from zero
      {-9.95e-5L, "-1.0E-0004"},                             // the carry moves the exponent
      {9.96L, " 1.0E+0001"},         {5e9L, " 5.0E+0009"},      {LDBL_MAX, " 1.2E+4932"},
      {LDBL_TRUE_MIN, " 3.6E-4951"}, {kNaN, " NaN      "},      {-kInf, "-Inf      "},
  };
  for (const Case& c : cases) EXPECT_EQ(screen::scientificText(c.x), c.text) << c.x;
}

TEST_F(NumberText, ValueLayout) {
  struct Case {
    Real x;
    int w, d;
  };
  const Case cases[] = {
      {316, 4, 0},                                          // round(log10 316) = 2
      {317, 5, 0},           {-317, 5, 0},   {0.5L, 7, 4},  // round(0.5) = 0: one digit
      {3e9L, 0, 4},          {0, 3, 0},      {2147483647.0L, 11, 0},
      {2147483648.0L, 0, 4}, {316.5L, 8, 4},  // ties to even: 316, not 317
      {kNaN, 0, 4},          {-kInf, 0, 4},
  };
  for (const Case& c : cases) {
    const Layout l = screen::valueLayout(c.x);
    EXPECT_EQ(l.w, c.w) << c.x;
    EXPECT_EQ(l.d, c.d) << c.x;
  }
  screen::Config config;
  config.decimals = 255;
  screen::setConfig(config);
  EXPECT_EQ(screen::valueLayout(0.5L).w, 255);  // a field is at most 255 wide
}

TEST_F(NumberText, TrimValue) {
  struct Case {
    Real x;
    int w, d, trimmed;
  };
  const Case cases[] = {
      {0.5L, 7, 4, 5},  // "    1/2": four blanks
      {2, 3, 0, 3},         {-1.0L / 7, 7, 4, 6}, {0.123456789L, 7, 4, 8},  // " 0.1235": one blank
      {-1.0L / 7, 3, 4, 5},  // "-0.1429" fills more than the field
      {3e9L, 0, 4, 0},       // beyond the size limit: unchanged
      {kNaN, 7, 4, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(screen::trimValue(c.x, c.w, c.d), c.trimmed) << c.x;
}

TEST_F(NumberText, ColumnLayout) {
  struct Case {
    const char* label;
    Matrix m;
    int w, d;
  };
  Matrix damaged = matrixOf(2, 2, {1, 2, 3, 4});
  damaged.rows = 200;
  damaged.cols = 250;
  const Case cases[] = {
      {"integers 1..4", matrixOf(2, 2, {1, 2, 3, 4}), 5, 0},
      {"0.5 and 20", matrixOf(2, 2, {0.5L, 20, 3, 4}), 9, 4},
      {"316: round(log10) = 2", matrixOf(2, 2, {316, 1, 1, 1}), 6, 0},
      {"20 then 40", matrixOf(1, 2, {20, 40}), 6, 0},
      {"-0.5 truncates to zero", matrixOf(1, 1, {-0.5L}), 9, 4},
      {"5e9 beyond the limit", matrixOf(2, 2, {1, 5e9L, 0.5L, 4}), 0, 4},
      {"NaN", matrixOf(2, 2, {1, kNaN, 3, 4}), 0, 4},
      {"no cells", matrixOf(0, 0, {}), 5, 0},
      {"rows and cols beyond capacity", damaged, 5, 0},
  };
  for (const Case& c : cases) {
    const Layout l = screen::columnLayout(c.m);
    EXPECT_EQ(l.w, c.w) << c.label;
    EXPECT_EQ(l.d, c.d) << c.label;
  }
}

TEST_F(NumberText, TrimColumns) {
  struct Case {
    const char* label;
    Matrix m;
    int w, d, trimmed;
  };
  const Case cases[] = {
      {"integers 1..4: four blanks each", matrixOf(2, 2, {1, 2, 3, 4}), 5, 0, 3},
      {"1/7 beside integers", matrixOf(2, 2, {1.0L / 7, 2, 3, 4}), 9, 4, 5},
      {"a text with exactly one blank", matrixOf(2, 2, {-3162.123456789L, 1, 1, 1}), 11, 4, 11},
      {"a text without blanks grows w", matrixOf(2, 2, {-1.0L / 7, 1, 1, 1}), 3, 4, 5},
      {"at most 100 blanks count", matrixOf(2, 2, {1, 1, 1, 1}), 150, 0, 52},
      {"beyond the size limit", matrixOf(2, 2, {1, 5e9L, 3, 4}), 9, 4, 9},
      {"NaN", matrixOf(2, 2, {1, kNaN, 3, 4}), 9, 4, 9},
      {"no cells", matrixOf(0, 0, {}), 5, 0, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(screen::trimColumns(c.m, c.w, c.d), c.trimmed) << c.label;
}

TEST_F(NumberText, SnapToInteger) {
  struct Case {
    Real x, snapped;
  };
  const Case cases[] = {
      {2.999999995L, 3},
      {-2.999999995L, -3},
      {2.99999L, 2.99999L},
      {1e-9L, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(screen::snapped(c.x), c.snapped) << c.x;
}

// The inline form (no trunc, which switches the x87
// rounding mode) and the form that reads the configuration take the same decisions, bit for
// bit, at 2^63, -0, NaN, the infinities, either side of the tolerance and any tolerance.
TEST_F(NumberText, SnapTakesTheDecisionsOfItsRule) {
  const Real two63 = std::ldexp(1.0L, 63);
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
                          kNaN,
                          -kNaN,
                          kInf,
                          -kInf,
                          4294967295.5L,
                          0.999999999999L,
                          -1e-300L};
  std::mt19937_64 gen(99);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> expo(-70, 70);
  for (const Real s : {1e-8L, 0.0L, 0.3L, 0.5L, 0.75L, 1.0L, 1.5L, -1.0L, kNaN, kInf}) {
    screen::Config c;
    c.snapTolerance = s;
    screen::setConfig(c);
    const auto check = [&](Real x) {
      const Real want = snapRule(x, s);
      ASSERT_EQ(bitsOf(screen::snapped(x, s)), bitsOf(want)) << x << " s=" << s;
      ASSERT_EQ(bitsOf(screen::snapped(x)), bitsOf(want)) << x << " s=" << s << " (configuration)";
    };
    for (Real x : special) check(x);
    for (int k = 0; k < 20000; ++k) {
      const Real x = Real(unit(gen)) * std::ldexp(1.0L, expo(gen));
      check(x);
      check(std::round(x) + Real(unit(gen)) * 3e-8L);
    }
  }
}

// The branch-free inline snap against its rule, bit for bit, for tolerances 1e-10..0.4999 (the
// ones a tolerance file gives in practice) on values made to sit where the decisions are taken:
// integers and halves of every magnitude up to beyond 2^63, offsets of about s on either side
// (and exactly s, and one unit of the last place either way), signed zeros, subnormals,
// infinities and NaN. `count` values per tolerance.
void snapAgreesWithRule(int tolerances, int count) {
  const Real two63 = std::ldexp(1.0L, 63);
  const Real fixed[] = {
      0.0L,     -0.0L,     kInf,         -kInf,     kNaN,         -kNaN,           two63,
      -two63,   two63 - 1, -(two63 - 1), two63 + 2, two63 - 0.5L, -(two63 - 0.5L), two63 * 2,
      1e-4950L, -1e-4950L, 0.5L,         -0.5L,     LDBL_MAX,     -LDBL_MIN};
  std::mt19937_64 gen(2027);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> magnitude(0, 66), kind(0, 7);
  std::uniform_int_distribution<std::uint64_t> word;
  long checked = 0;
  for (int t = 0; t < tolerances; ++t) {
    // Log-uniform over 1e-10..0.4999, with the two ends themselves first.
    const Real s = t == 0   ? 1e-10L
                   : t == 1 ? 0.4999L
                            : 1e-10L * std::pow(0.4999e10L, static_cast<Real>(unit(gen)));
    const auto check = [&](Real x) {
      ASSERT_EQ(bitsOf(screen::snapped(x, s)), bitsOf(snapRule(x, s))) << x << " s=" << s;
      ++checked;
    };
    for (Real x : fixed) check(x);
    for (int k = 0; k < count; ++k) {
      const Real base = std::ldexp(static_cast<Real>(word(gen) >> 1), magnitude(gen) - 63);
      Real x = std::trunc(base);
      switch (kind(gen)) {
        case 0:
          x += s;
          break;
        case 1:
          x -= s;
          break;
        case 2:
          x = std::nextafter(x + s, kInf);
          break;
        case 3:
          x = std::nextafter(x - s, -kInf);
          break;
        case 4:
          x += (2 * unit(gen) - 1) * 2 * s;
          break;
        case 5:
          x += 0.5L + (2 * unit(gen) - 1) * s;
          break;  // near a half
        case 6:
          x = base;
          break;  // any fraction
        default:
          x = std::ldexp(base, -magnitude(gen));
          break;  // small ones, below 1 too
      }
      check(word(gen) & 1 ? -x : x);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
  EXPECT_EQ(checked, static_cast<long>(tolerances) * (count + std::size(fixed)));
}

TEST(Snap, BranchFreeFormAgreesWithItsRule) {
  snapAgreesWithRule(64, 4000);
}

// The long run: 24 million values (about a second optimised, longer under the sanitizers).
TEST(Snap, DISABLED_BranchFreeFormAgreesWithItsRuleLongRun) {
  snapAgreesWithRule(1000, 24000);
}

// The digits of the number texts by integer arithmetic against printf's, digit for digit and
// exponent for exponent, on values where rounding is decided: integers up to 2^64 (19- and
// 20-digit ones end in ties), dyadic fractions with 19 significant digits, decimals and
// fractions as typed, values one unit of the last place either side of them, and random
// mantissas from 2^-62 to 2^64. `count` values of each kind.
void digitsAgreeWithPrintf(int count) {
  std::mt19937_64 gen(1931);
  std::uniform_int_distribution<std::uint64_t> word;
  std::uniform_int_distribution<int> expo(-62, 64), digits(1, 19), den(1, 200);
  long exact = 0;
  const auto check = [&](Real a) {
    char fast[18], printed[18];
    int fastExp = 0, printedExp = 0;
    if (!screen::internal::exactDigits(a, fast, fastExp)) return;
    ASSERT_TRUE(screen::internal::printedDigits(a, printed, printedExp)) << a;
    ASSERT_EQ(std::string(fast, 18), std::string(printed, 18)) << std::hexfloat << a;
    ASSERT_EQ(fastExp, printedExp) << std::hexfloat << a;
    ++exact;
  };
  Real p10 = 1;
  for (int e = 0; e <= 19; ++e, p10 *= 10)
    for (Real a : {p10, p10 - 1, p10 + 5, p10 - 0.5L, p10 / 2, 1 / p10}) check(a);
  for (Real a : {std::ldexp(1.0L, 64) - 1, std::ldexp(1.0L, 63) + 5, 0.5L, 1e-18L}) check(a);
  for (int k = 0; k < count && !testing::Test::HasFatalFailure(); ++k) {
    const Real random = std::ldexp(static_cast<Real>(word(gen)), expo(gen) - 64);
    std::uint64_t tail = word(gen) % 1000000000000000000ull;
    // An odd number over 2^j has exactly j decimals, the last a 5.
    const int j = digits(gen);
    const Real dyadic = std::ldexp(static_cast<Real>(tail | 1), -j);
    const Real typed = static_cast<Real>(static_cast<std::int64_t>(word(gen) % 2000001) - 1000000) /
                       (k % 2 == 0 ? 10 : den(gen));
    for (Real a : {random, dyadic, std::fabs(typed), static_cast<Real>(tail * 10 + 5)}) {
      check(a);
      check(std::nextafter(a, kInf));
      check(std::nextafter(a, 0.0L));
    }
  }
  EXPECT_GT(exact, 11L * count);  // nearly every value took the integer path
}

TEST(NumberDigits, IntegerArithmeticAgreesWithPrintf) {
  digitsAgreeWithPrintf(20000);
}

// The long run: 12 million values (half a minute under the sanitizers).
TEST(NumberDigits, DISABLED_IntegerArithmeticAgreesWithPrintfLongRun) {
  digitsAgreeWithPrintf(1000000);
}

}  // namespace
