// What the eigenvalue screens make the user wait for, at orders 5, 10 and 20: the characteristic
// polynomial alone (integer cells as the generator draws them, and one-decimal cells), the
// eigenvalues (polynomial, roots, polishing) and the whole chain behind the screens
// (polynomial, eigenvalues, minimal polynomial, every real eigenspace, the Jordan form), the
// basis behind F10, the Jordan form and basis of chosen structures, and the residues of the
// multimodular characteristic polynomial of long integer cells. Each benchmark cycles through
// 16 matrices from a fixed seed, so no single lucky matrix sets the figure.
#include <benchmark/benchmark.h>
#include <flint/nmod_mat.h>
#include <flint/nmod_poly.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/matrix.h"
#include "exact/degrees_support.h"
#include "exact/internal.h"
#include "jordan/jordan.h"
#include "jordan/structures.h"
#include "spectral/internal.h"
#include "spectral/spectral.h"

namespace {

enum class Cells { integers, decimals, fractions, binary, spread };

// Integer cells drawn like the program's generator (range 9 up to order 5, 3 from order 10,
// 5 between); decimal cells -9.9..9.9 in steps of 0.1; fractions p/q, |p| <= 12, q <= 12;
// binary cells: 64 random mantissa bits in [-1, 1) (results of earlier computations), and the
// same spread over 2^-40 .. 2^40.
std::vector<Matrix> samples(int n, Cells cells) {
  std::mt19937_64 g(77 + n + 1000 * static_cast<int>(cells));
  const int range = n <= 5 ? 9 : n >= 10 ? 3 : 5;
  std::uniform_int_distribution<int> draw(0, range - 1), tenths(-99, 99), num(-12, 12), den(1, 12),
      exponent(-40, 40);
  std::uniform_int_distribution<std::int64_t> mantissa(INT64_MIN, INT64_MAX);
  std::vector<Matrix> out(16);
  for (Matrix& m : out) {
    m.rows = m.cols = static_cast<std::uint8_t>(n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        if (cells == Cells::decimals) {
          m.cell(i, j) = tenths(g) / 10.0L;
        } else if (cells == Cells::binary || cells == Cells::spread) {
          const Real x = std::ldexp(static_cast<Real>(mantissa(g)), -63);
          m.cell(i, j) = cells == Cells::spread ? std::ldexp(x, exponent(g)) : x;
        } else if (cells == Cells::fractions) {
          const int p = num(g);
          m.cell(i, j) = static_cast<Real>(p) / den(g);
        } else {
          const int s = draw(g), v = draw(g);
          m.cell(i, j) = (s % 2 == 1 && v != 0) ? -v : v;
        }
      }
  }
  return out;
}

template <Cells kCells>
void charPolynomial(benchmark::State& state) {
  const std::vector<Matrix> ms = samples(static_cast<int>(state.range(0)), kCells);
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(spectral::characteristicPolynomial(ms[k++ % ms.size()]));
  }
}

// The eigenvalues as the screen computes them: the polynomial, then the list.
void eigenvaluesOf(benchmark::State& state, const std::vector<Matrix>& ms) {
  std::size_t k = 0;
  for (auto _ : state) {
    const Matrix& m = ms[k++ % ms.size()];
    const equation::Polynomial p = spectral::characteristicPolynomial(m);
    benchmark::DoNotOptimize(spectral::computeEigenvalues(m, p));
  }
}

void eigenvalues(benchmark::State& state) {
  eigenvaluesOf(state, samples(static_cast<int>(state.range(0)), Cells::integers));
}

void decimalEigenvalues(benchmark::State& state) {
  eigenvaluesOf(state, samples(static_cast<int>(state.range(0)), Cells::decimals));
}

// Matrices from the file MCALC_BENCH_MATRICES names, one benchmark per group: lines
// "NAME ORDER" then ORDER lines of cells (bench/numpy_eigvals.py writes them, and times the
// same matrices with numpy).
struct Group {
  std::string name;
  std::vector<Matrix> matrices;
};

