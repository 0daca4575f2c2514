// Polynomials built from known roots, degrees 1 to 20, fixed seed: the share the solver
// solves (as the eigenvalue step calls it: normal limits, then extended ones) and how far the
// roots it gives lie from the true ones. The sweep prints its table; the full-size sweep is
// DISABLED_ and runs with --gtest_also_run_disabled_tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "equation/solver.h"
#include "support.h"

namespace equation {
namespace {

using Complex = std::complex<long double>;

enum Kind { kIntegers, kRationals, kGaussian, kMultiple, kReals, kKinds };
const char* const kKindNames[kKinds] = {"integers", "rationals p/q", "Gaussian a+bi",
                                        "multiple roots", "reals 1e-3..1e6"};
constexpr int kMaxTestDegree = 20;
constexpr Real kAccurate = 1e-9L;

struct Sample {
  Polynomial p;
  std::vector<Complex> roots;
};

// Appends the factor (q x - p) or the pair (x^2 - 2a x + a^2 + b^2) to the sample.
void addReal(Sample& s, Real p, Real q = 1) {
  s.p = testing::timesLinear(s.p, q, -p);
  s.roots.emplace_back(p / q, 0);
}
void addPair(Sample& s, Real a, Real b) {
  s.p = testing::timesQuadratic(s.p, -2 * a, a * a + b * b);
  s.roots.emplace_back(a, b);
  s.roots.emplace_back(a, -b);
}

bool contains(const std::vector<Complex>& v, Complex z) {
  return std::find(v.begin(), v.end(), z) != v.end();
}

Sample makeSample(Kind kind, int degree, std::mt19937_64& rng) {
  Sample s;
  s.p = testing::poly({1});
  auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  switch (kind) {
    case kIntegers:  // distinct integers in [-20, 20]
      while (static_cast<int>(s.roots.size()) < degree) {
        const int r = uniform(-20, 20);
        if (!contains(s.roots, Complex(r, 0))) addReal(s, r);
      }
      break;
    case kRationals:  // distinct p/q in lowest terms, q in 1..5, as factors (q x - p)
      while (static_cast<int>(s.roots.size()) < degree) {
        const int q = uniform(1, 5), p = uniform(-15, 15);
        if (std::gcd(p, q) != 1) continue;
        if (!contains(s.roots, Complex(static_cast<Real>(p) / q, 0))) addReal(s, p, q);
      }
      break;
    case kGaussian:  // distinct pairs a +- bi, |a| <= 6, 1 <= b <= 6; one integer if odd
      if (degree % 2 == 1) addReal(s, uniform(-6, 6));
      while (static_cast<int>(s.roots.size()) < degree) {
        const int a = uniform(-6, 6), b = uniform(1, 6);
        if (!contains(s.roots, Complex(a, b))) addPair(s, a, b);
      }
      break;
    case kMultiple:  // integers in [-6, 6] and pairs a +- bi (|a|, b <= 3), 2 to 4 times each
      while (static_cast<int>(s.roots.size()) < degree) {
        const int left = degree - static_cast<int>(s.roots.size());
        const int times = std::min(uniform(2, 4), left);
        if (uniform(0, 2) == 0 && left >= 4) {
          const int a = uniform(-3, 3), b = uniform(1, 3);
          if (contains(s.roots, Complex(a, b))) continue;
          for (int t = 0; t < std::min(times, left / 2); ++t) addPair(s, a, b);
        } else {
          const int r = uniform(-6, 6);
          if (contains(s.roots, Complex(r, 0))) continue;
          for (int t = 0; t < times; ++t) addReal(s, r);
        }
      }
      break;
    case kReals:  // +-10^u, u uniform in [-3, 6]
      while (static_cast<int>(s.roots.size()) < degree) {
        const Real u = std::uniform_real_distribution<double>(-3, 6)(rng);
        const Real r = std::pow(10.0L, u) * (uniform(0, 1) ? 1 : -1);
        addReal(s, r);
      }
      break;
    default:
      break;
  }
  return s;
}

// Largest distance of a found root from its nearest unused true root, relative to the true
// root's magnitude beyond 1 (absolute for roots below 1).
Real rootError(const Sample& s, const RootList& got) {
  std::vector<bool> used(s.roots.size(), false);
  Real worst = 0;
  for (int i = 0; i < got.count; ++i) {
    const Complex z(got.roots[i].re, got.roots[i].im);
    std::size_t best = 0;
    Real bestDist = INFINITY;
    for (std::size_t j = 0; j < s.roots.size(); ++j) {
      if (used[j]) continue;
      const Real d = std::abs(z - s.roots[j]) / std::max(1.0L, std::abs(s.roots[j]));
      if (d < bestDist) bestDist = d, best = j;
    }
    if (best < used.size()) used[best] = true;
    worst = std::max(worst, bestDist);
  }
  return worst;
}

struct Cell {
  int total = 0;
  int solvedNormal = 0;
  int solved = 0;     // after the extended retry
  int accurate = 0;   // solved with every root within kAccurate
  Real maxError = 0;  // over the solved ones
};

struct Sweep {
  Cell cell[kKinds][kMaxTestDegree + 1];
  Cell kindTotal(int k) const {
    Cell t;
    for (int d = 1; d <= kMaxTestDegree; ++d) {
      t.total += cell[k][d].total;
      t.solvedNormal += cell[k][d].solvedNormal;
      t.solved += cell[k][d].solved;
      t.accurate += cell[k][d].accurate;
      t.maxError = std::max(t.maxError, cell[k][d].maxError);
    }
    return t;
  }
};

Sweep runSweep(int perCell, std::uint64_t seed) {
  Sweep sweep;
  std::mt19937_64 rng(seed);
  for (int k = 0; k < kKinds; ++k) {
    for (int d = 1; d <= kMaxTestDegree; ++d) {
      for (int i = 0; i < perCell; ++i) {
        const Sample s = makeSample(static_cast<Kind>(k), d, rng);
        RootList got = solvePolynomial(s.p, false);
        Cell& c = sweep.cell[k][d];
        ++c.total;
        if (got.solved) ++c.solvedNormal;
        if (!got.solved) got = solvePolynomial(s.p, true);
        if (!got.solved) continue;
        ++c.solved;
        EXPECT_EQ(got.count, d);
        const Real error = rootError(s, got);
        if (error <= kAccurate) ++c.accurate;
        c.maxError = std::max(c.maxError, error);
      }
    }
  }
  return sweep;
}

void printSweep(const Sweep& sweep) {
  std::string out =
      "kind              degree  solved(normal)  solved(+extended)  error<=1e-9  max root error\n";
  char line[160];
  for (int k = 0; k < kKinds; ++k) {
    for (int d = 1; d <= kMaxTestDegree; ++d) {
      const Cell& c = sweep.cell[k][d];
      std::snprintf(line, sizeof line, "%-17s %6d  %7d/%-6d  %10d/%-6d  %6d/%-4d  %14.3Le\n",
                    kKindNames[k], d, c.solvedNormal, c.total, c.solved, c.total, c.accurate,
                    c.total, c.maxError);
      out += line;
    }
  }
  out += "totals\n";
  for (int k = 0; k < kKinds; ++k) {
    const Cell t = sweep.kindTotal(k);
    std::snprintf(line, sizeof line, "%-17s  all    %7d/%-6d  %10d/%-6d  %6d/%-4d  %14.3Le\n",
                  kKindNames[k], t.solvedNormal, t.total, t.solved, t.total, t.accurate, t.total,
                  t.maxError);
    out += line;
  }
  std::fputs(out.c_str(), stdout);
}

class Property : public testing::DefaultTolerances {};

TEST_F(Property, PolynomialsFromKnownRoots) {
  const Sweep sweep = runSweep(40, 20240611);
  printSweep(sweep);
  // Bounds measured on this sweep (4000 polynomials), with a margin. Before Bairstow's tests
  // were scaled, reals solved 35% and rationals 80% of the time.
  struct Bound {
    Real solvedShare;
    Real accurateShare;  // solved with every root within 1e-9
    Real maxError;
  };
  const Bound bounds[kKinds] = {
      {1.0L, 1.0L, 0},         // integers: exact, every one
      {0.995L, 0.99L, 1e-7L},  // rationals: high degrees leave 32 bits, Bairstow takes over
      {0.99L, 0.99L, 1e-12L},  // Gaussian
      // multiple roots: exact where the searches stay in 32 bits; a repeated root that only
      // Bairstow reaches is conditioned like eps^(1/m): 7.8e-7 for the worst one of the sweep.
      {0.985L, 0.985L, 1e-6L},
      // reals: near 1e-3 the absolute epsRoot takes a product of small roots below 1e-10 for
      // a root 0, and epsDiscriminant merges pairs closer than 1e-5: errors up to 2e-3.
      {0.995L, 0.99L, 1e-2L},
  };
  for (int k = 0; k < kKinds; ++k) {
    const Cell t = sweep.kindTotal(k);
    EXPECT_GE(static_cast<Real>(t.solved) / t.total, bounds[k].solvedShare) << kKindNames[k];
    EXPECT_GE(static_cast<Real>(t.accurate) / t.total, bounds[k].accurateShare) << kKindNames[k];
    EXPECT_LE(t.maxError, bounds[k].maxError) << kKindNames[k];
    for (int d = 1; d <= 10; ++d) {
      EXPECT_EQ(sweep.cell[k][d].solvedNormal, sweep.cell[k][d].total)
          << kKindNames[k] << " degree " << d << ": low degrees are always solved";
    }
  }
}

TEST_F(Property, DISABLED_FullSweepReport) {
  printSweep(runSweep(100, 20240611));
}

}  // namespace
}  // namespace equation
