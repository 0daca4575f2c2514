// bench/program.cpp: what a user waits for after pressing the key of an operation, measured
// through the whole program on the headless backend: from the moment the main menu (or the
// Jordan screen, for the basis) receives the key that starts the operation to the moment the
// finished screen waits for the next key. Everything in between is timed: the result frame,
// the status texts, the computation through an empty result cache, the drawing, and the
// presenting of the screen (the headless backend's copy of the buffer; a terminal adds its own
// output on top).
//
// Every operation 0..9 and the basis view run on matrices of three sorts:
// - random integer matrices of orders 5, 10 and 20 as the generator makes them, and symmetric
//   ones (every eigenvalue real, so that the basis exists);
// - one-decimal cells at order 20 (the floating-point characteristic polynomial);
// - the slowest we could construct at order 20: one Jordan block for -1 and one for 5000, a
//   derogatory matrix with chains of several lengths, eigenvalues clustered within 2e-5, the
//   tridiagonal (-1, 2, -1), ten complex pairs, one complex pair ten times, and 5000 I of
//   order 16, whose (x - 5000)^16 the root finder gives up on;
// - random Jordan structures of order 16..20 in tenths with 1e-9 added to a cell (nearly
//   defective), and with eigenvalues that are no binary fractions (split into clusters).
// Each benchmark cycles through its matrices. Counters: `result`, the share of runs that
// showed the result; `notice`, the share that showed a notice or an error box in its place (no
// inverse, no real eigenvalue, no Jordan form, no basis, out of range); `incomplete`, the share
// whose screen said that not all eigenvalues were found; `slowest_us`, the slowest run. Where the
// Jordan screen refuses every matrix of a kind, its basis benchmark is skipped: F10 then reaches
// the menu, not a basis.
#include "shell/program.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/matrix.h"
#include "jordan/structures.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/images.h"
#include "shell/main_menu.h"
#include "shell/operations.h"
#include "shell/pictures.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the finished screen holds: the operation's own screen, or a notice or error box in
// place of its result, and whether the eigenvalue list was incomplete.
struct Finished {
  bool shown = false;
  bool notice = false;
  bool incomplete = false;
};

bool holds(const std::string& text, std::string_view what) {
  return !what.empty() && text.find(what) != std::string::npos;
}

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

Finished finished(const std::string& text, int op) {
  Finished f;
  const shell::Operation& info = shell::operation(op);
  f.shown = op == 0
                ? holds(text, "Determinant of M")
                : holds(text, trimmed(info.smallTitle)) || holds(text, trimmed(info.largeHeading));
  for (const char* n :
       {"*** ERROR", "WITHOUT INVERSE", "OUT OF RANGE", "NOT REAL EIGENVALUES",
        "NO REAL EIGENVALUE", "HAS NO INVERSE", "NO EIGENVALUE WAS FOUND", "IS NOT KNOWN"})
    f.notice = f.notice || holds(text, n);
  f.incomplete = holds(text, "Not all eigenvalues");
  return f;
}

// The headless backend that times the stretch from the script's last key to the next key
// read: the program then shows its finished screen and waits for the user.
class TimingBackend : public platform::HeadlessBackend {
 public:
  TimingBackend(const std::string& script, int op)
      : HeadlessBackend(script), op_(op), keys_(parseKeys(script).size()) {}
  int readKey() override {
    if (read_ == keys_) {
      elapsed = Clock::now() - start_;
      result = finished(screenText(), op_);
      throw platform::ScriptExhausted{};
    }
    const int key = HeadlessBackend::readKey();
    if (++read_ == keys_) start_ = Clock::now();
    return key;
  }
  Clock::duration elapsed{};
  Finished result;

 private:
  int op_;
  std::size_t keys_;
  std::size_t read_ = 0;
  Clock::time_point start_;
};

// The program's start-up in the built working directory (data files with their defaults,
// pictures), once for the whole benchmark program.
const shell::Pictures& pictures() {
  static const std::unique_ptr<shell::Pictures> loaded = [] {
    if (chdir(MCALC_RUN_DIR) != 0) std::perror(MCALC_RUN_DIR);
    shell::startModules();
    auto p = std::make_unique<shell::Pictures>();
    const char* const names[] = {"SCREEN0", "SCREEN1", "SCREEN2", "SCREEN3", "SCREEN4", "SCREEN5"};
    for (std::size_t i = 0; i < p->screen.size(); ++i)
      screen::loadScreenImage(names[i], p->screen[i]);
    screen::loadCellOrder("ESFARELA", p->esfarela);
    screen::loadCellOrder("EXPLODE", p->explode);
    screen::loadCellOrder("IMPLODE", p->implode);
    p->startupRow = 5;
    return p;
  }();
  return *loaded;
}

