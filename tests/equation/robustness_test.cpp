// Whatever the coefficients and tolerances, the solver returns a well-formed list: never more
// entries than the degree, every entry labelled, and solved only with finite roots for all of
// it. Run under AddressSanitizer and UndefinedBehaviorSanitizer.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "equation/internal.h"
#include "equation/solver.h"
#include "support.h"

namespace equation {
namespace {

using testing::DefaultTolerances;
using testing::describe;
using testing::poly;

const Real kNaN = std::nanl("");
const Real kInf = HUGE_VALL;

// Compares with 0 exactly, so a leading 1e-300 or NaN still counts towards the degree. {-2, 1, 0,
// 0} goes from 3 down to 1; a constant and the zero polynomial both give 0.
int effectiveDegree(const Polynomial& p) {
  int n = p.degree;
  while (n > 0 && p.coef[n] == 0) --n;
  return n;
}

// Holds for any input, so it never asks whether a polynomial should be solved, only that the list
// agrees with the solved flag.
void expectWellFormed(const Polynomial& p, const RootList& r, const std::string& name) {
  static const std::set<std::string> labels = {"Intei", "Racnl", "Gauss", "Subst",
                                               "Brstw", "SegGr", "PriGr"};
  // Guards the indexing in the loop below. A fatal failure leaves only this function, so the
  // caller still goes on to its next solve.
  ASSERT_LE(r.count, kMaxRoots) << name;
  // Must come before effectiveDegree, which starts reading at coef[degree], index 255 in one of
  // the tests. Such a polynomial has to be refused with an empty list.
  if (p.degree > kMaxDegree) {
    EXPECT_FALSE(r.solved) << name;
    EXPECT_EQ(r.count, 0) << name;
    return;
  }
  // An unsolved result may still hold the roots found before the solver gave up, so only the upper
  // bound applies here.
  EXPECT_LE(r.count, effectiveDegree(p)) << name << " " << describe(r);
  for (int i = 0; i < r.count; ++i) {
    EXPECT_EQ(labels.count(std::string(r.roots[i].label())), 1u) << name << " entry " << i;
    if (r.solved) {
      EXPECT_TRUE(std::isfinite(r.roots[i].re) && std::isfinite(r.roots[i].im)) << name;
    }
  }
  // Together with the bound above, solved means exactly one entry per root, repeated roots
  // included. For {5, 0, 0} that is an empty list.
  if (r.solved) {
    EXPECT_EQ(r.count, effectiveDegree(p)) << name << " " << describe(r);
  }
}

void solveBoth(const Polynomial& p, const std::string& name) {
  for (bool extended : {false, true}) {
    const RootList r = solvePolynomial(p, extended);
    expectWellFormed(p, r, name + (extended ? " (extended)" : ""));
  }
}

class Robustness : public DefaultTolerances {};

TEST_F(Robustness, ValuesThatAreNotNumbersOrOutOfScale) {
  struct Case {
    const char* name;
    Polynomial p;
  };
  const Case cases[] = {
      {"NaN constant", poly({kNaN, 1, 1})},
      {"NaN leading", poly({1, 1, kNaN})},
      {"all NaN, degree 6", poly({kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN})},
      {"+inf inside", poly({1, kInf, 0, 1})},
      {"-inf and +inf", poly({-kInf, 2, kInf, 0, 1})},
      {"inf leading", poly({1, 0, 0, 0, kInf})},
      {"huge 1e4000", poly({1e4000L, -3e4000L, 1e4000L, 2e4000L})},
      {"largest finite values", poly({LDBL_MAX, -LDBL_MAX, LDBL_MAX, 1})},
      {"huge and tiny mixed", poly({1e-4000L, 1e4000L, 0, 1e-4000L, 1})},
      {"tiny 1e-4000", poly({1e-4000L, -3e-4000L, 1e-4000L, 2e-4000L})},
      {"denormals", poly({LDBL_TRUE_MIN, LDBL_TRUE_MIN, 0, LDBL_TRUE_MIN})},
      {"tiny leading", poly({1, 2, 3, 1e-300L})},
      {"32-bit edges", poly({-2147483648.0L, 2147483647.0L, -2147483647.0L, 1})},
      {"INT_MIN constant", poly({-2147483648.0L, 1})},
      {"just beyond 32 bits", poly({2147483648.0L, 0, 0, 2147483648.0L})},
      {"fractions at the edge of 32 bits", poly({2147483646.5L, 0.5L, 1})},
      {"64-bit integers", poly({9.2e18L, -1.8e19L, 3, 1})},
  };
  for (const Case& c : cases) solveBoth(c.p, c.name);
}

// The fixed seed makes a failing polynomial reproducible with the same standard library.
TEST_F(Robustness, DegreesAtAndBeyondTheCapacity) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> coefficient(-1000, 1000);
  std::uniform_int_distribution<int> small(-9, 9);
  for (int trial = 0; trial < 4; ++trial) {
    Polynomial reals, integers;
    reals.degree = integers.degree = kMaxDegree;
    for (int i = 0; i <= kMaxDegree; ++i) {
      reals.coef[i] = coefficient(rng);
      integers.coef[i] = small(rng);
    }
    // The random digit may be 0, which would lower the effective degree; 1 keeps it at 30.
    integers.coef[kMaxDegree] = 1;
    solveBoth(reals, "degree 30, random reals");
    solveBoth(integers, "degree 30, random integers");
  }
  // (x - 1)^30 and x^30 - 1, x^30 + 1.
  Polynomial multiple = poly({1});
  // The coefficients are signed binomials, at most C(30, 15) = 155117520 in size, so they are
  // exact and fit in 32 bits, although the root is repeated 30 times.
  for (int i = 0; i < 30; ++i) multiple = testing::timesLinear(multiple, 1, -1);
  solveBoth(multiple, "(x - 1)^30");
  Polynomial power;
  power.degree = 30;
  power.coef[30] = 1;
  power.coef[0] = -1;
  solveBoth(power, "x^30 - 1");
  power.coef[0] = 1;
  solveBoth(power, "x^30 + 1");

