// The driver on the worked polynomials of every search step: roots, their order, their labels
// and the solved flag; then the three primitives it shares with the searches.
#include "equation/solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "equation/internal.h"
#include "support.h"
#include "test_support.h"

namespace equation {
namespace {

using testing::DefaultTolerances;
using testing::describe;
using testing::poly;

using DriverCase = testing::RootCase;

// Written with the L suffix so the digits beyond double survive. The expected roots are built from
// these as modulus times direction: x^3 = 2 has modulus kCbrt2 and directions at 120, 240 and 360
// degrees, so its complex pair is -kCbrt2 / 2 with imaginary parts of plus and minus kCbrt2 *
// kHalfRoot3.
constexpr Real kHalfRoot2 = 0.70710678118654752440L;
constexpr Real kHalfRoot3 = 0.86602540378443864676L;
constexpr Real kCbrt2 = 1.25992104989487316477L;
constexpr Real kSixthRoot3 = 1.20093695517600272667L;

// Compares entry by entry at the same index, so a correct set of roots in another order fails.
void expectRoots(const DriverCase& c, const RootList& got) {
  SCOPED_TRACE(c.name);
  EXPECT_TRUE(got.solved) << describe(got);
  // The count must match before the loop indexes got.roots. A fatal failure here returns from this
  // helper alone, so the caller still goes on to its remaining cases.
  ASSERT_EQ(got.count, c.roots.size()) << describe(got);
  for (std::size_t i = 0; i < c.roots.size(); ++i) {
    const Root& r = got.roots[i];
    // EXPECT_NEAR works in double, hence the casts; the bound is absolute, whatever the size of
    // the root.
    EXPECT_NEAR(static_cast<double>(r.re), static_cast<double>(c.roots[i].re), 1e-12)
        << "entry " << i << " " << describe(got);
    EXPECT_NEAR(static_cast<double>(r.im), static_cast<double>(c.roots[i].im), 1e-12)
        << "entry " << i << " " << describe(got);
    EXPECT_EQ(r.label(), c.roots[i].label) << "entry " << i << " " << describe(got);
  }
}

// Tolerances are global state. The inherited set-up and tear-down restore the defaults, so a test
// that changes them can't affect the next one.
class Driver : public DefaultTolerances {};

TEST_F(Driver, WorkedPolynomialsGiveTheirRootsInOrderWithTheirLabels) {
  // poly takes coefficients from the constant term up: {6, -5, 1} is x^2 - 5x + 6. The expected
  // roots stand in the order the search steps find them, not sorted by value, so x^3 + x - 1 lists
  // its complex pair before its real root.
  const DriverCase cases[] = {
      // Integer candidates, the closing formulas.
      {"x^2 - 5x + 6", poly({6, -5, 1}), false, {{2, 0, "Intei"}, {3, 0, "Intei"}}},
      {"x^3: root 0 twice per call, then once more",
       poly({0, 0, 0, 1}),
       false,
       {{0, 0, "Intei"}, {0, 0, "Intei"}, {0, 0, "Intei"}}},
      {"(x - 2)^3",
       poly({-8, 12, -6, 1}),
       false,
       {{2, 0, "Intei"}, {2, 0, "Intei"}, {2, 0, "Intei"}}},
      {"x^2 + 1", poly({1, 0, 1}), false, {{0, 1, "SegGr"}, {0, -1, "SegGr"}}},
      {"2x - 3", poly({-3, 2}), false, {{1.5L, 0, "Racnl"}}},
      {"x^2 - 0.5x - 0.5: no filter, 1 at i = 1",
       poly({-0.5L, -0.5L, 1}),
       false,
       {{1, 0, "Intei"}, {-0.5L, 0, "Racnl"}}},
      {"(x - 73)(x + 2), normal limits",
       poly({-146, -71, 1}),
       false,
       {{-2, 0, "Intei"}, {73, 0, "Racnl"}}},
      {"(x - 73)(x + 2), extended limits",
       poly({-146, -71, 1}),
       true,
       {{-2, 0, "Intei"}, {73, 0, "Intei"}}},
      // Rational search.
      {"6x^2 - 5x + 1", poly({1, -5, 6}), false, {{0.5L, 0, "Racnl"}, {1.0L / 3, 0, "Racnl"}}},
      {"x^2 - 0.25", poly({-0.25L, 0, 1}), false, {{0.5L, 0, "Racnl"}, {-0.5L, 0, "Racnl"}}},
      {"x^2 + 0.3333334x snaps to -1/3",
       poly({0, 0.3333334L, 1}),
       false,
       {{0, 0, "Intei"}, {-1.0L / 3, 0, "Racnl"}}},
      // Gaussian search.
      {"(x^2 + 4)(x - 1011): 1011 beyond the divisor limit",
       poly({-4044, 4, -1011, 1}),
       false,
       {{0, 2, "Gauss"}, {0, -2, "Gauss"}, {1011, 0, "PriGr"}}},
      {"x^4 + 4",
       poly({4, 0, 0, 0, 1}),
       false,
       {{1, 1, "Gauss"}, {1, -1, "Gauss"}, {-1, 1, "Gauss"}, {-1, -1, "Gauss"}}},
      {"(x^2 + 9)(x^2 + 2)",
       poly({18, 0, 11, 0, 1}),
       false,
       {{0, 3, "Gauss"},
        {0, -3, "Gauss"},
        {0, std::sqrt(2.0L), "SegGr"},
        {0, -std::sqrt(2.0L), "SegGr"}}},
      // Bairstow.
      {"x^3 + x - 1",
       poly({-1, 1, 0, 1}),
       false,
       {{-0.341163901914009663685L, 1.16154139999725193609L, "Brstw"},
        {-0.341163901914009663685L, -1.16154139999725193609L, "Brstw"},
        {0.682327803828019327369L, 0, "PriGr"}}},
      {"x^3 + x^2 + x + 3: singular Jacobian at (0, 0)",
       poly({3, 1, 1, 1}),
       false,
       {{0.287371536943510797851L, 1.34999639800365703407L, "Brstw"},
        {0.287371536943510797851L, -1.34999639800365703407L, "Brstw"},
        {-1.57474307388702159570L, 0, "PriGr"}}},
      // Power substitution.
      {"x^4 + 1",
       poly({1, 0, 0, 0, 1}),
       false,
       {{-kHalfRoot2, kHalfRoot2, "Subst"},
        {-kHalfRoot2, -kHalfRoot2, "Subst"},
        {kHalfRoot2, -kHalfRoot2, "Subst"},
        {kHalfRoot2, kHalfRoot2, "Subst"}}},
      {"x^3 - 2",
       poly({-2, 0, 0, 1}),
       false,
       {{-kCbrt2 / 2, kCbrt2 * kHalfRoot3, "Subst"},
        {-kCbrt2 / 2, -kCbrt2 * kHalfRoot3, "Subst"},
        {kCbrt2, 0, "Subst"}}},
      {"x^4 + x^2 + 1: y^2 + y + 1 by formula",
       poly({1, 0, 1, 0, 1}),
       false,
       {{-0.5L, -kHalfRoot3, "Subst"},
        {0.5L, kHalfRoot3, "Subst"},
        {0.5L, -kHalfRoot3, "Subst"},
        {-0.5L, kHalfRoot3, "Subst"}}},
      {"x^6 + 3",
       poly({3, 0, 0, 0, 0, 0, 1}),
       false,
       {{0, kSixthRoot3, "Subst"},
        {-kSixthRoot3 * kHalfRoot3, kSixthRoot3 / 2, "Subst"},
        {-kSixthRoot3 * kHalfRoot3, -kSixthRoot3 / 2, "Subst"},
        {0, -kSixthRoot3, "Subst"},
        {kSixthRoot3 * kHalfRoot3, -kSixthRoot3 / 2, "Subst"},
        {kSixthRoot3 * kHalfRoot3, kSixthRoot3 / 2, "Subst"}}},
  };
  for (const DriverCase& c : cases) expectRoots(c, solvePolynomial(c.p, c.extended));
}

// The primitives tested below divide found factors out of the polynomial they are given, so the
// driver must not let that reach its argument. x^4 + 4 is split completely, which would leave a
// changed degree if it did.
TEST_F(Driver, LeavesTheCallersPolynomialAlone) {
  const Polynomial p = poly({4, 0, 0, 0, 1});
  Polynomial copy = p;
  solvePolynomial(copy, false);
  EXPECT_EQ(copy.degree, p.degree);
  for (int i = 0; i <= p.degree; ++i) EXPECT_EQ(copy.coef[i], p.coef[i]);
}

// The roots of x^3 = 2 come at 120, 240 and 360 degrees, so index 2 is the real cube root. Code
// that reads these roots can't use im == 0 as the test for a real one.
TEST_F(Driver, ARealRootOfTheSubstitutionKeepsARoundingSizedImaginaryPart) {
  const RootList r = solvePolynomial(poly({-2, 0, 0, 1}), false);
  ASSERT_EQ(r.count, 3);
  EXPECT_NE(r.roots[2].im, 0);
  // Far below the double epsilon of about 2.2e-16, so the angle arithmetic has to keep long double
  // precision.
  EXPECT_LT(std::fabs(r.roots[2].im), 1e-18L);
}

TEST_F(Driver, GivesUpWhenBairstowNeverSettles) {
  Tolerances t;
  t.epsFine = -1;        // no change is ever small enough
  t.epsQuadFactor = -1;  // and no factor at the rounding noise divides
  setTolerances(t);
  // The same cubic is solved in the table above with the default tolerances; here even the
  // extended limits must end in a normal return with an empty list.
  const RootList r = solvePolynomial(poly({-1, 1, 0, 1}), true);
  EXPECT_FALSE(r.solved);
  EXPECT_EQ(r.count, 0);
}

TEST(Tolerances, StartUpReadsSixRecordsOrKeepsTheDefaults) {
  testing_support::ScratchDir dir;
  // Values unlike the defaults go in first, so the checks after startup() show that it wrote the
  // defaults and did not merely leave the tolerances as they were.
  setTolerances(Tolerances{1, 2, 3, 4, 5, 6});
  startup();  // no EQUATION.ERR: the defaults
  EXPECT_EQ(tolerances().epsDiscriminant, 1e-10L);
  EXPECT_EQ(tolerances().epsInteger, 1e-6L);
  EXPECT_EQ(tolerances().epsFine, 1e-16L);

  std::vector<std::uint8_t> bytes;
  // Seven records for six tolerances: the trailing 7.0 must neither shift the others nor cause the
  // file to be rejected. The six used values all differ, so two swapped fields would show.
  for (Real x : {1e-9L, 2e-9L, 3e-9L, 4e-5L, 5e-17L, 6e-9L, 7.0L}) {
    std::array<std::uint8_t, base::kRealBytes> rec{};
    base::realToBytes(x, rec);
    bytes.insert(bytes.end(), rec.begin(), rec.end());
  }
  testing_support::ScratchDir::writeBytes("EQUATION.ERR", bytes);
  startup();
  const Tolerances& t = tolerances();
  // Exact comparison: the byte form has to give back the same Real. These checks also fix the
  // order of the records in the file.
  EXPECT_EQ(t.epsDiscriminant, 1e-9L);
  EXPECT_EQ(t.epsQuadFactor, 2e-9L);
  EXPECT_EQ(t.epsRoot, 3e-9L);
  EXPECT_EQ(t.epsInteger, 4e-5L);
  EXPECT_EQ(t.epsFine, 5e-17L);
  EXPECT_EQ(t.epsJacobian, 6e-9L);
  // This test has no fixture, so it must restore the defaults itself or later tests would run with
  // the values from the file.
  setTolerances(Tolerances{});
}

// The worked cases lean on these numbers: 73 lies between the two intLimit values, so its label
// changes with the extended flag, and 1011 lies just past the normal divisorLimit.
TEST(Limits, NormalAndExtended) {
  const Limits n = limits(false);
  const Limits e = limits(true);
  EXPECT_EQ(n.intLimit, 50);
  EXPECT_EQ(n.divisorLimit, 1000);
  EXPECT_EQ(n.gaussLimit, 50);
  EXPECT_EQ(n.restartLimit, 10);
  EXPECT_EQ(e.intLimit, 100);
  EXPECT_EQ(e.divisorLimit, 10000);
  EXPECT_EQ(e.gaussLimit, 200);
  EXPECT_EQ(e.restartLimit, 80);
}

// --- Primitives.

class Primitives : public DefaultTolerances {};

// Arguments a and b stand for x^2 + ax + b. For a = 2, b = 5 the discriminant is 4 - 20 = -16,
// giving -1 with imaginary parts 2 and -2. Without the near-zero rule, a discriminant of -4e-12
// would split the double root 1 into a pair with imaginary parts of about 1e-6.
TEST_F(Primitives, QuadraticFormula) {
  struct Case {
    Real a, b;
    Real re0, im0, re1, im1;
  };
  const Case cases[] = {
      {-5, 6, 3, 0, 2, 0},           // real pair, + root first
      {0, 1, 0, 1, 0, -1},           // complex pair, +im first
      {-2, 1 + 1e-12L, 1, 0, 1, 0},  // discriminant -4e-12 counts as 0
      {-2, 1 - 1e-12L, 1, 0, 1, 0},  // +4e-12 counts as 0 as well
      {2, 5, -1, 2, -1, -2},
  };
  for (const Case& c : cases) {
    // A fresh list for each case, because roots are appended to what the list already holds.
    RootList list;
    quadraticRoots(c.a, c.b, list);
    ASSERT_EQ(list.count, 2);
    EXPECT_NEAR(static_cast<double>(list.roots[0].re), static_cast<double>(c.re0), 1e-15) << c.a;
    // Stricter than the tolerance on the next line: a real root must have an imaginary part of
    // exactly zero, not just a tiny one.
    EXPECT_EQ(list.roots[0].im == 0, c.im0 == 0) << c.a;
    EXPECT_NEAR(static_cast<double>(list.roots[0].im), static_cast<double>(c.im0), 1e-15) << c.a;
    EXPECT_NEAR(static_cast<double>(list.roots[1].re), static_cast<double>(c.re1), 1e-15) << c.a;
    EXPECT_NEAR(static_cast<double>(list.roots[1].im), static_cast<double>(c.im1), 1e-15) << c.a;
  }
}

// Coefficients whose discriminant a^2 - 4b overflows although they are finite: the roots
// that lie in range are still found, the smaller one of a real pair without cancellation.
TEST_F(Primitives, QuadraticFormulaBeyondTheRangeOfTheDiscriminant) {
  struct Case {
    const char* what;
    Real a, b;
    Real re0, im0, re1, im1;
  };
  const Case cases[] = {
      {"x^2 + 1e4932 = 0", 0, 1e4932L, 0, 1e2466L, 0, -1e2466L},
      {"x^2 - 1e4932 = 0", 0, -1e4932L, 1e2466L, 0, -1e2466L, 0},
      {"x^2 - 1e3000 x + 1 = 0", -1e3000L, 1, 1e3000L, 0, 1e-3000L, 0},
      {"x^2 + 1e3000 x - 1e3000 = 0", 1e3000L, -1e3000L, 1, 0, -1e3000L, 0},
      {"x^2 + 2e2466 x + 1e4932: the double root -1e2466", 2e2466L, 1e4932L, -1e2466L, 0, -1e2466L,
       0},
      {"x^2 + 1e2466 x + 1e4932: a complex pair", 1e2466L, 1e4932L, -5e2465L,
       8.660254037844386e2465L, -5e2465L, -8.660254037844386e2465L},
  };
  const auto near = [](Real got, Real want) {
    return want == 0 ? got == 0 : std::fabs(got - want) <= 1e-15L * std::fabs(want);
  };
  for (const Case& c : cases) {
    RootList list;
    quadraticRoots(c.a, c.b, list);
    ASSERT_EQ(list.count, 2) << c.what;
    EXPECT_TRUE(near(list.roots[0].re, c.re0)) << c.what << ": " << list.roots[0].re;
    EXPECT_TRUE(near(list.roots[0].im, c.im0)) << c.what << ": " << list.roots[0].im;
    EXPECT_TRUE(near(list.roots[1].re, c.re1)) << c.what << ": " << list.roots[1].re;
    EXPECT_TRUE(near(list.roots[1].im, c.im1)) << c.what << ": " << list.roots[1].im;
  }
  // Through the driver: the eigenvalues of [[0, -1e4932], [1, 0]] are found.
  const RootList r = solvePolynomial(poly({1e4932L, 0, 1}), false);
  EXPECT_TRUE(r.solved);
  ASSERT_EQ(r.count, 2);
  EXPECT_TRUE(near(r.roots[0].im, 1e2466L)) << r.roots[0].im;
}

TEST_F(Primitives, TestRootPairRemovesEachAcceptedRoot) {
  // (x - 2)(x + 2)(x - 1): both 2 and -2 go in one call, 1 stays.
  Polynomial q = poly({4, -4, -1, 1});
  RootList list;
  // Tries 2/1 and then -2/1, the second on the quotient left by the first. The cubic x^3 - x^2 -
  // 4x + 4 becomes x - 1.
  testRootPair(q, 2, 1, list, "Intei");
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.roots[0].re, 2);
  EXPECT_EQ(list.roots[1].re, -2);
  EXPECT_EQ(list.roots[1].label(), "Intei");
  ASSERT_EQ(q.degree, 1);
  EXPECT_EQ(q.coef[1], 1);
  EXPECT_EQ(q.coef[0], -1);

