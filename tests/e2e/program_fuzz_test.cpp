// The random driver of whole-program fuzzing (program_fuzz/program_fuzz.h): runs of mcalc with
// random input in fresh working directories, each checked for how it ended, for keys that
// waited too long and for files lost or half-written; the screens reached are counted. The
// input is reactive (each screen answered as it shows) or blind (keys and bytes queued before
// the run without looking).
//
// MCALC_FUZZ_SEED     seed of the runs (default 20261224); run r uses the seed and r
// MCALC_FUZZ_SECONDS  keep making runs for this long (default: a fixed 60 reactive runs and 600
//                     blind ones)
// MCALC_FUZZ_RUN      make only this run of the seed, to replay a failure (its input is printed)
// MCALC_FUZZ_ACTIONS  screens answered per reactive run (default 160), keys per blind run (400)
// MCALC_FUZZ_REPORT   write the screens reached, with the number of runs reaching each, there
#include "e2e/program_fuzz/program_fuzz.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using program_fuzz::RunResult;

long envNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::strtol(v, nullptr, 10) : fallback;
}

// The longest a key may wait for its answer, and the CPU time that shows that the program
// itself spent it (a wait with little CPU time is the machine busy with others).
constexpr double kKeyBudgetMs = 1000;
constexpr double kKeyCpuMs = 500;
// A run that takes this long is a hang: the watchdog prints the run and stops the process.
constexpr int kRunLimitSeconds = 60;

fs::path freshDirectory() {
  std::string tmpl = (fs::temp_directory_path() / "mcalc-fuzz-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  return fs::path(::mkdtemp(buf.data()));
}

// What a sweep of runs found.
struct Sweep {
  long runs = 0, failed = 0, confirmed = 0;
  std::size_t reached = 0;  // screens reached by any run
  std::string unreached;
  bool fixed = false;  // the fixed runs of `make test`, not a timed or replayed sweep
};

// Runs of one input mode with the seed of MCALC_FUZZ_SEED, run r seeded with the seed and r:
// `defaultRuns` of them, or as many as MCALC_FUZZ_SECONDS allows, or only MCALC_FUZZ_RUN. Each
// failure is reported in full (the first ten), with the line that replays it. Shard k of n
// makes the runs r with r % n == k, so that the shards, each a test of its own, run in
// parallel.
Sweep sweep(program_fuzz::RunOptions::Input input, long defaultRuns, int defaultActions,
            int shard = 0, int shards = 1) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string test = std::string(info->test_suite_name()) + "." + info->name();
  const auto seed = static_cast<unsigned>(envNumber("MCALC_FUZZ_SEED", 20261224));
  const long seconds = envNumber("MCALC_FUZZ_SECONDS", 0);
  const long only = envNumber("MCALC_FUZZ_RUN", -1);
  const int actions = static_cast<int>(envNumber("MCALC_FUZZ_ACTIONS", defaultActions));
  const char* reportPath = std::getenv("MCALC_FUZZ_REPORT");
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };

  std::atomic<long> current{-1};
  std::atomic<double> runStarted{0};
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (current >= 0 && elapsed() - runStarted > kRunLimitSeconds) {
        std::fprintf(stderr, "program fuzz: run %ld of seed %u takes over %d s: a hang\n",
                     current.load(), seed, kRunLimitSeconds);
        std::fflush(stderr);
        std::abort();
      }
    }
  });

  const std::size_t screens = program_fuzz::screenNames().size();
  std::vector<long> reachedBy(screens, 0);
  Sweep out;
  out.fixed = only < 0 && seconds == 0;
  long waiting = 0, keys = 0, bytes = 0, busy = 0;
  double slowest = 0, slowestCpu = 0;
  std::string slowestWhere;
  std::vector<std::string> failures;
  for (long run = only >= 0 ? only : shard;; run += shards) {
    if (only >= 0 ? run > only || run % shards != shard
                  : (seconds > 0 ? elapsed() >= seconds : run >= defaultRuns))
      break;
    std::seed_seq seq{seed, static_cast<unsigned>(run)};
    program_fuzz::RandomChoices choices(seq);
    const fs::path dir = freshDirectory();
    program_fuzz::RunOptions options;
    options.runDir = MCALC_RUN_DIR;
    options.workDir = dir;
    options.input = input;
    options.maxActions = actions;
    const std::string replay = "MCALC_FUZZ_SEED=" + std::to_string(seed) +
                               " MCALC_FUZZ_RUN=" + std::to_string(run) + " --gtest_filter=" + test;
    program_fuzz::setCrashNote("\nprogram fuzz: the run that died: " + replay + "\n");
    runStarted = elapsed();
    current = run;
    const RunResult r = program_fuzz::runOnce(options, choices, choices);
    current = -1;
    std::error_code ec;
    fs::permissions(dir / "RO.MAT", fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);

    ++out.runs;
    keys += r.keysRead;
    bytes += r.bytesSent;
    out.confirmed += r.end == RunResult::End::confirmed;
    waiting += r.end == RunResult::End::waiting;
    for (std::size_t i = 0; i < screens; ++i) reachedBy[i] += r.reached[i];
    if (std::getenv("MCALC_FUZZ_DEBUG") != nullptr && r.end == RunResult::End::waiting)
      std::printf("run %ld waits at %s after %ld actions\n", run, r.waitingAt.c_str(), r.actions);
    std::vector<std::string> problems = r.problems;
    if (r.slowestKeyMs > kKeyBudgetMs) {
      if (r.slowestKeyCpuMs > kKeyCpuMs)
        problems.push_back("a key waited " + std::to_string(r.slowestKeyMs) + " ms (" +
                           std::to_string(r.slowestKeyCpuMs) + " ms CPU) at " + r.slowestKeyScreen);
      else
        ++busy;
    }
    if (r.slowestKeyMs > slowest) {
      slowest = r.slowestKeyMs;
      slowestCpu = r.slowestKeyCpuMs;
      slowestWhere = replay + " at " + r.slowestKeyScreen;
    }
    if (!problems.empty() || only >= 0) {
      std::string text = replay + ":\n";
      for (const std::string& p : problems) text += "  " + p + "\n";
      text += r.input + "\n";
      if (problems.empty())
        std::printf("%s", text.c_str());
      else if (++out.failed <= 10)  // the first ones in full; the long runs go on
        failures.push_back(text);
    }
  }
  done = true;
  watchdog.join();

  for (std::size_t i = 0; i < screens; ++i) {
    if (reachedBy[i] > 0)
      ++out.reached;
    else
      out.unreached += " [" + program_fuzz::screenNames()[i] + "]";
  }
  std::printf(
      "program fuzz (%s): seed %u, %ld runs in %.0f s: %ld keys read, %ld bytes sent; %ld ended "
      "through the End confirmation, %ld waiting for keys, %ld failed; screens reached %zu of "
      "%zu (%.0f%%); slowest key %.1f ms (%.1f ms CPU, %s); %ld keys over %.0f ms with the CPU "
      "elsewhere\n",
      test.c_str(), seed, out.runs, elapsed(), keys, bytes, out.confirmed, waiting, out.failed,
      out.reached, screens, 100.0 * static_cast<double>(out.reached) / static_cast<double>(screens),
      slowest, slowestCpu, slowestWhere.c_str(), busy, kKeyBudgetMs);
  if (!out.unreached.empty()) std::printf("program fuzz: not reached:%s\n", out.unreached.c_str());
  if (reportPath != nullptr) {
    std::ofstream report(reportPath);
    for (std::size_t i = 0; i < screens; ++i)
      report << reachedBy[i] << "\t" << program_fuzz::screenNames()[i] << "\n";
  }
  for (const std::string& f : failures) ADD_FAILURE() << f;
  ::testing::Test::RecordProperty("runs", static_cast<int>(out.runs));
  ::testing::Test::RecordProperty("screens reached", static_cast<int>(out.reached));
  return out;
}

