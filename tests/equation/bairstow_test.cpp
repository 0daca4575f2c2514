// Bairstow's iteration on its own: one factor per call, the give-up paths, and convergence on
// well-separated polynomials whose roots are far from unit size.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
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

class Bairstow : public DefaultTolerances {};

TEST_F(Bairstow, RemovesOneQuadraticFactorPerCall) {
  Polynomial q = poly({-1, 1, 0, 1});  // x^3 + x - 1
  RootList list;
  bool solved = true;
  bairstowFactor(q, list, solved, 10);
  EXPECT_TRUE(solved);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.roots[0].label(), "Brstw");
  EXPECT_EQ(list.roots[1].label(), "Brstw");
  // u = sum of the pair, v = -(product): x^2 - u x - v with u ~ -0.6823, v ~ -1.4656.
  const Real u = list.roots[0].re + list.roots[1].re;
  const Real v = -(list.roots[0].re * list.roots[0].re + list.roots[0].im * list.roots[0].im);
  EXPECT_NEAR(static_cast<double>(u), -0.682327803828019327, 1e-15);
  EXPECT_NEAR(static_cast<double>(v), -1.465571231876768026, 1e-15);
  ASSERT_EQ(q.degree, 1);
  EXPECT_NEAR(static_cast<double>(-q.coef[0] / q.coef[1]), 0.682327803828019327, 1e-15);
}

// (x^2 + 2x + 10)^10: a tenfold complex pair that no start point settles on, not even at the
// rounding noise.
Polynomial tenfoldPair() {
  Polynomial p = poly({1});
  for (int i = 0; i < 10; ++i) p = testing::timesQuadratic(p, 2, 10);
  return p;
}

TEST_F(Bairstow, GivesUpAfterTheRestartLimitAndLeavesThePolynomial) {
  struct Case {
    const char* name;
    Tolerances t;
    Polynomial p;
  };
  Tolerances alwaysSingular;
  alwaysSingular.epsJacobian = 1e300L;
  Tolerances neverDivides;
  neverDivides.epsQuadFactor = -1;
  const Case cases[] = {
      {"no change small enough: 101 updates per start", Tolerances{}, tenfoldPair()},
      {"every Jacobian singular", alwaysSingular, poly({-1, 1, 0, 1})},
      {"every converged or noise-settled pair refused by the division", neverDivides,
       poly({-1, 1, 0, 1})}};
  for (const Case& c : cases) {
    setTolerances(c.t);
    for (std::uint8_t limit : {std::uint8_t{10}, std::uint8_t{80}}) {
      Polynomial q = c.p;
      RootList list;
      bool solved = true;
      bairstowFactor(q, list, solved, limit);
      EXPECT_FALSE(solved) << c.name;
      EXPECT_EQ(list.count, 0) << c.name;
      EXPECT_EQ(q.degree, c.p.degree) << c.name;
      for (int i = 0; i <= c.p.degree; ++i) EXPECT_EQ(q.coef[i], c.p.coef[i]) << c.name;
    }
  }
}

TEST_F(Bairstow, TakesTheFactorAtTheRoundingNoiseWhenNoStartPointSettles) {
  // With no change ever small enough for epsFine, every start point runs its 101 updates; the
  // factor whose step stopped decreasing at the rounding noise is then taken. Its roots are the
  // complex pair of x^3 + x - 1 to the last digits.
  const Real re = -0.341163901914009663684741869855L, im = 1.16154139999725193608791768725L;
  Tolerances t;
  t.epsFine = -1;
  setTolerances(t);
  for (std::uint8_t limit : {std::uint8_t{0}, std::uint8_t{10}, std::uint8_t{80}}) {
    Polynomial q = poly({-1, 1, 0, 1});
    RootList list;
    bool solved = true;
    bairstowFactor(q, list, solved, limit);
    ASSERT_TRUE(solved) << int{limit};
    ASSERT_EQ(list.count, 2);
    ASSERT_EQ(q.degree, 1);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(list.roots[i].label(), "Brstw");
      EXPECT_LE(std::hypot(list.roots[i].re - re, std::fabs(list.roots[i].im) - im), 1e-17L)
          << describe(list);
    }
  }
}

