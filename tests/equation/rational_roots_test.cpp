// Integer coefficients with their side effect on the working polynomial, the multiplier
// search against the plain scan it replaces, the integer helpers at the edges of 32 bits,
// the candidate lists, and single passes of the rational search.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "equation/internal.h"
#include "equation/solver.h"
#include "support.h"

namespace equation {
namespace {

using testing::DefaultTolerances;
using testing::describe;
using testing::poly;

class RationalRoots : public DefaultTolerances {};

TEST_F(RationalRoots, IntegerHelpers) {
  struct Case {
    std::int32_t a, b, gcd, lcm;
  };
  const Case cases[] = {
      {4, 6, 2, 12},
      {6, 4, 2, 12},
      {0, 7, 7, 7},                   // lcm(0, b) = b
      {999983, 999979, 1, 0},         // product beyond 32 bits
      {46340, 46341, 1, 2147441940},  // just fits
      {46341, 46342, 1, 0},           // just does not
      {65536, 32768, 32768, 65536},
      {INT_MAX, 1, 1, INT_MAX},
      {INT_MIN, -1, -1, 0},  // no INT_MIN % -1 trap
      {INT_MIN, INT_MIN, INT_MIN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gcd(c.a, c.b), c.gcd) << c.a << " " << c.b;
    EXPECT_EQ(lcm(c.a, c.b), c.lcm) << c.a << " " << c.b;
  }
  std::int32_t l = -1;
  const std::int32_t ok[] = {4, 1, 6, 10};
  EXPECT_TRUE(lcmOfList(ok, l));
  EXPECT_EQ(l, 60);
  const std::int32_t overflow[] = {999983, 1, 999979};
  EXPECT_FALSE(lcmOfList(overflow, l));
}

TEST_F(RationalRoots, IntegerCoefficientsAndTheirSideEffect) {
  struct Case {
    const char* name;
    Polynomial p;
    bool ok;
    std::vector<std::int32_t> c;  // expected list and coefficients of q afterwards
  };
  const Case cases[] = {
      {"integral already: q unchanged", poly({3, -2.0000004L, 1}), true, {3, -2, 1}},
      {"x^2 - 0.25 becomes 4x^2 - 1", poly({-0.25L, 0, 1}), true, {-1, 0, 4}},
      {"x + 0.3333334 snaps to 3x + 1", poly({0.3333334L, 1}), true, {1, 3}},
      {"2500.7 takes the multiplier 10", poly({2500.7L, 1}), true, {25007, 10}},
      {"-2147483000.3: already 2 times it is beyond 32 bits", poly({-2147483000.3L, 1}), false, {}},
      {"a value beyond 32 bits", poly({1, 3e9L}), false, {}},
      {"multipliers 999983 and 999979: common multiple beyond 32 bits",
       poly({1.0L / 999983, 1.0L / 999979, 1}),
       false,
       {}},
      {"sqrt(2) snaps to 665857/470832",
       poly({1.41421356237309504880L, 1}),
       true,
       {665857, 470832}},
      {"NaN", poly({1, std::nanl(""), 1}), false, {}},
      {"infinite", poly({1, 0.5L, HUGE_VALL}), false, {}},
      {"a leading coefficient that would round to 0", poly({0.5L, 1, 4e-7L}), false, {}},
      {"an integral list whose leading entry is 0", poly({2, 1, 3e-7L}), false, {}},
  };
  for (const Case& c : cases) {
    Polynomial q = c.p;
    IntCoefficients list{};
    EXPECT_EQ(integerCoefficients(q, list), c.ok) << c.name;
    if (c.ok) {
      for (std::size_t i = 0; i < c.c.size(); ++i) EXPECT_EQ(list[i], c.c[i]) << c.name << i;
    }
    const bool changed = c.ok && q.coef[0] != c.p.coef[0];
    for (int i = 0; i <= q.degree; ++i) {
      if (changed) {
        EXPECT_EQ(q.coef[i], c.c[i]) << c.name << i;
      } else {
        const bool same =
            q.coef[i] == c.p.coef[i] || (std::isnan(q.coef[i]) && std::isnan(c.p.coef[i]));
        EXPECT_TRUE(same) << c.name << " must stay unchanged, index " << i;
      }
    }
  }
}

// The reference: m = 1, 2, ..., 1000000 in turn, stopping when m x leaves 32 bits or, after
// testing m, when m times the largest coefficient does. m x is rounded to the nearest integer
// (ties to even) by pushing its fraction out of the significand; builtins keep the scan fast
// in unoptimised builds.
bool scanMultiplier(Real x, Real largest, Real eps, std::int32_t& m) {
  if (x == 0) {
    m = 1;
    return true;
  }
  if (!std::isfinite(x)) return false;
  for (std::int32_t k = 1; k <= 1000000; ++k) {
    const Real y = static_cast<Real>(k) * x;
    if (__builtin_fabsl(y) > 2147483647.0L) return false;
    const Real rounded = (y + 0x1.8p63L) - 0x1.8p63L;
    if (__builtin_fabsl(y - rounded) < eps) {
      m = k;
      return true;
    }
    if (static_cast<Real>(k) * largest > 2147483647.0L) return false;
  }
  return false;
}

struct MultiplierCase {
  Real x, largest;
};

// Compares the search with the scan on one value for one tolerance; returns false on a
// difference, after reporting it.
bool sameMultiplier(const MultiplierCase& c, Real eps) {
  std::int32_t fast = -1;
  std::int32_t slow = -1;
  const bool fastOk = internal::firstMultiplier(c.x, c.largest, eps, fast);
  const bool slowOk = scanMultiplier(c.x, c.largest, eps, slow);
  if (fastOk == slowOk && (!fastOk || fast == slow)) return true;
  ADD_FAILURE() << std::hexfloat << "x " << c.x << " largest " << c.largest << " eps " << eps
                << std::defaultfloat << ": search " << fastOk << " " << fast << ", scan " << slowOk
                << " " << slow;
  return false;
}

// Values of every kind the search meets. `topMax` bounds the multipliers the scan may try
// (through `largest`) for most of them, which keeps the reference scan affordable; one value
// in 256 is left unbounded and so scanned up to a million.
class MultiplierSamples {
 public:
  MultiplierSamples(std::uint64_t seed, Real topMax) : rng_(seed), topMax_(topMax) {}