TEST(ProgramFuzz, ReactiveRandomInputNeverBreaksTheProgram) {
  const Sweep s = sweep(program_fuzz::RunOptions::Input::reactive, 60, 160);
  if (s.fixed) {
    // The fixed runs reach most screens; fewer means the driver lost its way.
    const std::size_t screens = program_fuzz::screenNames().size();
    EXPECT_GE(s.reached * 10, screens * 7) << "unreached:" << s.unreached;
    EXPECT_GT(s.confirmed, 0);
  }
}

// Keys and bytes typed without looking at the screen: whatever a user types and whatever a
// terminal sends, mcalc ends only through the End confirmation or waits for more keys. 600
// runs of 400 keys, in four shards.
class BlindRandomKeys : public ::testing::TestWithParam<int> {};

TEST_P(BlindRandomKeys, NeverBreakTheProgram) {
  const Sweep s = sweep(program_fuzz::RunOptions::Input::blind, 600, 400, GetParam(), 4);
  if (s.fixed) {
    EXPECT_GT(s.confirmed, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(ProgramFuzz, BlindRandomKeys, ::testing::Range(0, 4));

// The inputs of the libFuzzer target kept in fuzz/corpus_keys (seeds, and inputs of its runs
// that together reach every screen) replay here the way the target runs them.
// MCALC_FUZZ_CORPUS replays another directory; with MCALC_FUZZ_REPORT the screens each input
// reaches are written there (to choose the inputs worth keeping).
TEST(ProgramFuzz, TheKeyStreamCorpusReplays) {
  const char* other = std::getenv("MCALC_FUZZ_CORPUS");
  const fs::path corpus =
      other != nullptr ? fs::path(other) : fs::path(MCALC_SOURCE_DIR) / "fuzz/corpus_keys";
  const char* reportPath = std::getenv("MCALC_FUZZ_REPORT");
  std::ofstream report;
  if (reportPath != nullptr) report.open(reportPath);
  std::vector<fs::path> inputs;
  for (const auto& e : fs::directory_iterator(corpus)) inputs.push_back(e.path());
  std::sort(inputs.begin(), inputs.end());
  ASSERT_FALSE(inputs.empty());
  const std::size_t screens = program_fuzz::screenNames().size();
  std::vector<bool> reached(screens, false);
  for (const fs::path& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const fs::path dir = freshDirectory();
    const RunResult r = program_fuzz::runFuzzInput(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), MCALC_RUN_DIR, dir);
    std::error_code ec;
    fs::remove_all(dir, ec);
    for (std::size_t i = 0; i < screens; ++i) reached[i] = reached[i] || r.reached[i];
    if (report.is_open()) {
      report << input.filename().string() << "\t" << bytes.size();
      for (std::size_t i = 0; i < screens; ++i)
        if (r.reached[i]) report << "\t" << i;
      report << "\n";
    }
    std::string text;
    for (const std::string& p : r.problems) text += "  " + p + "\n";
    EXPECT_TRUE(r.problems.empty()) << input << ":\n" << text << r.input;
  }
  const auto count = std::count(reached.begin(), reached.end(), true);
  std::printf("key stream corpus: %zu inputs, screens reached %ld of %zu\n", inputs.size(),
              static_cast<long>(count), screens);
  // The kept inputs were chosen to reach every screen together.
  if (other == nullptr) {
    EXPECT_GE(static_cast<std::size_t>(count) * 10, screens * 9);
  }
}

}  // namespace
