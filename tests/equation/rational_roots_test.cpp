// Integer coefficients with their side effect on the working polynomial, the integer helpers
// at the edges of 32 bits, the candidate lists, and single passes of the rational search.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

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