  MultiplierCase next(Real eps) {
    const int kind = pick(0, 9);
    Real x = 0;
    switch (kind) {
      case 0:
      case 1:  // a real of any magnitude 1e-6..2e9
        x = logUniform(1e-6L, 2e9L);
        break;
      case 2:
      case 3: {  // a rational p/q, as exact as a Real gets
        const Real q = std::floor(logUniform(1, 1e6L));
        x = std::floor(logUniform(1, 2e9L) * q / logUniform(1, q + 1)) / q;
        if (kind == 3) x = std::nextafter(x, pick(0, 1) ? 0.0L : 4e9L);  // a step off it
        break;
      }
      case 4:
      case 5: {  // p/q with q x about eps (or a small multiple of it) away from p
        const Real q = std::floor(logUniform(1, 1e6L));
        const Real p = std::floor(logUniform(1, 1e5L));
        static constexpr Real kShift[] = {1,         1 - 1e-9L, 1 + 1e-9L, 1 - 1e-5L,
                                          1 + 1e-5L, 0.5L,      2,         0.999L};
        x = (p + kShift[pick(0, 7)] * eps * (pick(0, 1) ? 1 : -1)) / q;
        break;
      }
      case 6: {  // an integer plus a fraction at the tolerance, or a few steps from it
        const Real n = std::floor(logUniform(1, 2e9L)) * pick(0, 1);
        x = n + eps;
        for (int s = pick(-3, 3); s != 0; s += (s > 0 ? -1 : 1)) {
          x = std::nextafter(x, s > 0 ? 4e9L : -4e9L);
        }
        break;
      }
      case 7: {  // just below the 32-bit limit, or the limit divided by a small integer
        const Real d = pick(1, 40);
        x = (2147483647.0L - std::floor(logUniform(1, 1e3L)) * pick(0, 1)) / d;
        if (pick(0, 1)) x += static_cast<Real>(pick(-4, 4)) * 0x1p-32L;
        break;
      }
      case 8: {  // a few exact values of every sort
        static const Real kFixed[] = {0,
                                      1,
                                      0.5L,
                                      0.25L,
                                      1.0L / 3,
                                      2147483647.0L,
                                      2147483648.0L,
                                      1073741823.5L,
                                      1e-300L,
                                      std::numeric_limits<Real>::denorm_min(),
                                      std::numeric_limits<Real>::min(),
                                      4e9L,
                                      std::numeric_limits<Real>::max(),
                                      HUGE_VALL,
                                      std::nanl("")};
        x = kFixed[pick(0, static_cast<int>(std::size(kFixed)) - 1)];
        break;
      }
      default:  // a real below 1
        x = logUniform(1e-9L, 1);
        break;
    }
    if (pick(0, 1)) x = -x;
    Real largest = std::fabs(x);
    if (pick(0, 255) != 0) {
      largest = std::fmax(largest, 2147483647.0L / logUniform(1, topMax_));
    }
    if (pick(0, 63) == 0) largest = pick(0, 1) ? HUGE_VALL : std::nanl("");
    return {x, largest};
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  Real logUniform(Real lo, Real hi) {
    const Real t = std::uniform_real_distribution<double>(0, 1)(rng_);
    return lo * std::pow(hi / lo, t);
  }

  std::mt19937_64 rng_;
  Real topMax_;
};

constexpr Real kEpsilons[] = {1e-6L, 1e-3L, 1e-9L, 0.4L};

TEST(MultiplierSearch, MatchesThePlainScanOnValuesOfEveryKind) {
  // Fixed cases first: the tolerance as the distance itself, the 32-bit limit, odd
  // tolerances (zero, negative, NaN, above 1/2, below the rounding of m x).
  const MultiplierCase fixed[] = {
      {0.3333334L, 1},
      {2500.7L, 2500.7L},
      {-2147483000.3L, 2147483000.3L},
      {1.0L / 999983, 1},
      {1.41421356237309504880L, 1.41421356237309504880L},
      {1 + 1e-6L, 1 + 1e-6L},
      {(1 + 1e-6L) / 3, 1},
      {(2 - 1e-6L) / 7, 1},
      {1073741823.5L, 1073741823.5L},
      {715827882.5L, 715827882.5L},
      {0.5L, 0.5L},
      {1e-7L, 1},
      {5e-7L, 2e3L},
  };
  for (const MultiplierCase& c : fixed) {
    for (Real eps : kEpsilons) sameMultiplier(c, eps);
  }
  // The same values with odd tolerances, multipliers up to about 20000.
  const Real oddEpsilons[] = {0, -1, std::nanl(""), 0.5L, 0.75L, 1e-12L, 1e-15L, HUGE_VALL};
  for (const MultiplierCase& c : fixed) {
    const MultiplierCase bounded{c.x, std::fmax(c.largest, 2147483647.0L / 20000)};
    for (Real eps : oddEpsilons) sameMultiplier(bounded, eps);
  }

  // 20000 values, a quarter for each of the four tolerances.
  MultiplierSamples samples(20240611, 2e4L);
  int differences = 0;
  for (int i = 0; i < 5000 && differences < 10; ++i) {
    for (Real eps : kEpsilons) differences += !sameMultiplier(samples.next(eps), eps);
  }
  EXPECT_EQ(differences, 0);
}

// 400000 comparisons, about a minute in a Release build: run it with
// --gtest_also_run_disabled_tests.
TEST(MultiplierSearch, DISABLED_MatchesThePlainScanOnALargeSample) {
  MultiplierSamples samples(77, 1e6L);
  int differences = 0;
  for (int i = 0; i < 100000 && differences < 10; ++i) {
    for (Real eps : kEpsilons) differences += !sameMultiplier(samples.next(eps), eps);
  }
  EXPECT_EQ(differences, 0);
}

TEST_F(RationalRoots, CandidateLists) {
  struct Case {
    std::int32_t a;
    std::uint16_t limit;
    std::vector<std::int32_t> list;
  };
  const Case cases[] = {
      {1, 1000, {1}},
      {6, 1000, {6, 1, 2, 3}},
      {4044, 1000, {4044, 1, 2, 3, 4, 6, 12, 337, 674}},  // 1011 above the limit
      {4044, 10000, {4044, 1, 2, 3, 4, 6, 12, 337, 674, 1011, 1348, 2022}},
      {0, 1000, {0}},
      {73, 1000, {73, 1}},
  };
  for (const Case& c : cases) {
    CandidateList out{};
    const int n = divisorList(c.a, c.limit, out);
    EXPECT_EQ(std::vector<std::int32_t>(out.begin(), out.begin() + n), c.list) << c.a;
  }
  // Highly composite values stay within the capacity, largest limit included.
  CandidateList out{};
  EXPECT_LE(divisorList(2095133040, 10000, out), kCandidateCapacity);
  EXPECT_LE(divisorList(INT_MAX, 10000, out), kCandidateCapacity);
}

TEST_F(RationalRoots, OnePassFindsTheRationalRootsAndSwitchesOffWhenItFindsNone) {
  struct Case {
    const char* name;
    Polynomial p;
    std::vector<Real> roots;
    bool stillOn;
    int degreeAfter;
  };
  const Case cases[] = {
      {"6x^2 - 5x + 1", poly({1, -5, 6}), {0.5L, 1.0L / 3}, true, 0},
      {"zero roots first: x^2 (2x - 3)", poly({0, 0, -3, 2}), {0, 0, 1.5L}, true, 0},
      {"(3x - 2)^2: one copy per pass", poly({4, -12, 9}), {2.0L / 3}, true, 1},
      {"2(x - 2)^2: the second copy from the pair 4/2", poly({8, -8, 2}), {2, 2}, true, 0},
      {"(x^2 + 4)(x - 1011): 1011 above the divisor limit",
       poly({-4044, 4, -1011, 1}),
       {},
       false,
       3},
      {"not integral", poly({1, 3e9L}), {}, false, 1},
  };
  for (const Case& c : cases) {
    Polynomial q = c.p;
    RootList list;
    bool on = true;
    rationalRoots(q, list, on, 1000);
    ASSERT_EQ(list.count, c.roots.size()) << c.name << describe(list);
    for (std::size_t i = 0; i < c.roots.size(); ++i) {
      EXPECT_NEAR(static_cast<double>(list.roots[i].re), static_cast<double>(c.roots[i]), 1e-15)
          << c.name;
      EXPECT_EQ(list.roots[i].label(), "Racnl");
    }
    EXPECT_EQ(on, c.stillOn) << c.name;
    EXPECT_EQ(q.degree, c.degreeAfter) << c.name;
  }
}

TEST_F(RationalRoots, ValuesAtOneBeyond32BitsSwitchTheSearchOff) {
  // Every coefficient fits, their sum does not.
  Polynomial q = poly({2000000000, 2000000000, 2000000000, 1});
  RootList list;
  bool on = true;
  rationalRoots(q, list, on, 1000);
  EXPECT_FALSE(on);
  EXPECT_EQ(list.count, 0);
}

}  // namespace
}  // namespace equation