  Polynomial over;
  over.degree = 31;
  over.coef[31] = 1;
  over.coef[0] = -1;
  solveBoth(over, "degree 31 exceeds the root list");
  // The largest degree a std::uint8_t holds, the type the builders cast to. Only the degree
  // changes; the refusal must not depend on what the coefficients hold.
  over.degree = 255;
  solveBoth(over, "degree 255");
}

// Constants split in two: 5 = 0 has no solution, so an empty list is a complete answer, while
// every x solves 0 = 0, so no finite list can be.
TEST_F(Robustness, ZeroLeadingCoefficientsAreDropped) {
  struct Case {
    const char* name;
    Polynomial p;
    bool solved;
    std::vector<Real> roots;
  };
  const Case cases[] = {
      {"0x^3 + 0x^2 + x - 2", poly({-2, 1, 0, 0}), true, {2}},
      {"0x^2 + 2x + 1: a rational root", poly({1, 2, 0}), true, {-0.5L}},
      {"a non-zero constant has no roots", poly({5, 0, 0}), true, {}},
      {"the zero polynomial", poly({0, 0, 0, 0}), false, {}},
      {"degree 0", poly({3}), true, {}},
  };
  for (const Case& c : cases) {
    const RootList r = solvePolynomial(c.p, false);
    EXPECT_EQ(r.solved, c.solved) << c.name;
    ASSERT_EQ(r.count, c.roots.size()) << c.name << " " << describe(r);
    // Exact comparison works because 2 and -0.5 are representable in binary.
    for (std::size_t i = 0; i < c.roots.size(); ++i) EXPECT_EQ(r.roots[i].re, c.roots[i]);
  }
}

TEST_F(Robustness, ExtremeTolerancesFromTheFile) {
  // The tolerance file is used as read, without range checks.
  struct Case {
    const char* name;
    Tolerances t;
  };
  std::vector<Case> cases;
  // Each case starts from a default Tolerances and changes one field, chosen by member pointer, so
  // a failure points to a single tolerance.
  auto with = [&](const char* name, Real Tolerances::*field, Real value) {
    Tolerances t;
    t.*field = value;
    cases.push_back({name, t});
  };
  with("epsRoot huge: every candidate is a root", &Tolerances::epsRoot, 1e300L);
  // Every ordered comparison with NaN is false, so a test written as "below the limit" never
  // passes and one written as "above the limit" never rejects.
  with("epsRoot NaN", &Tolerances::epsRoot, kNaN);
  with("epsRoot negative", &Tolerances::epsRoot, -1);
  with("epsInteger 0.5: everything integral", &Tolerances::epsInteger, 0.5L);
  with("epsInteger 2", &Tolerances::epsInteger, 2);
  with("epsInteger NaN", &Tolerances::epsInteger, kNaN);
  with("epsInteger 0", &Tolerances::epsInteger, 0);
  with("epsFine huge: every coefficient zero for powerPattern", &Tolerances::epsFine, 1e300L);
  with("epsFine NaN", &Tolerances::epsFine, kNaN);
  with("epsQuadFactor huge: every factor accepted", &Tolerances::epsQuadFactor, 1e300L);
  with("epsQuadFactor NaN", &Tolerances::epsQuadFactor, kNaN);
  with("epsJacobian NaN", &Tolerances::epsJacobian, kNaN);
  with("epsJacobian inf", &Tolerances::epsJacobian, kInf);
  with("epsDiscriminant inf", &Tolerances::epsDiscriminant, kInf);

  // The roots cover integers (2 and 3), fractions (1/2 and 1/3), complex pairs (x^4 + 4 has +-1 +-
  // i) and irrational values, so an odd tolerance meets different kinds of input.
  const Polynomial polys[] = {
      poly({6, -5, 1}),
      poly({4, 0, 0, 0, 1}),
      poly({-1, 1, 0, 1}),
      poly({1, -5, 6}),
      poly({-4044, 4, -1011, 1}),
      poly({1, 0, 1, 0, 1}),
      poly({0.3L, -1.7L, 2.9L, 0.1L, -3.3L, 1}),
  };
  for (const Case& c : cases) {
    // Stays in force for all the polynomials of the case, under both normal and extended limits.
    setTolerances(c.t);
    for (const Polynomial& p : polys) solveBoth(p, c.name);
  }
}

TEST_F(Robustness, AConstantBeyond32BitsIsNotFiltered) {
  // x (x - 1)(x - 3)(x - 3000000001): all integers with P(1) = 0, so the filter is on; after 0
  // and 1 the constant is 9000000003, beyond 32 bits, and 3 must still be tested.
  Polynomial p = poly({1});
  // The coefficients stay near 1.2e10 at most, so the product is exact and the expected roots are
  // its true roots.
  for (Real r : {0.0L, 1.0L, 3.0L, 3000000001.0L}) p = testing::timesLinear(p, 1, -r);
  const RootList r = solvePolynomial(p, false);
  ASSERT_TRUE(r.solved) << describe(r);
  ASSERT_EQ(r.count, 4);
  // Order matters as well as value: the small integers come out in turn, leaving x - 3000000001,
  // whose root is beyond 32 bits and must carry a different label.
  const Real expected[] = {0, 1, 3, 3000000001.0L};
  const char* labels[] = {"Intei", "Intei", "Intei", "PriGr"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r.roots[i].re, expected[i]) << describe(r);
    EXPECT_EQ(r.roots[i].label(), labels[i]) << describe(r);
  }
}

}  // namespace
}  // namespace equation
