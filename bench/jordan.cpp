// bench/jordan.cpp: what a user waits for on the Jordan-form screen (structure and matrix) and
// behind its F10 (the basis), at orders 5, 10 and 20: on a random integer matrix with the
// eigenvalues and exponents the spectral module finds for it, on a derogatory P J P^-1 with
// chains of several lengths for two eigenvalues, and on P J P^-1 whose basis only the
// null-space filtration finds (after the pool choice failed).
#include "jordan/jordan.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "jordan/structures.h"
#include "spectral/spectral.h"

namespace {

struct Input {
  Matrix m;
  spectral::EigenvalueList l;
  spectral::Exponents e{};
};

// Entries -k+1..k-1 as random generation makes them (k = 9 up to order 5, 3 from order 10).
// symmetric: all eigenvalues real, so that a basis exists to be built.
Input randomInput(int n, bool symmetric) {
  std::mt19937 gen(777u + static_cast<unsigned>(n));
  const int k = n <= 5 ? 9 : 3;
  std::uniform_int_distribution<int> digit(-(k - 1), k - 1);
  Input in;
  in.m.rows = in.m.cols = static_cast<std::uint8_t>(n);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      in.m.cell(i, j) = symmetric && j < i ? in.m.cell(j, i) : digit(gen);
    }
  }
  in.l = spectral::computeEigenvalues(spectral::characteristicPolynomial(in.m));
  spectral::minimalPolynomialExponents(in.m, in.l, in.e);
  return in;
}

// Chains of several lengths for 2 and -1 (order 20 adds 1 and 0); order 0 stands for one
// chain of 20 for -1, the longest nullity sequence and chain there is.
Input derogatoryInput(int n) {
  std::vector<jordan_test::Block> blocks;
  if (n == 0) {
    blocks = {{-1, 0, 20}};
  } else if (n == 5) {
    blocks = {{2, 0, 3}, {-1, 0, 2}};
  } else if (n == 10) {
    blocks = {{2, 0, 3}, {2, 0, 2}, {2, 0, 1}, {-1, 0, 2}, {-1, 0, 1}, {1, 0, 1}};
  } else {
    blocks = {{2, 0, 4},  {2, 0, 3},  {2, 0, 2}, {2, 0, 1}, {-1, 0, 3},
              {-1, 0, 2}, {-1, 0, 1}, {1, 0, 2}, {1, 0, 1}, {0, 0, 1}};
  }
  std::mt19937 gen(4242u + static_cast<unsigned>(n));
  Input in;
  in.m = jordan_test::similarTo(jordan_test::jordanMatrix(blocks), gen);
  jordan_test::eigenvaluesOf(blocks, in.l, in.e);
  return in;
}

// Structures with several chains for one eigenvalue, conjugated until the pool choice finds no
// basis: what F10 costs when the null-space filtration has to build it after the pool choice
// failed. Order 4: two blocks of 2; 9: 2, 2, 1 and 2, 2; 20: 5, 4, 3, 3, 2, 2, 1.
Input fallbackInput(int n) {
  std::vector<jordan_test::Block> blocks;
  if (n == 4) {
    blocks = {{0, 0, 2}, {0, 0, 2}};
  } else if (n == 9) {
    blocks = {{2, 0, 2}, {2, 0, 2}, {2, 0, 1}, {-1, 0, 2}, {-1, 0, 2}};
  } else {
    blocks = {{1, 0, 5}, {1, 0, 4}, {1, 0, 3}, {1, 0, 3}, {1, 0, 2}, {1, 0, 2}, {1, 0, 1}};
  }
  std::mt19937 gen(99u + static_cast<unsigned>(n));
  Input in;
  jordan_test::eigenvaluesOf(blocks, in.l, in.e);
  const Matrix j = jordan_test::jordanMatrix(blocks);
  for (int trial = 0; trial < 1000; ++trial) {
    in.m = jordan_test::similarTo(j, gen);
    jordan::JordanStructure s;
    if (jordan::analyseJordanBlocks(in.m, in.l, in.e, s) != jordan::Refusal::none) continue;
    Matrix p;
    bool ok = false;
    if (jordan::buildJordanBasis(in.m, s, in.e, p, ok) == jordan::BasisSource::filtration) break;
  }
  return in;
}

void runStructure(benchmark::State& state, const Input& in) {
  jordan::JordanStructure s;
  const bool refused = jordan::analyseJordanBlocks(in.m, in.l, in.e, s) != jordan::Refusal::none;
  state.counters["refused"] = refused;
  for (auto _ : state) {
    jordan::JordanStructure t;
    if (jordan::analyseJordanBlocks(in.m, in.l, in.e, t) == jordan::Refusal::none)
      benchmark::DoNotOptimize(jordan::buildJordanMatrix(t, in.m.rows, in.l, in.e));
    benchmark::DoNotOptimize(t);
  }
}

void runBasis(benchmark::State& state, const Input& in) {
  jordan::JordanStructure s;
  if (jordan::analyseJordanBlocks(in.m, in.l, in.e, s) != jordan::Refusal::none) {
    state.SkipWithError("structure refused");
    return;
  }
  Matrix p;
  bool ok = false;
  const jordan::BasisSource source = jordan::buildJordanBasis(in.m, s, in.e, p, ok);
  state.counters["ok"] = ok;
  state.counters["filtration"] = source == jordan::BasisSource::filtration;
  for (auto _ : state) {
    jordan::buildJordanBasis(in.m, s, in.e, p, ok);
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(ok);
  }
}

void BM_StructureRandom(benchmark::State& state) {
  runStructure(state, randomInput(static_cast<int>(state.range(0)), false));
}
void BM_StructureDerogatory(benchmark::State& state) {
  runStructure(state, derogatoryInput(static_cast<int>(state.range(0))));
}
void BM_BasisRandomSymmetric(benchmark::State& state) {
  runBasis(state, randomInput(static_cast<int>(state.range(0)), true));
}
void BM_BasisDerogatory(benchmark::State& state) {
  runBasis(state, derogatoryInput(static_cast<int>(state.range(0))));
}
void BM_BasisFallback(benchmark::State& state) {
  runBasis(state, fallbackInput(static_cast<int>(state.range(0))));
}

}  // namespace

BENCHMARK(BM_StructureRandom)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StructureDerogatory)->Arg(5)->Arg(10)->Arg(20)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BasisRandomSymmetric)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BasisDerogatory)->Arg(5)->Arg(10)->Arg(20)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BasisFallback)->Arg(4)->Arg(9)->Arg(20)->Unit(benchmark::kMicrosecond);