  // a = 0 tests the root 0 twice; a zero denominator and a constant are left alone.
  Polynomial z = poly({0, 0, 3});
  // 3x^2 is divided by x twice, leaving the constant 3. The list is reused, so its count goes from
  // 2 to 4.
  testRootPair(z, 0, 1, list, "Intei");
  EXPECT_EQ(z.degree, 0);
  ASSERT_EQ(list.count, 4);
  // Negating 0 for the second candidate could give -0, which compares equal to 0, so the sign bit
  // is checked directly.
  EXPECT_FALSE(std::signbit(list.roots[3].re));  // +0, never -0
  testRootPair(z, 0, 1, list, "Intei");
  // 1 is a root of q = x - 1, yet with denominator 0 nothing is tried and q keeps its degree.
  testRootPair(q, 1, 0, list, "Racnl");
  EXPECT_EQ(list.count, 4);
  EXPECT_EQ(z.degree, 0);
  EXPECT_EQ(q.degree, 1);
}

TEST_F(Primitives, DivideByQuadraticAcceptsOnlyAFactor) {
  // x^4 + 4 = (x^2 - 2x + 2)(x^2 + 2x + 2).
  Polynomial q = poly({4, 0, 0, 0, 1});
  RootList list;
  // Modulo x^2 + 4, x^4 is 16, so the remainder is 20. A refusal must leave polynomial and list
  // untouched, which lets a caller try further candidates on the same q.
  EXPECT_FALSE(divideByQuadratic(q, 0, 4, list));
  EXPECT_EQ(q.degree, 4);
  EXPECT_EQ(list.count, 0);
  // Success replaces q by the quotient x^2 + 2x + 2 and appends the roots of the divisor x^2 - 2x
  // + 2, the one with positive imaginary part first.
  EXPECT_TRUE(divideByQuadratic(q, -2, 2, list));
  ASSERT_EQ(q.degree, 2);
  EXPECT_EQ(q.coef[0], 2);
  EXPECT_EQ(q.coef[1], 2);
  EXPECT_EQ(q.coef[2], 1);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.roots[0].re, 1);
  EXPECT_EQ(list.roots[0].im, 1);
  EXPECT_EQ(list.roots[1].im, -1);
  // Degree 2 divided by its own monic form leaves the constant leading coefficient.
  Polynomial two = poly({6, 2, 2});
  // 2x^2 + 2x + 6 = 2(x^2 + x + 3), so the quotient is the constant 2.
  EXPECT_TRUE(divideByQuadratic(two, 1, 3, list));
  EXPECT_EQ(two.degree, 0);
  EXPECT_EQ(two.coef[0], 2);
  Polynomial one = poly({1, 1});
  // A polynomial of degree 1 can't hold a quadratic factor and is refused.
  EXPECT_FALSE(divideByQuadratic(one, 1, 1, list));
}