Matrix square(int n) {
  Matrix m;
  m.rows = m.cols = static_cast<std::uint8_t>(n);
  return m;
}

// Integer cells as the program's generator draws them: magnitudes 0..range-1 with a random
// sign, range 9 up to order 5, 5 below order 10, 3 from order 10.
std::vector<Matrix> randomIntegers(int n) {
  std::mt19937_64 g(1000u + static_cast<unsigned>(n));
  const int range = n <= 5 ? 9 : n >= 10 ? 3 : 5;
  std::uniform_int_distribution<int> draw(0, range - 1);
  std::vector<Matrix> out(16, square(n));
  for (Matrix& m : out)
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        const int s = draw(g), v = draw(g);
        m.cell(i, j) = (s % 2 == 1 && v != 0) ? -v : v;
      }
  return out;
}

// Cells -9.9..9.9 in steps of 0.1, as typed: the characteristic polynomial takes the
// floating-point path.
// Symmetric integer cells: every eigenvalue real, so the basis of the Jordan form exists.
std::vector<Matrix> randomSymmetric(int n) {
  std::vector<Matrix> out = randomIntegers(n);
  for (Matrix& m : out)
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j < i; ++j) m.cell(i, j) = m.cell(j, i);
  return out;
}

std::vector<Matrix> randomDecimals(int n) {
  std::mt19937_64 g(2000u + static_cast<unsigned>(n));
  std::uniform_int_distribution<int> tenths(-99, 99);
  std::vector<Matrix> out(16, square(n));
  for (Matrix& m : out)
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) m.cell(i, j) = tenths(g) / 10.0L;
  return out;
}

// P J P^-1 for four unimodular integer P.
std::vector<Matrix> similarTo(const std::vector<jordan_test::Block>& blocks, unsigned seed) {
  std::mt19937 gen(seed);
  const Matrix j = jordan_test::jordanMatrix(blocks);
  std::vector<Matrix> out;
  for (int k = 0; k < 4; ++k) out.push_back(jordan_test::similarTo(j, gen));
  return out;
}

std::vector<Matrix> clustered() {
  std::vector<jordan_test::Block> blocks;
  for (int k = 0; k < 20; ++k) blocks.push_back({1 + k * 1e-6L, 0, 1});
  return similarTo(blocks, 31);
}

std::vector<Matrix> complexPairs() {
  std::vector<jordan_test::Block> blocks;
  for (int k = 1; k <= 10; ++k)
    blocks.push_back({static_cast<Real>(k % 3), static_cast<Real>(k), 1});
  return similarTo(blocks, 41);
}

std::vector<Matrix> repeatedComplex() {
  std::vector<jordan_test::Block> blocks(10, jordan_test::Block{0.5L, 0.7L, 1});
  return similarTo(blocks, 51);
}

std::vector<Matrix> jordan5000() {
  return similarTo({{5000, 0, 20}}, 61);
}

std::vector<Matrix> tridiagonal() {
  Matrix m = square(20);
  for (int i = 1; i <= 20; ++i) {
    m.cell(i, i) = 2;
    if (i > 1) m.cell(i, i - 1) = m.cell(i - 1, i) = -1;
  }
  return {m};
}

std::vector<Matrix> scaledIdentity() {
  Matrix m = square(16);
  for (int i = 1; i <= 16; ++i) m.cell(i, i) = 5000;
  return {m};
}

