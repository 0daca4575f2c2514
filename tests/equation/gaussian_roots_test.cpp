// Single passes of the Gaussian-integer search: which factors its filters let through, the
// mirror pairs, and the cases that switch it off.
#include <gtest/gtest.h>

#include <vector>

#include "equation/internal.h"
#include "equation/solver.h"
#include "support.h"

namespace equation {
namespace {

using testing::DefaultTolerances;
using testing::describe;
using testing::poly;

// An expected root, re + im i.
struct Pair {
  Real re, im;
};

class GaussianRoots : public DefaultTolerances {};

TEST_F(GaussianRoots, OnePassRemovesTheFactorsItsFiltersLetThrough) {
  struct Case {
    const char* name;
    Polynomial p;
    std::vector<Pair> roots;
    // Expected state of the search flag after the pass: it stays on when a factor came off and
    // goes off when none did.
    bool stillOn;
    int degreeAfter;
  };
  // Coefficients are listed from the constant term up: {18, 0, 11, 0, 1} is x^4 + 11x^2 + 18, and
  // removing x^2 + 9 leaves degree 2. Roots are compared by position, so their order matters, with
  // the positive imaginary part first in each pair. In the last row each coefficient fits in 32
  // bits, but the value at 1 is 3 * 2e9 + 1 = 6000000001, which does not.
  const Case cases[] = {
      {"x^4 + 4: both pairs from a = b = 1",
       poly({4, 0, 0, 0, 1}),
       {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}},
       true,
       0},
      {"(x^2 + 9)(x^2 + 2): k = 3 only", poly({18, 0, 11, 0, 1}), {{0, 3}, {0, -3}}, true, 2},
      {"(x^2 + 4)(x - 1011): degree 1 ends the pass",
       poly({-4044, 4, -1011, 1}),
       {{0, 2}, {0, -2}},
       true,
       1},
      {"(x^2 - 6x + 10)(x^2 + x + 1): 3 +- i as the mirror of 1 +- 3i",
       poly({10, 4, 5, -5, 1}),
       {{3, 1}, {3, -1}},
       true,
       2},
      {"(x^2 + 1)^2: one copy per pass", poly({1, 0, 2, 0, 1}), {{0, 1}, {0, -1}}, true, 2},
      {"x^4 + x^2 + 1: nothing", poly({1, 0, 1, 0, 1}), {}, false, 4},
      {"a coefficient beyond 32 bits", poly({1, 0, 3e9L, 1}), {}, false, 3},
      {"value at 1 beyond 32 bits", poly({2e9L, 2e9L, 2e9L, 1}), {}, false, 3},
  };
  for (const Case& c : cases) {
    // The pass divides factors out of its argument, so it works on a copy.
    Polynomial q = c.p;
    RootList list;
    bool on = true;
    gaussianRoots(q, list, on, 50);
    // Stops here on a wrong count, before the loop reads roots that were not found.
    ASSERT_EQ(list.count, c.roots.size()) << c.name << describe(list);
    for (std::size_t i = 0; i < c.roots.size(); ++i) {
      EXPECT_NEAR(static_cast<double>(list.roots[i].re), static_cast<double>(c.roots[i].re), 1e-15)
          << c.name;
      EXPECT_NEAR(static_cast<double>(list.roots[i].im), static_cast<double>(c.roots[i].im), 1e-15)
          << c.name;
      EXPECT_EQ(list.roots[i].label(), "Gauss") << c.name;
    }
    EXPECT_EQ(on, c.stillOn) << c.name;
    EXPECT_EQ(q.degree, c.degreeAfter) << c.name;
  }
}

TEST_F(GaussianRoots, TheLimitBoundsTheParts) {
  // (x^2 + 60^2)(x^2 + x + 1): k = 60 is beyond the normal limit of 50, within 200.
  const Polynomial p = testing::timesQuadratic(poly({1, 1, 1}), 0, 3600);
  // Each call gets its own polynomial, list and flag, so that only the limit differs between them.
  Polynomial normal = p;
  Polynomial extended = p;
  RootList a, b;
  bool onA = true, onB = true;
  gaussianRoots(normal, a, onA, 50);
  gaussianRoots(extended, b, onB, 200);
  EXPECT_EQ(a.count, 0);
  EXPECT_FALSE(onA);
  ASSERT_EQ(b.count, 2);
  EXPECT_EQ(b.roots[0].im, 60);
}

TEST_F(GaussianRoots, DriverKeepsPassingWhileFactorsComeOff) {
  // (x^2 + 1)^2 (x^2 + 2x + 5): the second copy of x^2 + 1 needs a second pass.
  const Polynomial p = testing::timesQuadratic(poly({1, 0, 2, 0, 1}), 2, 5);
  // The roots are listed in the order of removal: index 0 belongs to the first x^2 + 1, and the
  // real part 0 at index 4 can only belong to its second copy, since x^2 + 2x + 5 has the roots -1
  // +- 2i. That last pair carries the label "SegGr" instead of "Gauss".
  const RootList r = solvePolynomial(p, false);
  ASSERT_TRUE(r.solved) << describe(r);
  ASSERT_EQ(r.count, 6);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.roots[i].label(), "Gauss") << describe(r);
  EXPECT_EQ(r.roots[4].label(), "SegGr");
  EXPECT_EQ(r.roots[0].im, 1);
  EXPECT_EQ(r.roots[4].re, 0);
}

}  // namespace
}  // namespace equation