std::vector<Group> groupsFromFile(const char* path) {
  std::vector<Group> groups;
  std::ifstream in(path);
  std::string name;
  int n = 0;
  while (in >> name >> n && n >= 1 && n <= kMaxOrder) {
    if (groups.empty() || groups.back().name != name) groups.push_back({name, {}});
    Matrix m;
    m.rows = m.cols = static_cast<std::uint8_t>(n);
    std::string cell;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n && in >> cell; ++j) m.cell(i, j) = std::strtold(cell.c_str(), nullptr);
    groups.back().matrices.push_back(m);
  }
  return groups;
}

const bool fromFile = [] {
  const char* path = std::getenv("MCALC_BENCH_MATRICES");
  if (path == nullptr) return false;
  static const std::vector<Group> groups = groupsFromFile(path);
  for (const Group& g : groups)
    benchmark::RegisterBenchmark(("file/" + g.name).c_str(), [&g](benchmark::State& state) {
      eigenvaluesOf(state, g.matrices);
    })->Unit(benchmark::kMicrosecond);
  return true;
}();

template <Cells kCells>
void wholeChain(benchmark::State& state) {
  const std::vector<Matrix> ms = samples(static_cast<int>(state.range(0)), kCells);
  std::size_t k = 0;
  for (auto _ : state) {
    const Matrix& m = ms[k++ % ms.size()];
    const equation::Polynomial p = spectral::characteristicPolynomial(m);
    const spectral::EigenvalueList l = spectral::computeEigenvalues(m, p);
    spectral::Exponents e{};
    spectral::minimalPolynomialExponents(m, l, e);
    benchmark::DoNotOptimize(e);
    for (int r = 0; r < l.realCount; ++r)
      benchmark::DoNotOptimize(spectral::computeEigenspace(m, l, r));
    jordan::JordanStructure s;
    if (jordan::analyseJordanBlocks(m, l, e, s) == jordan::Refusal::none)
      benchmark::DoNotOptimize(jordan::buildJordanMatrix(s, m.rows, l, e));
  }
}

// F10 on the Jordan form: the basis alone, the analysis behind it done (untimed) first, as the
// form's screen has done it.
template <Cells kCells>
void jordanBasis(benchmark::State& state) {
  const std::vector<Matrix> ms = samples(static_cast<int>(state.range(0)), kCells);
  std::size_t k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const Matrix& m = ms[k++ % ms.size()];
    const spectral::EigenvalueList l =
        spectral::computeEigenvalues(m, spectral::characteristicPolynomial(m));
    spectral::Exponents e{};
    spectral::minimalPolynomialExponents(m, l, e);
    jordan::JordanStructure s;
    const bool formed = jordan::analyseJordanBlocks(m, l, e, s) == jordan::Refusal::none;
    state.ResumeTiming();
    if (!formed) continue;
    Matrix basis;
    bool ok = false;
    jordan::buildJordanBasis(m, s, e, basis, ok);
    benchmark::DoNotOptimize(basis);
  }
}

// The two shares of the eigenvalue figure at order 20: the exact polynomial alone, and the roots.
void exactPolynomial(benchmark::State& state) {
  const std::vector<Matrix> ms = samples(static_cast<int>(state.range(0)), Cells::integers);
  std::size_t k = 0;
  bool ok = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(spectral::exactIntegerPolynomial(ms[k++ % ms.size()], ok));
  }
}

void rootsOnly(benchmark::State& state) {
  std::vector<equation::Polynomial> ps;
  for (const Matrix& m : samples(static_cast<int>(state.range(0)), Cells::integers))
    ps.push_back(spectral::characteristicPolynomial(m));
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(equation::solvePolynomial(ps[k++ % ps.size()], false));
  }
}