struct Kind {
  const char* name;
  std::vector<Matrix> (*make)();
};

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> k = {
      {"random5", [] { return randomIntegers(5); }},
      {"random10", [] { return randomIntegers(10); }},
      {"random20", [] { return randomIntegers(20); }},
      {"symmetric5", [] { return randomSymmetric(5); }},
      {"symmetric10", [] { return randomSymmetric(10); }},
      {"symmetric20", [] { return randomSymmetric(20); }},
      {"decimal20", [] { return randomDecimals(20); }},
      {"defective20",
       [] {
         return similarTo({{-1, 0, 20}}, 11);
       }},
      {"derogatory20",
       [] {
         return similarTo({{2, 0, 4},
                           {2, 0, 3},
                           {2, 0, 2},
                           {2, 0, 1},
                           {-1, 0, 3},
                           {-1, 0, 2},
                           {-1, 0, 1},
                           {1, 0, 2},
                           {1, 0, 1},
                           {0, 0, 1}},
                          21);
       }},
      {"clustered20", clustered},
      {"tridiagonal20", tridiagonal},
      {"complex20", complexPairs},
      {"5000I16", scaledIdentity},
      {"repcomplex20", repeatedComplex},
      {"defective5000_20", jordan5000},
      {"nearlydefective20",
       [] {
         std::mt19937 g(71);
         std::vector<Matrix> ms =
             jordan_test::randomStructures(g, 16, [](std::mt19937&) { return Real(0); });
         for (Matrix& m : ms) jordan_test::inTenthsNearlyDefective(m);
         return ms;
       }},
      {"splitblocks20",
       [] {
         std::mt19937 g(72);
         return jordan_test::randomStructures(g, 16, [](std::mt19937& r) {
           return static_cast<Real>(static_cast<int>(r() % 1000)) * 1e-6L;
         });
       }},
  };
  return k;
}

// The keys of each operation; the last one starts it. The power is M^127, the most products
// an exponent takes; the similar matrix takes a random P.
std::string keysOf(int op) {
  switch (op) {
    case 5:
      return "5127<Enter>";
    case 6:
      return "63";
    case shell::kOpBasis:
      return "9<F10>";
    default:
      return std::to_string(op);
  }
}

std::string nameOf(int op) {
  static const char* const names[] = {
      "0_det_rank", "1_inverse", "2_triangular",   "3_eigenvalues", "4_char_poly", "5_power127",
      "6_similar",  "7_minimal", "8_eigenvectors", "9_jordan",      "10_basis"};
  return names[op];
}

void operation(benchmark::State& state, int op, const Kind* kind) {
  const shell::Pictures& p = pictures();
  const std::vector<Matrix> ms = kind->make();
  const std::string keys = keysOf(op);
  std::size_t k = 0;
  int shown = 0, notices = 0, incomplete = 0, runs = 0;
  double slowest = 0;
  for (auto _ : state) {
    TimingBackend backend(keys, op);
    platform::installBackend(&backend);
    platform::resetConsole();
    Matrix m = ms[k++ % ms.size()];
    try {
      shell::mainMenu(m, p);
    } catch (const platform::ScriptExhausted&) {
    }
    platform::installBackend(nullptr);
    const Finished& f = backend.result;
    // Where the Jordan screen refused M, F10 reached the menu: there is no basis to time.
    if (!f.shown && !f.notice) {
      state.SkipWithError("the operation's screen was not reached (no Jordan form to start from)");
      break;
    }
    const double seconds = std::chrono::duration<double>(backend.elapsed).count();
    state.SetIterationTime(seconds);
    slowest = std::max(slowest, seconds);
    shown += f.shown && !f.notice ? 1 : 0;
    notices += f.notice ? 1 : 0;
    incomplete += f.incomplete ? 1 : 0;
    ++runs;
  }
  if (runs == 0) return;
  state.counters["result"] = static_cast<double>(shown) / runs;
  state.counters["notice"] = static_cast<double>(notices) / runs;
  state.counters["incomplete"] = static_cast<double>(incomplete) / runs;
  state.counters["slowest_us"] = slowest * 1e6;
}

// A fixed count: each run also pays for opening the menu (and, for the basis, the Jordan
// screen) outside the timed stretch, so a count chosen from the timed part alone would take
// minutes where the timed part is a notice of microseconds. 32 runs cycle the 16 random
// matrices of a kind twice.
constexpr int kIterations = 32;

const bool registered = [] {
  for (int op = 0; op < shell::kOperationCount; ++op)
    for (const Kind& kind : kinds())
      benchmark::RegisterBenchmark(("Program/" + nameOf(op) + "/" + kind.name).c_str(), operation,
                                   op, &kind)
          ->UseManualTime()
          ->Iterations(kIterations)
          ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
