// What `mcalc --report` makes a script wait for per matrix: the whole analysis of a 20 x 20
// matrix (every operation, the exact part, the checks) and its text or JSON. Each benchmark
// cycles through 16 matrices from a fixed seed (the exact analysis remembers only its last
// two), integer cells as the generator draws them at order 20, or one-decimal cells.
#include "shell/report.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "base/matrix.h"
#include "shell/program.h"

namespace {

std::vector<Matrix> samples(bool decimals) {
  std::mt19937_64 g(2027 + decimals);
  std::uniform_int_distribution<int> cell(-2, 2), tenths(-99, 99);
  std::vector<Matrix> out(16);
  for (Matrix& m : out) {
    m.rows = m.cols = 20;
    for (int i = 1; i <= 20; ++i)
      for (int j = 1; j <= 20; ++j)
        m.cell(i, j) = decimals ? tenths(g) / 10.0L : static_cast<Real>(cell(g));
  }
  return out;
}

template <bool kDecimals, bool kJson>
void report20(benchmark::State& state) {
  shell::startModules();
  const std::vector<Matrix> ms = samples(kDecimals);
  std::size_t k = 0;
  for (auto _ : state) {
    const auto r = shell::analyseForReport(ms[k++ % ms.size()], "bench");
    benchmark::DoNotOptimize(kJson ? shell::reportJson(*r) : shell::reportText(*r, 80));
  }
}

}  // namespace

BENCHMARK(report20<false, false>)->Name("report20/integers/text")->Unit(benchmark::kMillisecond);
BENCHMARK(report20<false, true>)->Name("report20/integers/json")->Unit(benchmark::kMillisecond);
BENCHMARK(report20<true, false>)->Name("report20/decimals/text")->Unit(benchmark::kMillisecond);
BENCHMARK(report20<true, true>)->Name("report20/decimals/json")->Unit(benchmark::kMillisecond);