// Ten 2x2 blocks at order 20 under unimodular similarities, chained in runs of `chain`: block
// b written by `block` (its four cells), chains by identities above the diagonal.
template <class Block>
std::vector<Matrix> chainedBlocks(int chain, Block block) {
  const int n = 20;
  std::mt19937 g(11);
  std::vector<Matrix> ms(8);
  for (Matrix& m : ms) {
    std::vector<std::vector<Real>> a(n, std::vector<Real>(n, 0));
    for (int b = 0; b < n / 2; ++b) {
      block(b, a[2 * b][2 * b], a[2 * b][2 * b + 1], a[2 * b + 1][2 * b], a[2 * b + 1][2 * b + 1]);
      if (b % chain != 0) a[2 * b - 2][2 * b] = a[2 * b - 1][2 * b + 1] = 1;
    }
    for (int k = 0; k < 60; ++k) {
      const int i = static_cast<int>(g() % n), j = static_cast<int>(g() % n);
      const Real c = static_cast<int>(g() % 5) - 2;
      if (i == j) continue;
      for (int t = 0; t < n; ++t) a[i][t] += c * a[j][t];
      for (int t = 0; t < n; ++t) a[t][j] -= c * a[t][i];
    }
    m.rows = m.cols = n;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) m.cells[i][j] = a[i][j];
  }
  return ms;
}

// The Jordan form and basis behind F10 for the matrices given (with the eigenspaces of
// operation 8 before them when `eigenspaces`).
void formAndBasis(benchmark::State& state, const std::vector<Matrix>& ms,
                  bool eigenspaces = false) {
  std::size_t k = 0;
  for (auto _ : state) {
    const Matrix& m = ms[k++ % ms.size()];
    const spectral::EigenvalueList l =
        spectral::computeEigenvalues(m, spectral::characteristicPolynomial(m));
    spectral::Exponents e{};
    spectral::minimalPolynomialExponents(m, l, e);
    for (int r = 0; eigenspaces && r < l.realCount; ++r)
      benchmark::DoNotOptimize(spectral::computeEigenspace(m, l, r));
    jordan::JordanStructure s;
    if (jordan::analyseJordanBlocks(m, l, e, s) != jordan::Refusal::none) continue;
    benchmark::DoNotOptimize(jordan::buildJordanMatrix(s, m.rows, l, e));
    Matrix basis;
    bool ok = false;
    jordan::buildJordanBasis(m, s, e, basis, ok);
    benchmark::DoNotOptimize(basis);
  }
}

// +- sqrt(2) in chains of `range` 2x2 blocks: multiple-precision chains of an irrational
// eigenvalue.
void irrationalChains(benchmark::State& state) {
  formAndBasis(state, chainedBlocks(static_cast<int>(state.range(0)),
                                    [](int, Real& a, Real& b, Real& c, Real& d) {
                                      a = d = 0;
                                      b = 2;
                                      c = 1;
                                    }));
}

// Complex pairs: range 1, ten pairs b +- i (b = 0..9) in blocks of 1; range 10, the pair
// +- i in one chain of ten; range 0, +- i ten times in blocks of 1.
void complexChains(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  formAndBasis(state, chainedBlocks(kind == 10 ? 10 : 1,
                                    [kind](int block, Real& a, Real& b, Real& c, Real& d) {
                                      a = d = kind == 1 ? block : 0;
                                      b = -1;
                                      c = 1;
                                    }));
}

// Random Jordan structures of order 16..20 (real blocks of -3..3 and pairs of Gaussian
// integers, sizes 1..3) under unimodular similarities: as built (range 0), in tenths (1), and
// in tenths with 1e-9 added to a cell (2), nearly defective, where blocks split into clusters
// of roots. The whole chain and F10's basis; 64 matrices cycled.
void randomStructures(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  std::mt19937 g(2027);
  std::vector<Matrix> ms = jordan_test::randomStructures(g, 64, [](std::mt19937&) { return 0; });
  for (Matrix& m : ms) {
    if (kind == 1)
      for (int i = 1; i <= m.rows; ++i)
        for (int j = 1; j <= m.rows; ++j) m.cell(i, j) /= 10;
    if (kind == 2) jordan_test::inTenthsNearlyDefective(m);
  }
  formAndBasis(state, ms, true);
}