TEST_F(Primitives, ScaledRemainderTestFollowsTheSizeOfTheTerms) {
  // (x^2 - 3000x + 2250000.25)(x^3 + 1000): coefficients up to 2.25e9; a factor off by 1e-11
  // in b0 leaves a remainder of about 1e-8, beyond 1e-10 but small against the terms.
  Polynomial p = testing::timesQuadratic(poly({1000, 0, 0, 1}), -3000, 2250000.25L);
  // Each attempt gets its own copy, since an accepted division would shrink the polynomial for the
  // next one.
  Polynomial a = p;
  Polynomial s = p;
  RootList list;
  // The same candidate is refused by the default test and accepted by the scaled one on the next
  // line, so the choice of test decides which near-factors a search can take.
  EXPECT_FALSE(divideByQuadratic(a, -3000, 2250000.25L + 1e-11L, list));
  EXPECT_TRUE(divideByQuadratic(s, -3000, 2250000.25L + 1e-11L, list, RemainderTest::scaled));
  // Far from a factor the scaled test refuses as well.
  Polynomial f = p;
  // Here the constant term is off by 0.75 instead of 1e-11.
  EXPECT_FALSE(divideByQuadratic(f, -3000, 2250001, list, RemainderTest::scaled));
}

// solvePolynomialWithRetry and RetrySearch against the two calls they stand for (normal limits,
// then extended ones when unsolved), bit for bit, on polynomials that often defeat the normal
// limits: real and complex roots of multiplicity 2..5 that are not integers, clusters, spread
// roots, products with coefficients beyond 32 bits, and the (-1, 2, -1) tridiagonal
// polynomials. `count` polynomials; most of them need the retry.
void retryAgreesWithTwoCalls(int count) {
  const auto sameBits = [](Real a, Real b) { return std::memcmp(&a, &b, 10) == 0; };
  std::mt19937_64 rng(4242);
  const auto uniform = [&rng](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };
  int retried = 0;
  for (int c = 0; c < count; ++c) {
    Polynomial p = poly({1});
    const int degree = uniform(6, 20);
    const int kind = c % 5;
    if (kind == 4) {  // tridiagonal (-1, 2, -1) of order 6..20
      Polynomial older = poly({1}), old = poly({-2, 1});
      for (int k = 2; k <= degree; ++k) {
        Polynomial next = testing::timesLinear(old, 1, -2);
        for (int i = 0; i <= older.degree; ++i) next.coef[i] -= older.coef[i];
        older = old;
        old = next;
      }
      p = old;
    }
    while (kind != 4 && p.degree < degree) {
      const int left = degree - p.degree;
      const Real r = uniform(-40, 40) / 7.0L + 0.25L;
      if (kind == 0) {  // a real root repeated
        for (int t = std::min(uniform(2, 5), left); t > 0; --t) p = testing::timesLinear(p, 1, -r);
      } else if (kind == 1 && left >= 2) {  // a complex pair repeated
        const Real b = uniform(1, 9) / 3.0L;
        for (int t = std::min(uniform(2, 5), left / 2); t > 0; --t)
          p = testing::timesQuadratic(p, -2 * r, r * r + b * b);
      } else if (kind == 2) {  // a cluster around r
        p = testing::timesLinear(p, 1, -(r + uniform(0, 9) * 1e-5L));
      } else {  // spread reals, large coefficients
        p = testing::timesLinear(p, 1, -std::ldexp(r, uniform(-8, 12)));
      }
    }
    RootList twoCalls = solvePolynomial(p, false);
    if (!twoCalls.solved) {
      ++retried;
      twoCalls = solvePolynomial(p, true);
    }
    // The one call, and RetrySearch's two steps (its normal list, then the extended one).
    const auto expectSame = [&](const RootList& got, const RootList& want, const char* what) {
      ASSERT_EQ(got.count, want.count) << what << ", polynomial " << c;
      ASSERT_EQ(got.solved, want.solved) << what << ", polynomial " << c;
      for (int i = 0; i < got.count; ++i) {
        const Root &x = got.roots[i], &y = want.roots[i];
        ASSERT_TRUE(sameBits(x.re, y.re) && sameBits(x.im, y.im) && x.method == y.method)
            << what << ", polynomial " << c << " root " << i;
      }
    };
    const RetrySearch search(p);
    expectSame(search.normal(), solvePolynomial(p, false), "normal step");
    expectSame(search.normal().solved ? search.normal() : search.extended(), twoCalls, "two steps");
    expectSame(solvePolynomialWithRetry(p), twoCalls, "retry");
  }
  EXPECT_GT(retried, count / 4);  // the retry was needed often enough to be tested
}

TEST_F(Driver, RetryGoesOnFromTheNormalRunWithTheSameRoots) {
  retryAgreesWithTwoCalls(60);
}

TEST_F(Driver, DISABLED_RetryGoesOnFromTheNormalRunWithTheSameRootsLongRun) {
  retryAgreesWithTwoCalls(3000);
}

}  // namespace
}  // namespace equation
