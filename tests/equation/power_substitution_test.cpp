// Recognising polynomials in x^k, the polar form, and the k-th roots in their angle order.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "equation/internal.h"
#include "equation/solver.h"
#include "support.h"

namespace equation {
namespace {

using testing::DefaultTolerances;
using testing::poly;

constexpr Real kPi = std::numbers::pi_v<long double>;

class PowerSubstitution : public DefaultTolerances {};

// A gap of r zero coefficients puts r + 1 between two exponents, and k is the gcd of those
// distances. With a constant term present this equals the gcd of the exponents: x^6 + x^2 + 1 has
// exponents 2 and 6, so k = 2.
TEST_F(PowerSubstitution, PowerPattern) {
  struct Case {
    const char* name;
    Polynomial p;
    bool ok;
    int k;
  };
  const Case cases[] = {
      {"x^4 + 1: one run of 3", poly({1, 0, 0, 0, 1}), true, 4},
      {"x^3 - 2", poly({-2, 0, 0, 1}), true, 3},
      {"x^4 + x^2 + 1: runs 1, 1", poly({1, 0, 1, 0, 1}), true, 2},
      {"x^6 + 3: one run of 5", poly({3, 0, 0, 0, 0, 0, 1}), true, 6},
      {"x^6 + x^2 + 1: runs 1, 3 give gcd(2, 4)", poly({1, 0, 1, 0, 0, 0, 1}), true, 2},
      {"x^6 + x^3 + 1", poly({1, 0, 0, 1, 0, 0, 1}), true, 3},
      {"x^3 + x - 1: odd index non-zero", poly({-1, 1, 0, 1}), false, 0},
      {"x^6 + x^4 + x^3 + 1: runs 2, 1 give k = 1", poly({1, 0, 0, 1, 1, 0, 1}), false, 0},
      {"no zero at all", poly({1, 1, 1}), false, 0},
      {"1e-17 counts as zero", poly({1, 1e-17L, 0, 0, 1}), true, 4},
      {"1e-15 does not", poly({1, 1e-15L, 0, 0, 1}), false, 0},
      {"x^2 + 5", poly({5, 0, 1}), true, 2},
  };
  for (const Case& c : cases) {
    const PowerPattern got = powerPattern(c.p);
    EXPECT_EQ(got.ok, c.ok) << c.name;
    // k is compared only on success, so the 0 in the failing rows is a filler and not an expected
    // result.
    if (c.ok) {
      EXPECT_EQ(got.k, c.k) << c.name;
    }
  }
}

// The angle is expected in [0, 2 pi), unlike the (-pi, pi] of atan2: (1, -1) must give 7 pi/4, not
// -pi/4. The origin has no direction of its own and must give angle 0.
TEST_F(PowerSubstitution, PolarForm) {
  struct Case {
    Real a, b, modulus, angle;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {0, 2, 2, kPi / 2},
      {0, -2, 2, 3 * kPi / 2},
      {3, 0, 3, 0},
      {-3, 0, 3, kPi},
      {1, 1, std::sqrt(2.0L), kPi / 4},
      {1, -1, std::sqrt(2.0L), 7 * kPi / 4},
      {-1, 1, std::sqrt(2.0L), 3 * kPi / 4},
      {-1, -1, std::sqrt(2.0L), 5 * kPi / 4},
  };
  for (const Case& c : cases) {
    const Polar p = polarForm(c.a, c.b);
    // Doubles near 7 pi/4 are about 8.9e-16 apart, so 1e-15 allows one rounding step at the
    // largest angles.
    EXPECT_NEAR(static_cast<double>(p.modulus), static_cast<double>(c.modulus), 1e-15)
        << c.a << " " << c.b;
    EXPECT_NEAR(static_cast<double>(p.angle), static_cast<double>(c.angle), 1e-15)
        << c.a << " " << c.b;
  }
}

TEST_F(PowerSubstitution, KthRootsStartAfterThePrincipalOneAndEndWithIt) {
  RootList list;
  kthRoots(0, 8, 3, list);  // 8i = 8 e^{i pi/2}: angles 5pi/6, 3pi/2, 13pi/6
  ASSERT_EQ(list.count, 3);
  // The third angle, 13 pi/6, is written as pi/6, which has the same sine and cosine. The
  // comparison goes by index, so a correct set of roots in another order fails.
  const Real angles[] = {5 * kPi / 6, 3 * kPi / 2, kPi / 6};
  for (int j = 0; j < 3; ++j) {
    EXPECT_NEAR(static_cast<double>(list.roots[j].re), static_cast<double>(2 * std::cos(angles[j])),
                1e-15);
    EXPECT_NEAR(static_cast<double>(list.roots[j].im), static_cast<double>(2 * std::sin(angles[j])),
                1e-15);
    EXPECT_EQ(list.roots[j].label(), "Subst");
  }
  RootList zero;
  kthRoots(0, 0, 2, zero);  // modulus 0: ln 0 = -inf gives the root 0 twice
  ASSERT_EQ(zero.count, 2);
  EXPECT_EQ(zero.roots[0].re, 0);
  EXPECT_EQ(zero.roots[1].im, 0);
}

// The exponents 2 and 6 allow k = 2, and neither polynomial has a rational root to take out first:
// y^3 + y - 1 is 1 at y = 1 and -3 at y = -1. A magnitude is never below a negative tolerance, so
// the reduced solve has to fail, and that failure must reach the outer result.
TEST_F(PowerSubstitution, AnUnsolvedReducedPolynomialLeavesTheSolveUnsolved) {
  Tolerances t;
  t.epsFine = -1;        // the reduced cubic's Bairstow never settles
  t.epsQuadFactor = -1;  // nor divides at the rounding noise
  setTolerances(t);
  // x^6 + x^2 - 1 in y = x^2 is y^3 + y - 1.
  const RootList r = solvePolynomial(poly({-1, 0, 1, 0, 0, 0, 1}), false);
  EXPECT_FALSE(r.solved);
}

}  // namespace
}  // namespace equation