// Integer matrices of n x n cells of exactly 77 bits, either sign, in 20 x 20 blocks as the
// exact analysis holds them (the scaled cells of results of earlier computations).
std::vector<std::unique_ptr<exact::internal::FmpzMat>> longCells(long n) {
  std::mt19937_64 g(1977 + static_cast<unsigned>(n));
  std::vector<std::unique_ptr<exact::internal::FmpzMat>> out;
  for (int k = 0; k < 16; ++k) {
    out.push_back(std::make_unique<exact::internal::FmpzMat>(kMaxOrder, kMaxOrder));
    for (long r = 0; r < n; ++r)
      for (long c = 0; c < n; ++c) {
        fmpz* x = fmpz_mat_entry(out.back()->v, r, c);
        fmpz_set_ui(x, g() >> 51);  // 13 bits, the top one set below
        fmpz_mul_2exp(x, x, 64);
        fmpz_add_ui(x, x, g());
        fmpz_setbit(x, 76);
        if (g() & 1) fmpz_neg(x, x);
      }
  }
  return out;
}

// det(yI - a) modulo the primes for a bound of range(1) bits at order range(0): ours (primes
// below 2^25, eight at a time; the copy the processor takes, and the SSE2 copy that runs where
// there is no AVX2) against FLINT's polynomial one 63-bit prime at a time, as the analysis ran
// it.
using Residues = void (*)(const fmpz_mat_t, long, const mp_limb_t*, long, mp_limb_t*, long);
template <Residues kResidues>
void charpolyResidues(benchmark::State& state) {
  const long n = state.range(0);
  const auto ms = longCells(n);
  const std::vector<mp_limb_t> primes =
      exact::internal::charpolyPrimes(static_cast<double>(state.range(1)));
  const long count = static_cast<long>(primes.size());
  std::vector<mp_limb_t> residues(static_cast<std::size_t>((n + 1) * count));
  std::size_t k = 0;
  for (auto _ : state) {
    kResidues(ms[k++ % ms.size()]->v, n, primes.data(), count, residues.data(), count);
    benchmark::DoNotOptimize(residues.data());
  }
  state.counters["primes"] = static_cast<double>(count);
}

void flintCharpolyResidues(benchmark::State& state) {
  const long n = state.range(0);
  const auto ms = longCells(n);
  const long count = static_cast<long>(std::ceil((static_cast<double>(state.range(1)) + 2) / 63));
  std::vector<mp_limb_t> primes(static_cast<std::size_t>(count));
  mp_limb_t p = UWORD(1) << 63;
  for (mp_limb_t& q : primes) q = p = n_nextprime(p, 0);
  std::vector<mp_limb_t> residues(static_cast<std::size_t>((n + 1) * count));
  std::size_t k = 0;
  for (auto _ : state) {
    fmpz_mat_t window;
    fmpz_mat_window_init(window, ms[k++ % ms.size()]->v, 0, 0, n, n);
    for (long i = 0; i < count; ++i) {
      nmod_mat_t reduced;
      nmod_poly_t poly;
      nmod_mat_init(reduced, n, n, primes[static_cast<std::size_t>(i)]);
      nmod_poly_init(poly, primes[static_cast<std::size_t>(i)]);
      fmpz_mat_get_nmod_mat(reduced, window);
      nmod_mat_charpoly(poly, reduced);
      for (long d = 0; d <= n; ++d)
        residues[static_cast<std::size_t>(d * count + i)] = nmod_poly_get_coeff_ui(poly, d);
      nmod_poly_clear(poly);
      nmod_mat_clear(reduced);
    }
    fmpz_mat_window_clear(window);
    benchmark::DoNotOptimize(residues.data());
  }
  state.counters["primes"] = static_cast<double>(count);
}

// The orders and coefficient bounds of the residue benchmarks: 1600 bits, 77-bit cells at order
// 20; 126 to 250 bits, two to four 63-bit primes.
void charpolyCases(benchmark::internal::Benchmark* b) {
  for (const auto& [n, bits] : {std::pair{20, 1600}, {20, 250}, {20, 126}, {10, 250}, {10, 126}})
    b->Args({n, bits});
  b->Unit(benchmark::kMicrosecond);
}

