// The double-double certification of a factor's roots against Arb's isolation at 512 bits:
// every root it writes is the nearest Real of the exact root in each part, in the order of the
// approximations, within its errorBound; and where the approximations do not pin the roots
// down (two for one root, a real start for a pair, a cluster closer than double-double tells
// apart) it writes nothing rather than a wrong root.
#include <acb.h>
#include <arb_fmpz_poly.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "equation/solver.h"
#include "exact/internal.h"

namespace {

using exact::Root;
using exact::internal::Arb;
using exact::internal::Arf;
using exact::internal::Fmpz;
using exact::internal::FmpzPoly;
using exact::internal::RootScale;

constexpr long kPrec = 512;

struct Reference {
  std::vector<acb_struct> roots;  // all d roots, as balls of kPrec bits
  explicit Reference(const fmpz_poly_t g) : roots(static_cast<std::size_t>(fmpz_poly_degree(g))) {
    for (acb_struct& z : roots) acb_init(&z);
    arb_fmpz_poly_complex_roots(roots.data(), g, 0, kPrec);
  }
  ~Reference() {
    for (acb_struct& z : roots) acb_clear(&z);
  }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;
};

// The eigenvalue 2^shift y / den of a root y, as a ball.
void eigenvalue(const acb_struct& y, const RootScale& s, acb_t out) {
  acb_div_fmpz(out, &y, s.den, kPrec);
  acb_mul_2exp_si(out, out, s.shift);
}

// Starts as the analysis passes the finder's: eigenvalues, good to about 50 bits (the
// reference rounded to 50 bits), real ones with im exactly 0, pairs as both members.
equation::RootList startsNear(const fmpz_poly_t g, const RootScale& s) {
  const long d = fmpz_poly_degree(g);
  Reference ref(g);
  equation::RootList l;
  l.count = static_cast<std::uint8_t>(d);
  l.solved = true;
  for (long k = 0; k < d; ++k) {
    Arb part;
    acb_t lambda;
    acb_init(lambda);
    eigenvalue(ref.roots[static_cast<std::size_t>(k)], s, lambda);
    // Good to 50 bits, as the finder's are.
    const auto rough = [](const arf_t x) {
      int e = 0;
      const Real m = std::frexp(exact::internal::nearestReal(x), &e);
      return std::ldexp(std::round(std::ldexp(m, 50)), e - 50);
    };
    const Real re = rough(arb_midref(acb_realref(lambda)));
    const Real im = arb_is_zero(acb_imagref(lambda)) ? 0 : rough(arb_midref(acb_imagref(lambda)));
    l.roots[static_cast<std::size_t>(k)].re = re;
    l.roots[static_cast<std::size_t>(k)].im = im;
    acb_clear(lambda);
  }
  return l;
}

// Every written root against the reference: nearest Real in each part, the exact root within
// errorBound of it, in the approximations' order (upper members of the pairs).
void expectCertified(const fmpz_poly_t g, const RootScale& s, const equation::RootList& starts,
                     const std::array<Root, exact::kMaxRoots>& roots, int count,
                     const std::string& what) {
  Reference ref(g);
  int written = 0;
  for (int k = 0; k < starts.count; ++k) {
    const equation::Root& a = starts.roots[static_cast<std::size_t>(k)];
    if (a.im < 0) continue;
    ASSERT_LT(written, count) << what;
    const Root& r = roots[static_cast<std::size_t>(written++)];
    // The exact root nearest to the start.
    acb_t lambda, best;
    acb_init(lambda);
    acb_init(best);
    Arf bestDist;
    arf_pos_inf(bestDist.v);
    for (const acb_struct& y : ref.roots) {
      eigenvalue(y, s, lambda);
      Arf dist, t;
      exact::internal::realToArf(a.re, t.v);
      arf_sub(dist.v, arb_midref(acb_realref(lambda)), t.v, 64, ARF_RND_NEAR);
      arf_abs(dist.v, dist.v);
      exact::internal::realToArf(a.im, t.v);
      arf_sub(t.v, arb_midref(acb_imagref(lambda)), t.v, 64, ARF_RND_NEAR);
      arf_abs(t.v, t.v);
      arf_add(dist.v, dist.v, t.v, 64, ARF_RND_UP);
      if (arf_cmp(dist.v, bestDist.v) < 0) {
        arf_set(bestDist.v, dist.v);
        acb_set(best, lambda);
      }
    }
    const bool real = arb_is_zero(acb_imagref(best));
    EXPECT_EQ(r.real(), real) << what << " root " << written;
    EXPECT_EQ(r.re, exact::internal::nearestReal(arb_midref(acb_realref(best)))) << what;
    if (!real) {
      EXPECT_EQ(r.im, exact::internal::nearestReal(arb_midref(acb_imagref(best)))) << what;
    }
    // |exact - (re + im i)| <= errorBound, each part's distance summed.
    Arb err, part;
    arb_set_d(part.v, 0);
    Arf rounded;
    exact::internal::realToArf(r.re, rounded.v);
    arb_sub_arf(part.v, acb_realref(best), rounded.v, kPrec);
    arb_abs(err.v, part.v);
    exact::internal::realToArf(r.im, rounded.v);
    arb_sub_arf(part.v, acb_imagref(best), rounded.v, kPrec);
    arb_abs(part.v, part.v);
    arb_add(err.v, err.v, part.v, kPrec);
    Arb bound;
    Arf b;
    exact::internal::realToArf(r.errorBound, b.v);
    arb_set_arf(bound.v, b.v);
    EXPECT_TRUE(arb_le(err.v, bound.v)) << what << " root " << written;
    // And not much looser: the rounding's own distance and 2^-85 of the root.
    Arf distance;
    arb_get_abs_ubound_arf(distance.v, err.v, 64);
    const Real size = std::hypot(r.re, r.im);
    EXPECT_LE(r.errorBound, 2 * exact::internal::upperReal(distance.v) + 0x1p-85L * size)
        << what << " root " << written;
    acb_clear(lambda);
    acb_clear(best);
  }
  EXPECT_EQ(written, count) << what;
}

void setCoefficients(fmpz_poly_t g, const std::vector<const char*>& c) {
  fmpz_poly_zero(g);
  Fmpz x;
  for (std::size_t k = 0; k < c.size(); ++k) {
    fmpz_set_str(x.v, c[k], 10);
    fmpz_poly_set_coeff_fmpz(g, static_cast<long>(k), x.v);
  }
}

TEST(NewtonRoots, CertifiesWellSeparatedRootsAsTheReferenceRoundsThem) {
  // Coefficients from the constant term up.
  const struct {
    const char* name;
    std::vector<const char*> coefficients;
    long den, shift;
  } cases[] = {
      {"x^2 - 2", {"-2", "0", "1"}, 1, 0},
      {"x^2 + x + 1 (a pair)", {"1", "1", "1"}, 1, 0},
      {"x^3 - 2, scaled by 2^-1000 / 10", {"-2", "0", "0", "1"}, 10, -1000},
      {"x^5 - x - 1", {"-1", "-1", "0", "0", "0", "1"}, 1, 0},
      {"x^4 + 1 over 3, 2^3000", {"1", "0", "0", "0", "1"}, 3, 3000},
      {"long coefficients",
       {"-123456789012345678901234567890123", "98765432109876543210987654321", "0",
        "-1234567890123456789", "1"},
       1,
       0},
      {"large roots", {"-1000000000000000000000000000000000000000039", "0", "0", "1"}, 7, 0},
  };
  for (const auto& c : cases) {
    FmpzPoly g;
    setCoefficients(g.v, c.coefficients);
    Fmpz den;
    fmpz_set_si(den.v, c.den);
    const RootScale scale{den.v, c.shift};
    const equation::RootList starts = startsNear(g.v, scale);
    std::array<Root, exact::kMaxRoots> roots{};
    const int count = exact::internal::newtonRoots(g.v, starts, scale, roots, 0, 0);
    ASSERT_GT(count, 0) << c.name;
    expectCertified(g.v, scale, starts, roots, count, c.name);
  }
}

TEST(NewtonRoots, RandomPolynomialsAreCertifiedOrLeftToTheBallArithmetic) {
  std::mt19937_64 rng(41);
  int certified = 0, tried = 0;
  for (int t = 0; t < 300; ++t) {
    const long d = 2 + static_cast<long>(rng() % 19);
    const int bits = 1 + static_cast<int>(rng() % 40);
    FmpzPoly g;
    Fmpz c;
    for (long k = 0; k < d; ++k) {
      fmpz_set_ui(c.v, rng());
      fmpz_mul_2exp(c.v, c.v, 64);
      fmpz_add_ui(c.v, c.v, rng());
      fmpz_fdiv_r_2exp(c.v, c.v, static_cast<ulong>(bits));
      if (rng() & 1) fmpz_neg(c.v, c.v);
      fmpz_poly_set_coeff_fmpz(g.v, k, c.v);
    }
    fmpz_poly_set_coeff_ui(g.v, d, 1);
    if (fmpz_is_zero(fmpz_poly_get_coeff_ptr(g.v, 0))) continue;
    FmpzPoly gcd, derivative;
    fmpz_poly_derivative(derivative.v, g.v);
    fmpz_poly_gcd(gcd.v, g.v, derivative.v);
    if (fmpz_poly_degree(gcd.v) > 0) continue;  // square-free, as a factor is
    Fmpz den;
    fmpz_set_ui(den.v, 1 + rng() % 1000);
    const RootScale scale{den.v, static_cast<long>(rng() % 41) - 20};
    const equation::RootList starts = startsNear(g.v, scale);
    std::array<Root, exact::kMaxRoots> roots{};
    const int count = exact::internal::newtonRoots(g.v, starts, scale, roots, 0, 0);
    ++tried;
    if (count < 0) continue;
    ++certified;
    expectCertified(g.v, scale, starts, roots, count, "random " + std::to_string(t));
  }
  // Random polynomials have well separated roots: nearly all take the quick path.
  EXPECT_GT(certified, tried * 3 / 4);
}

TEST(NewtonRoots, StartsThatDoNotPinTheRootsDownWriteNothing) {
  Fmpz one;
  fmpz_one(one.v);
  const RootScale scale{one.v, 0};
  std::array<Root, exact::kMaxRoots> roots{};
  // x^3 - 2: one real root and a pair.
  FmpzPoly cubic;
  setCoefficients(cubic.v, {"-2", "0", "0", "1"});
  const equation::RootList good = startsNear(cubic.v, scale);
  ASSERT_GT(exact::internal::newtonRoots(cubic.v, good, scale, roots, 0, 0), 0);
  {
    // Two starts for the real root, none for the pair.
    equation::RootList twice = good;
    for (int k = 0; k < 3; ++k)
      twice.roots[static_cast<std::size_t>(k)] = {1.2599210498948732L, 0, {}};
    twice.roots[1].re = 1.25992104989487L;
    EXPECT_EQ(exact::internal::newtonRoots(cubic.v, twice, scale, roots, 0, 0), -1);
  }
  {
    // The pair's members given as real starts.
    equation::RootList flat = good;
    for (int k = 0; k < 3; ++k)
      if (flat.roots[static_cast<std::size_t>(k)].im != 0)
        flat.roots[static_cast<std::size_t>(k)].im = 0;
    EXPECT_EQ(exact::internal::newtonRoots(cubic.v, flat, scale, roots, 0, 0), -1);
  }
  {
    // Fewer starts than roots.
    equation::RootList short_ = good;
    short_.count = 2;
    EXPECT_EQ(exact::internal::newtonRoots(cubic.v, short_, scale, roots, 0, 0), -1);
  }
  // x^4 - 2 (10^20 x - 1)^2: two real roots 2^-66 apart near 10^-20 (irreducible), beyond what
  // double-double tells apart at that size.
  FmpzPoly close;
  setCoefficients(close.v, {"-2", "400000000000000000000",
                            "-20000000000000000000000000000000000000000", "0", "1"});
  ASSERT_EQ(fmpz_poly_degree(close.v), 4);
  const equation::RootList near = startsNear(close.v, scale);
  EXPECT_EQ(exact::internal::newtonRoots(close.v, near, scale, roots, 0, 0), -1);
}

// A root 8e-20 of an ulp below the midpoint between two Reals (found at a scale of 1e-300):
// double-double cannot tell which way it rounds, so it writes nothing (it once rounded up).
TEST(NewtonRoots, ARootAtTheMidpointBetweenTwoRealsIsLeftToTheBalls) {
  FmpzPoly g;
  setCoefficients(g.v, {"114459559723390449242323410111012877552", "-24707306311927565715", "1"});
  Fmpz one;
  fmpz_one(one.v);
  const RootScale scale{one.v, -1059};
  const equation::RootList starts = startsNear(g.v, scale);
  std::array<Root, exact::kMaxRoots> roots{};
  EXPECT_EQ(exact::internal::newtonRoots(g.v, starts, scale, roots, 0, 0), -1);
}

}  // namespace
