// bench/matrix.cpp: what a user waits for in the elementary algorithms and the solver, on
// random integer matrices (fixed seed) of orders 5, 10 and 20. Each benchmark cycles through 64
// matrices, as a user meets them: one matrix timed over and over lets the branch predictor
// learn its snap and pivot decisions and flatters the figure.
//
// Bound/* are the references: the same 80-bit loads, multiply-adds and stores as the
// algorithm's row updates (or products), without pivot search, snap or checks, on the same
// matrices. An algorithm cannot beat its bound by much; the ratio says how close it is.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "matrix/algorithms.h"
#include "matrix/solver.h"

namespace {

constexpr std::size_t kSamples = 64;

// Entries -9..9 like a generated matrix; cols = order + 1 gives an augmented system.
std::vector<Matrix> randomMatrices(int order, int cols) {
  std::mt19937 gen(12345u + static_cast<unsigned>(order));
  std::uniform_int_distribution<int> digit(-9, 9);
  std::vector<Matrix> out(kSamples);
  for (Matrix& m : out) {
    m.rows = static_cast<std::uint8_t>(order);
    m.cols = static_cast<std::uint8_t>(cols);
    for (int i = 1; i <= order; ++i)
      for (int j = 1; j <= cols; ++j) m.cell(i, j) = digit(gen);
  }
  return out;
}

void BM_Determinant(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<Matrix> ms = randomMatrices(n, n);
  std::size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(matrix::determinant(ms[k++ % kSamples]));
}

void BM_Inverse(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<Matrix> ms = randomMatrices(n, n);
  std::size_t k = 0;
  for (auto _ : state) {
    Matrix a = ms[k++ % kSamples];
    bool ok = false;
    matrix::inverse(a, ok);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(ok);
  }
}

void BM_EchelonForm(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<Matrix> ms = randomMatrices(n, n);
  std::size_t k = 0;
  for (auto _ : state) {
    Matrix a = ms[k++ % kSamples];
    matrix::echelonForm(a, matrix::PivotRule::Largest);
    benchmark::DoNotOptimize(a);
  }
}

void BM_MatrixPower127(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<Matrix> ms = randomMatrices(n, n);
  std::size_t k = 0;
  for (auto _ : state) {
    Matrix a = ms[k++ % kSamples];
    bool ok = false;
    matrix::matrixPower(a, 127, ok);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(ok);
  }
}

void BM_SolveLinearSystem(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<Matrix> ms = randomMatrices(n, n + 1);
  std::size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(matrix::solveLinearSystem(ms[k++ % kSamples]));
}

// The row updates of an elimination of rows x cols cells from column 1 (columns col..cols of
// rows below the pivot row), each cell loaded, multiply-added and stored.
void forwardUpdates(Matrix& m, int rows, int cols) {
  for (int r = 1; r < rows; ++r)
    for (int i = r + 1; i <= rows; ++i) {
      const Real f = m.cell(i, r) / m.cell(r, r);
      for (int j = r; j <= cols; ++j) m.cell(i, j) = m.cell(i, j) - f * m.cell(r, j);
    }
}

void BM_BoundEchelon(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<Matrix> ms = randomMatrices(n, n);
  std::size_t k = 0;
  for (auto _ : state) {
    Matrix a = ms[k++ % kSamples];
    forwardUpdates(a, n, n);
    benchmark::DoNotOptimize(a);
  }
}

void BM_BoundSolve(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<Matrix> ms = randomMatrices(n, n + 1);
  std::size_t k = 0;
  for (auto _ : state) {
    Matrix a = ms[k++ % kSamples];
    forwardUpdates(a, n, n + 1);
    benchmark::DoNotOptimize(a);
  }
}

// The inverse's updates: forward on both matrices over whole rows, the scaling, and the
// backward updates above each pivot.
void BM_BoundInverse(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<Matrix> ms = randomMatrices(n, n);
  std::size_t s = 0;
  for (auto _ : state) {
    Matrix a = ms[s++ % kSamples];
    Matrix inv = base::identity(a.rows);
    for (int k = 1; k < n; ++k)
      for (int i = k + 1; i <= n; ++i) {
        const Real f = a.cell(i, k) / a.cell(k, k);
        for (int j = 1; j <= n; ++j) {
          a.cell(i, j) = a.cell(i, j) - f * a.cell(k, j);
          inv.cell(i, j) = inv.cell(i, j) - f * inv.cell(k, j);
        }
      }
    for (int i = 1; i <= n; ++i) {
      const Real d = a.cell(i, i);
      for (int j = 1; j <= n; ++j) {
        a.cell(i, j) = a.cell(i, j) / d;
        inv.cell(i, j) = inv.cell(i, j) / d;
      }
    }
    for (int k = 2; k <= n; ++k)
      for (int i = 1; i < k; ++i) {
        const Real f = a.cell(i, k);
        for (int j = 1; j <= n; ++j) {
          a.cell(i, j) = a.cell(i, j) - f * a.cell(k, j);
          inv.cell(i, j) = inv.cell(i, j) - f * inv.cell(k, j);
        }
      }
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(inv);
  }
}

// 127 products of n x n at one 80-bit load per multiply-add (the least a product can load
// with its sums in registers), four independent sums so that the adds overlap.
void BM_BoundPower127(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<Matrix> ms = randomMatrices(n, n);
  std::size_t s = 0;
  for (auto _ : state) {
    const Matrix& a = ms[s++ % kSamples];
    const Real* cells = &a.cells[0][0];
    const int stride = static_cast<int>(a.cells[0].size());
    Real total = 0;
    for (int product = 0; product < 127; ++product)
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; j += 4) {
          Real s0 = 0, s1 = 0, s2 = 0, s3 = 0;
          const Real y = cells[j];
          for (int k = 0; k < n; ++k) {
            const Real* row = cells + k * stride;
            s0 = s0 + row[j] * y;
            s1 = s1 + row[j + 1] * y;
            s2 = s2 + row[j + 2] * y;
            s3 = s3 + row[j + 3] * y;
          }
          total = total + s0 + s1 + s2 + s3;
        }
    benchmark::DoNotOptimize(total);
  }
}

}  // namespace

BENCHMARK(BM_Determinant)->Arg(5)->Arg(10)->Arg(20);
BENCHMARK(BM_Inverse)->Arg(5)->Arg(10)->Arg(20);
BENCHMARK(BM_EchelonForm)->Arg(5)->Arg(10)->Arg(20);
BENCHMARK(BM_MatrixPower127)->Arg(5)->Arg(10)->Arg(20);
BENCHMARK(BM_SolveLinearSystem)->Arg(5)->Arg(10)->Arg(20);
BENCHMARK(BM_BoundEchelon)->Arg(20);
BENCHMARK(BM_BoundSolve)->Arg(20);
BENCHMARK(BM_BoundInverse)->Arg(20);
BENCHMARK(BM_BoundPower127)->Arg(20);