TEST_F(Bairstow, ConvergesOnWellSeparatedRootsFarFromUnitSize) {
  // Irrational roots, so that the exact searches leave everything to the iteration.
  struct Case {
    const char* name;
    Real scale;
  };
  const Case cases[] = {{"roots near 1", 1},
                        {"roots near 100", 100},
                        {"roots near 1e4", 1e4L},
                        {"roots near 1e6", 1e6L},
                        {"roots near 1e-2", 1e-2L}};
  for (const Case& c : cases) {
    const Real r1 = std::sqrt(2.0L) * c.scale, r2 = -std::sqrt(3.0L) * c.scale;
    const Real re = std::sqrt(5.0L) / 3 * c.scale, im = std::acos(-1.0L) / 2 * c.scale;
    Polynomial p = testing::timesLinear(poly({-r1, 1}), 1, -r2);
    p = testing::timesQuadratic(p, -2 * re, re * re + im * im);
    const RootList got = solvePolynomial(p, false);
    ASSERT_TRUE(got.solved) << c.name << " " << describe(got);
    ASSERT_EQ(got.count, 4) << c.name;
    int realFound = 0, complexFound = 0;
    for (int i = 0; i < got.count; ++i) {
      const Root& r = got.roots[i];
      const Real err1 = std::hypot(r.re - r1, r.im), err2 = std::hypot(r.re - r2, r.im);
      const Real errC = std::hypot(r.re - re, std::fabs(r.im) - im);
      const Real best = std::fmin(std::fmin(err1, err2), errC);
      EXPECT_LE(best / c.scale, 1e-15L) << c.name << " " << describe(got);
      (best == errC ? complexFound : realFound)++;
    }
    EXPECT_EQ(realFound, 2) << c.name;
    EXPECT_EQ(complexFound, 2) << c.name;
  }
}

TEST_F(Bairstow, SolvesWellSeparatedRealRootsFromHundredthsToMillions) {
  // Eleven real roots, two per decade with alternating signs: coefficients up to 1e33.
  const Real roots[] = {0.0123L, -0.0456L,  0.789L,   -3.21L,     65.4L,    -987.6L,
                        5432.1L, -12345.6L, 98765.4L, -234567.8L, 876543.2L};
  Polynomial p = poly({1});
  for (Real r : roots) p = testing::timesLinear(p, 1, -r);
  const RootList got = solvePolynomial(p, false);
  ASSERT_TRUE(got.solved) << describe(got);
  ASSERT_EQ(got.count, 11);
  for (Real r : roots) {
    Real best = INFINITY;
    for (int i = 0; i < got.count; ++i) {
      best = std::fmin(best, std::hypot(got.roots[i].re - r, got.roots[i].im));
    }
    EXPECT_LE(best / std::fmax(1.0L, std::fabs(r)), 1e-12L) << r << " " << describe(got);
  }
}

TEST_F(Bairstow, SolvesPolynomialsWithAClusterOfSmallRoots) {
  // A degree-20 polynomial with random roots of modulus 0.1 to 3, exactly as the benchmark
  // builds it. After the larger factors are removed, the factors left have roots near 0.1 to 0.3
  // and Jacobians far below 1e-10 without being singular.
  const Polynomial p =
      poly({-0xe.198c2cb7b7121b2p-28L, 0xa.db52f27e1f6b263p-22L,  -0xf.5db51f476003b89p-18L,
            0xd.757c13f6bcb7364p-14L,  -0x8.4235e82af73bf63p-10L, 0xe.f55654983a48c3ep-8L,
            -0x9.e633e6acd2c8f6bp-5L,  0x8.b19c43e802321cp-3L,    -0xc.bff4dd0af2c73a9p-3L,
            -0xc.a5e2d350f9591b1p-1L,  0xb.96cdf9bbd9fdcbp+2L,    -0x8.6766702314c73f1p+4L,
            0xd.32fd95c3a988578p+4L,   -0xb.fe19cfc0b4de002p+4L,  0x8.0c998c705567a85p+4L,
            -0x9.0ec94fd22bd8846p+3L,  0xa.ec831b78ee0ff34p+2L,   -0xc.52453e8b42cafbep-1L,
            0x8.ee7121ad773a8d9p+0L,   0x8.400fd323bd1c9cap-5L,   1});
  const RootList got = solvePolynomial(p, false);
  ASSERT_TRUE(got.solved) << describe(got);
  ASSERT_EQ(got.count, 20);
  for (int i = 0; i < got.count; ++i) {
    // Each root makes the polynomial vanish relative to the size of its terms.
    Real re = 0, im = 0, size = 0, zr = 1, zi = 0;
    for (int k = 0; k <= 20; ++k) {
      re += p.coef[k] * zr;
      im += p.coef[k] * zi;
      size += std::fabs(p.coef[k]) * std::hypot(zr, zi);
      const Real nr = zr * got.roots[i].re - zi * got.roots[i].im;
      zi = zr * got.roots[i].im + zi * got.roots[i].re;
      zr = nr;
    }
    EXPECT_LE(std::hypot(re, im) / size, 1e-12L) << describe(got);
  }
}

// Characteristic polynomial of the (-1, 2, -1) tridiagonal matrix of order n, in exact integers:
// p_k(x) = (x - 2) p_(k-1)(x) - p_(k-2)(x) with p_0 = 1 and p_1 = x - 2. The coefficients stay
// below 6e7 up to order 20, so they are exact as Reals.
Polynomial tridiagonal(int n) {
  std::array<std::int64_t, kCoefficients> older{}, old{};
  older[0] = 1;
  old[0] = -2;
  old[1] = 1;
  for (int k = 2; k <= n; ++k) {
    std::array<std::int64_t, kCoefficients> next{};
    for (int i = 0; i <= k; ++i) next[i] = (i > 0 ? old[i - 1] : 0) - 2 * old[i] - older[i];
    older = old;
    old = next;
  }
  Polynomial p;
  p.degree = static_cast<std::uint8_t>(n);
  for (int i = 0; i <= n; ++i) p.coef[i] = static_cast<Real>(old[i]);
  return p;
}

