// bench/matrix.cpp: what a user waits for in the elementary algorithms and the solver, on
// random integer matrices (fixed seed) of orders 5, 10 and 20.
#include <benchmark/benchmark.h>

#include <random>

#include "matrix/algorithms.h"
#include "matrix/solver.h"

namespace {

// Entries -9..9 like a generated matrix; cols = order + 1 gives an augmented system.
Matrix randomMatrix(int order, int cols) {
  // The seed depends only on the order, so the four benchmarks on square matrices share one matrix
  // per order, and repeated runs time the same input.
  std::mt19937 gen(12345u + static_cast<unsigned>(order));
  std::uniform_int_distribution<int> digit(-9, 9);
  Matrix m;
  m.rows = static_cast<std::uint8_t>(order);
  m.cols = static_cast<std::uint8_t>(cols);
  // Cells are 1-based and drawn row by row, so an extra column shifts later rows: at order 5, row
  // 2 starts at draw 6 when square but at draw 7 when augmented.
  for (int i = 1; i <= order; ++i)
    for (int j = 1; j <= cols; ++j) m.cell(i, j) = digit(gen);
  return m;
}

void BM_Determinant(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Matrix m = randomMatrix(n, n);
  for (auto _ : state) benchmark::DoNotOptimize(matrix::determinant(m));
}

void BM_Inverse(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Matrix m = randomMatrix(n, n);
  for (auto _ : state) {
    // Each pass needs a fresh copy because the call works on its argument; reusing it would invert
    // the previous result. The copy is inside the timed loop and counts in the figure.
    Matrix a = m;
    bool ok = false;
    matrix::inverse(a, ok);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(ok);
  }
}

void BM_EchelonForm(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Matrix m = randomMatrix(n, n);
  for (auto _ : state) {
    Matrix a = m;
    matrix::echelonForm(a, matrix::PivotRule::Largest);
    benchmark::DoNotOptimize(a);
  }
}

void BM_MatrixPower127(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Matrix m = randomMatrix(n, n);
  for (auto _ : state) {
    Matrix a = m;
    bool ok = false;
    // 127 is 1111111 in binary, so plain square-and-multiply would take six squarings and six
    // further products.
    matrix::matrixPower(a, 127, ok);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(ok);
  }
}

void BM_SolveLinearSystem(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Matrix m = randomMatrix(n, n + 1);
  for (auto _ : state) benchmark::DoNotOptimize(matrix::solveLinearSystem(m));
}

}  // namespace

// Each Arg reaches state.range(0) as the order; with no Unit set, times are reported in
// nanoseconds.
BENCHMARK(BM_Determinant)->Arg(5)->Arg(10)->Arg(20);
BENCHMARK(BM_Inverse)->Arg(5)->Arg(10)->Arg(20);
BENCHMARK(BM_EchelonForm)->Arg(5)->Arg(10)->Arg(20);
BENCHMARK(BM_MatrixPower127)->Arg(5)->Arg(10)->Arg(20);
BENCHMARK(BM_SolveLinearSystem)->Arg(5)->Arg(10)->Arg(20);