// The product tree's remainders that assemble the 21 coefficients at order 20 for 1600 bits:
// from 65 primes below 2^25 (range(0) = 25) or 26 primes of 63 bits (63), the share of the
// polynomial that grows with the number of primes (the product tree built each time, as the
// analysis builds it).
void charpolyRemainders(benchmark::State& state) {
  const long n = 20;
  std::vector<mp_limb_t> primes;
  if (state.range(0) == 25) {
    primes = exact::internal::charpolyPrimes(1600);
  } else {
    mp_limb_t p = UWORD(1) << 63;
    for (int i = 0; i < 26; ++i) primes.push_back(p = n_nextprime(p, 0));
  }
  const long count = static_cast<long>(primes.size());
  std::mt19937_64 g(5);
  std::vector<mp_limb_t> residues(static_cast<std::size_t>((n + 1) * count));
  for (long k = 0; k <= n; ++k)
    for (long i = 0; i < count; ++i)
      residues[static_cast<std::size_t>(k * count + i)] = g() % primes[static_cast<std::size_t>(i)];
  exact::internal::FmpzPoly c;
  for (auto _ : state) {
    exact::internal::charpolyFromResidues(c.v, n, primes.data(), count, residues.data());
    benchmark::DoNotOptimize(c.v->coeffs);
  }
}

// The factor-degree sums of the irreducibility proof at its first five primes (11..23), for
// 16 random monic polynomials of degree 20 with 64-bit coefficients in turn: by the exact
// module's own routine (range(0) = 0) or FLINT's distinct-degree factorisation (1).
void factorDegreeSums(benchmark::State& state) {
  std::mt19937_64 g(11);
  std::vector<std::unique_ptr<exact::internal::FmpzPoly>> polys;
  for (int k = 0; k < 16; ++k) {
    polys.push_back(std::make_unique<exact::internal::FmpzPoly>());
    fmpz_poly_set_coeff_ui(polys.back()->v, 20, 1);
    for (long i = 0; i < 20; ++i)
      fmpz_poly_set_coeff_si(polys.back()->v, i, static_cast<slong>(g()));
  }
  const bool flint = state.range(0) == 1;
  std::size_t next = 0;
  for (auto _ : state) {
    const fmpz_poly_struct* c = polys[next++ % polys.size()]->v;
    std::uint32_t all = 0;
    for (unsigned p : {11u, 13u, 17u, 19u, 23u}) {
      std::uint32_t sums = 0;
      const bool ok = flint ? exact_test::flintDegreeSums(c, p, sums)
                            : exact::internal::factorDegreeSums(c, p, sums);
      all ^= ok ? sums : 0;
    }
    benchmark::DoNotOptimize(all);
  }
}

}  // namespace

BENCHMARK(exactPolynomial)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(rootsOnly)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(charPolynomial<Cells::integers>)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(charPolynomial<Cells::decimals>)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(eigenvalues)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(decimalEigenvalues)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(wholeChain<Cells::integers>)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(wholeChain<Cells::decimals>)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(wholeChain<Cells::fractions>)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(wholeChain<Cells::binary>)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(wholeChain<Cells::spread>)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(jordanBasis<Cells::integers>)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(jordanBasis<Cells::decimals>)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(jordanBasis<Cells::binary>)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(irrationalChains)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(randomStructures)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(complexChains)->Arg(1)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(charpolyResidues<exact::internal::charpolyResidues>)->Apply(charpolyCases);
BENCHMARK(charpolyResidues<exact::internal::charpolyResiduesBaseline>)->Apply(charpolyCases);
BENCHMARK(flintCharpolyResidues)->Apply(charpolyCases);
BENCHMARK(charpolyRemainders)->Arg(25)->Arg(63)->Unit(benchmark::kMicrosecond);
BENCHMARK(factorDegreeSums)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