TEST_F(Bairstow, SolvesTheTridiagonalMatricesOfOrders5To20) {
  // Eigenvalues 2 - 2 cos(k pi / (n + 1)) = 4 sin^2(k pi / (2n + 2)), simple and at least 0.022
  // apart, but the polynomial loses digits near its small roots: each root must lie within 1000
  // times the rounding floor 2^-64 sum |c_i| |z|^i / |p'(z)| / max(1, |z|) at the true root z.
  const Real pi = std::acos(-1.0L);
  std::string table = "order  worst error  worst error / floor\n";
  for (int n = 5; n <= 20; ++n) {
    SCOPED_TRACE(n);
    const Polynomial p = tridiagonal(n);
    EXPECT_EQ(p.coef[n], 1);
    EXPECT_EQ(p.coef[0], (n % 2 ? -1 : 1) * (n + 1));  // det(-T) = (-1)^n (n + 1)
    const RootList got = solvePolynomial(p, false);
    ASSERT_TRUE(got.solved) << describe(got);
    ASSERT_EQ(got.count, n);
    std::vector<bool> used(n, false);
    Real worst = 0, worstRatio = 0;
    for (int k = 1; k <= n; ++k) {
      const Real s = std::sin(k * pi / (2 * n + 2));
      const Real z = 4 * s * s;
      Real size = 0, slope = 0, power = 1;
      for (int i = 0; i <= n; ++i) {
        size += std::fabs(p.coef[i]) * power;
        if (i < n) slope += (i + 1) * p.coef[i + 1] * power;
        power *= z;
      }
      const Real floor = 0x1p-64L * size / std::fabs(slope) / std::fmax(1.0L, z);
      int best = -1;
      Real bestError = INFINITY;
      for (int i = 0; i < n; ++i) {
        const Real e = std::hypot(got.roots[i].re - z, got.roots[i].im);
        if (!used[i] && e < bestError) bestError = e, best = i;
      }
      ASSERT_GE(best, 0);
      used[best] = true;
      const Real error = bestError / std::fmax(1.0L, z);
      EXPECT_LE(error, 1000 * floor) << "k = " << k << " " << describe(got);
      worst = std::fmax(worst, error);
      worstRatio = std::fmax(worstRatio, error / floor);
    }
    char line[80];
    std::snprintf(line, sizeof line, "%5d  %11.2Le  %19.1Lf\n", n, worst, worstRatio);
    table += line;
  }
  std::fputs(table.c_str(), stdout);
}

// The one-pass evaluation against the two recurrences written out over arrays, bit for bit, on
// random polynomials of every degree 3..30 (coefficients spread over 2^-40..2^40, some zero)
// at random points and at the restart start points (+-m, +-m).
TEST(BairstowRows, OnePassAgreesWithTheTwoRecurrences) {
  const auto reference = [](const Polynomial& q, Real u, Real v) {
    const int n = q.degree;
    std::array<Real, kCoefficients + 3> b{}, c{};  // b[j + 2] is b_j
    for (int j = 0; j <= n; ++j) b[j + 2] = q.coef[n - j] + u * b[j + 1] + v * b[j];
    for (int j = 0; j <= n - 1; ++j) c[j + 2] = b[j + 2] + u * c[j + 1] + v * c[j];
    return std::array<Real, 5>{b[n + 1], b[n + 2], c[n + 1], c[n], c[n - 1]};
  };
  std::mt19937_64 gen(31);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> degree(3, kMaxDegree), expo(-40, 40), start(1, 8);
  for (int k = 0; k < 30000; ++k) {
    Polynomial q;
    q.degree = static_cast<std::uint8_t>(degree(gen));
    for (int i = 0; i <= q.degree; ++i)
      q.coef[i] =
          k % 7 == 0 && i % 3 == 1 ? 0 : std::ldexp(static_cast<Real>(unit(gen)), expo(gen));
    const Real m = start(gen);
    const Real u = k % 2 == 0 ? static_cast<Real>(unit(gen)) * 4 : (k % 4 == 1 ? m : -m);
    const Real v = k % 2 == 0 ? static_cast<Real>(unit(gen)) * 4 : (k % 3 == 0 ? m : -m);
    const internal::BairstowRows r = internal::bairstowRows(q, u, v);
    const std::array<Real, 5> want = reference(q, u, v);
    const std::array<Real, 5> got{r.bn1, r.bn, r.cn1, r.cn2, r.cn3};
    for (int i = 0; i < 5; ++i)  // the 10 bytes of each value, not the padding
      ASSERT_EQ(std::memcmp(&got[i], &want[i], 10), 0)
          << "value " << i << " degree " << int{q.degree} << " u=" << u << " v=" << v;
  }
}

}  // namespace
}  // namespace equation
