// solvePolynomial on degree-20 polynomials of each kind of root, on the slowest inputs we
// know: coefficients whose multipliers in integerCoefficients are near a million, and a
// polynomial that exhausts Bairstow's restarts; and on the (-1, 2, -1) tridiagonal matrices,
// whose factors Bairstow reaches only at the rounding noise from order 16 on.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "equation/internal.h"
#include "equation/polynomial_builders.h"
#include "equation/solver.h"

namespace {

using equation::Polynomial;

using equation::testing::poly;
using equation::testing::timesLinear;
using equation::testing::timesQuadratic;

Polynomial one() {
  return poly({1});
}

// kSmallReals: real roots and complex pairs of modulus 0.1..3, so the coefficients are small
// and not close to rationals, like those of a matrix typed with decimals.
enum Kind { kIntegers, kRationals, kGaussian, kMultiple, kReals, kSmallReals };

// Eight degree-20 polynomials of one kind, from a fixed seed.
std::vector<Polynomial> samples(Kind kind) {
  std::mt19937_64 rng(1234 + kind);
  auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<Polynomial> out;
  for (int s = 0; s < 8; ++s) {
    Polynomial p = one();
    std::vector<Real> used;
    auto fresh = [&used](Real v) {
      for (Real u : used) {
        if (u == v) return false;
      }
      used.push_back(v);
      return true;
    };
    while (p.degree < 20) {
      switch (kind) {
        case kIntegers: {
          const int r = uniform(-20, 20);
          if (fresh(r)) p = timesLinear(p, 1, -r);
          break;
        }
        case kRationals: {
          const int q = uniform(1, 5), n = uniform(-15, 15);
          if (std::gcd(n, q) == 1 && fresh(static_cast<Real>(n) / q)) p = timesLinear(p, q, -n);
          break;
        }
        case kGaussian: {
          const int a = uniform(-6, 6), b = uniform(1, 6);
          if (fresh(a * 100 + b)) p = timesQuadratic(p, -2 * a, a * a + b * b);
          break;
        }
        case kMultiple: {
          const int r = uniform(-6, 6);
          if (!fresh(r)) break;
          for (int t = 0; t < 4 && p.degree < 20; ++t) p = timesLinear(p, 1, -r);
          break;
        }
        case kReals: {
          const Real r = std::pow(10.0L, std::uniform_real_distribution<double>(-3, 6)(rng));
          p = timesLinear(p, 1, uniform(0, 1) ? r : -r);
          break;
        }
        case kSmallReals: {
          const Real rho = std::pow(30.0L, std::uniform_real_distribution<double>(0, 1)(rng)) / 10;
          if (p.degree <= 18 && uniform(0, 1)) {
            const Real angle = std::uniform_real_distribution<double>(0.1, 3.0)(rng);
            p = timesQuadratic(p, -2 * rho * std::cos(angle), rho * rho);
          } else {
            p = timesLinear(p, 1, uniform(0, 1) ? rho : -rho);
          }
          break;
        }
      }
    }
    out.push_back(p);
  }
  return out;
}

void solveAll(benchmark::State& state, const std::vector<Polynomial>& polys, bool extended) {
  std::size_t i = 0;
  int solved = 0, total = 0;
  for (auto _ : state) {
    const equation::RootList r = equation::solvePolynomial(polys[i], extended);
    benchmark::DoNotOptimize(r);
    solved += r.solved;
    ++total;
    i = (i + 1) % polys.size();
  }
  state.counters["solved%"] = total ? 100.0 * solved / total : 0;
}

void BM_Degree20(benchmark::State& state) {
  static const std::vector<Polynomial> kinds[] = {samples(kIntegers), samples(kRationals),
                                                  samples(kGaussian), samples(kMultiple),
                                                  samples(kReals),    samples(kSmallReals)};
  solveAll(state, kinds[state.range(0)], false);
}
BENCHMARK(BM_Degree20)
    ->ArgName("kind")
    ->Arg(kIntegers)
    ->Arg(kRationals)
    ->Arg(kGaussian)
    ->Arg(kMultiple)
    ->Arg(kReals)
    ->Arg(kSmallReals)
    ->Unit(benchmark::kMicrosecond);

// Every coefficient is k / 999983 with k prime to it: the first multiplier of each is 999983
// (a million steps for a plain scan), and the leading coefficient's 1 / 999979 makes the
// common multiple overflow only at the very end, so both exact searches work out all 21
// multipliers in vain.
Polynomial fullScan() {
  Polynomial p;
  p.degree = 20;
  for (int i = 0; i < 20; ++i) p.coef[i] = static_cast<Real>(i % 7 + 1) / 999983;
  p.coef[20] = 1 + 1.0L / 999979;
  return p;
}

void BM_MultiplierScanToItsLimit(benchmark::State& state) {
  static const std::vector<Polynomial> polys = {fullScan()};
  solveAll(state, polys, state.range(0) != 0);
}
BENCHMARK(BM_MultiplierScanToItsLimit)
    ->ArgName("extended")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// (x^2 + 2x + 10)^10 has coefficients beyond 32 bits, so neither exact search applies, and a
// tenfold complex pair defeats Bairstow from every start point: all restarts are spent.
Polynomial restartsExhausted() {
  Polynomial p = one();
  for (int i = 0; i < 10; ++i) p = timesQuadratic(p, 2, 10);
  return p;
}

void BM_BairstowRestartsExhausted(benchmark::State& state) {
  static const std::vector<Polynomial> polys = {restartsExhausted()};
  solveAll(state, polys, state.range(0) != 0);
}
BENCHMARK(BM_BairstowRestartsExhausted)
    ->ArgName("extended")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// Normal limits, then extended ones going on from where the normal run gave up.
void BM_BairstowRestartsExhaustedWithRetry(benchmark::State& state) {
  const Polynomial p = restartsExhausted();
  for (auto _ : state) benchmark::DoNotOptimize(equation::solvePolynomialWithRetry(p));
}
BENCHMARK(BM_BairstowRestartsExhaustedWithRetry)->Unit(benchmark::kMillisecond);

// Characteristic polynomial of the (-1, 2, -1) tridiagonal matrix of order n, exact in integers.
Polynomial tridiagonal(int n) {
  Polynomial older = one();
  Polynomial old = poly({-2, 1});
  for (int k = 2; k <= n; ++k) {
    Polynomial next = timesLinear(old, 1, -2);
    for (int i = 0; i <= older.degree; ++i) next.coef[i] -= older.coef[i];
    older = old;
    old = next;
  }
  return old;
}

// As the eigenvalue step asks: normal limits, then extended ones when that is unsolved.
void BM_Tridiagonal(benchmark::State& state) {
  const Polynomial p = tridiagonal(static_cast<int>(state.range(0)));
  int solved = 0, total = 0;
  for (auto _ : state) {
    const equation::RootList r = equation::solvePolynomialWithRetry(p);
    benchmark::DoNotOptimize(r);
    solved += r.solved;
    ++total;
  }
  state.counters["solved%"] = total ? 100.0 * solved / total : 0;
}
BENCHMARK(BM_Tridiagonal)
    ->ArgName("order")
    ->Arg(12)
    ->Arg(16)
    ->Arg(20)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
