// The driver of the fuzz runs (program_fuzz.h): the headless backend with the user behind it,
// the run itself and the checks of how it ended.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>

#include "e2e/program_fuzz/directory.h"
#include "e2e/program_fuzz/program_fuzz.h"
#include "e2e/program_fuzz/screens.h"
#include "e2e/program_fuzz/user.h"
#include "e2e/run_support.h"
#include "platform/headless.h"

#if defined(__has_include)
#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define PROGRAM_FUZZ_DEATH_CALLBACK 1
#endif
#endif

namespace program_fuzz {
namespace fs = std::filesystem;

std::size_t Choices::weighted(std::initializer_list<unsigned> weights) {
  unsigned total = 0;
  for (unsigned w : weights) total += w;
  unsigned x = below(total);
  std::size_t i = 0;
  for (unsigned w : weights) {
    if (x < w) return i;
    x -= w;
    ++i;
  }
  return weights.size() - 1;
}

unsigned RandomChoices::below(unsigned n) {
  return n <= 1 ? 0 : std::uniform_int_distribution<unsigned>(0, n - 1)(gen_);
}

unsigned ByteChoices::below(unsigned n) {
  if (n <= 1) return 0;
  unsigned v = 0;
  for (unsigned span = 1; span < n && pos_ < size_; span <<= 8) v = v << 8 | data_[pos_++];
  return v % n;
}

// Crash note: what a sanitizer report is followed by, so that a run that dies can be replayed.

namespace {
std::string& crashNote() {
  static std::string note;
  return note;
}

#ifdef PROGRAM_FUZZ_DEATH_CALLBACK
void printCrashNote() {
  const std::string& note = crashNote();
  if (note.empty()) return;
  const ssize_t ignored = ::write(2, note.data(), note.size());
  (void)ignored;
}
#endif
}  // namespace

void setCrashNote(std::string note) {
#ifdef PROGRAM_FUZZ_DEATH_CALLBACK
  static const bool installed = [] {
    __sanitizer_set_death_callback(printCrashNote);
    return true;
  }();
  (void)installed;
#endif
  crashNote() = std::move(note);
}

namespace {

double nowMs(clockid_t clock) {
  timespec ts{};
  ::clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The headless backend with the user behind it: each key read that finds nothing queued asks
// the user, every presented screen is matched against the signatures, and the wall time
// between two key reads is measured.
class Driver : public platform::HeadlessBackend {
 public:
  Driver(RunResult& r, int maxActions, bool reactive)
      : r_(r), maxActions_(maxActions), reactive_(reactive) {
    r_.reached.assign(signatures().size(), false);
  }

  int readKey() override {
    const double wall = nowMs(CLOCK_MONOTONIC), cpu = nowMs(CLOCK_THREAD_CPUTIME_ID);
    if (lastWall_ >= 0) {
      const double gap = wall - lastWall_;
      if (gap > r_.slowestKeyMs) {
        r_.slowestKeyMs = gap;
        r_.slowestKeyCpuMs = cpu - lastCpu_;
        r_.slowestKeyScreen = contextName(context_);
      }
    }
    if (presents() != seenPresents_) {
      seenPresents_ = presents();
      observe();
    }
    // Bytes that decode to no key leave the queue empty: the user then acts again.
    while (reactive_ && keysLeft() == 0) {
      if (!user_->ending && r_.actions < maxActions_ && !choicesDone()) {
        ++r_.actions;
        user_->act(context_, *screen_);
      } else if (endingSteps_ > 0) {
        // Out of budget: a few more answers that head for the End confirmation.
        user_->ending = true;
        --endingSteps_;
        user_->act(context_, *screen_);
      } else {
        break;
      }
    }
    contextAtRead_ = context_;
    const int k = HeadlessBackend::readKey();  // throws ScriptExhausted when nothing is left
    lastKey_ = k;
    ++r_.keysRead;
    lastWall_ = nowMs(CLOCK_MONOTONIC);
    lastCpu_ = nowMs(CLOCK_THREAD_CPUTIME_ID);
    return k;
  }

  void setUser(User* user) { user_ = user; }
  void setChoicesDone(std::function<bool()> f) { choicesDone = std::move(f); }
  void setEnding(int steps) { endingSteps_ = steps; }
  Context contextAtLastRead() const { return contextAtRead_; }
  int lastKey() const { return lastKey_; }

 private:
  void observe() {
    screen_ = std::make_unique<Screen>(presented());
    context_ = contextOf(*screen_);
    const auto& sigs = signatures();
    const ContextSet here = in({context_});
    for (std::size_t i = 0; i < sigs.size(); ++i)
      if (!r_.reached[i] && (sigs[i].contexts & here) != 0 && sigs[i].seen(*screen_))
        r_.reached[i] = true;
    // Only where results are shown: prompts, error boxes and the entry echo what was typed.
    // The menu shows M in rows 3-9 (below them the value-of-n and name boxes may overflow);
    // the result screens, column views and page pauses show results in rows 1-20.
    const bool results = context_ == Context::result || context_ == Context::columnView ||
                         (context_ == Context::anyKey && !screen_->rowHas(22, "*** "));
    const int lastRow = context_ == Context::menu ? 10 : results ? 20 : 0;
    if (!nonNumberReported_ && lastRow > 0 && showsNonNumber(*screen_, lastRow)) {
      nonNumberReported_ = true;
      r_.problems.push_back("a number that is not one on the screen (" +
                            std::string(contextName(context_)) + "):\n" + screenText());
    }
  }

  User* user_ = nullptr;
  RunResult& r_;
  int maxActions_;
  bool reactive_;
  std::function<bool()> choicesDone = [] { return false; };
  int endingSteps_ = 0;
  int seenPresents_ = -1;
  std::unique_ptr<Screen> screen_ = std::make_unique<Screen>(platform::ScreenBuffer{});
  Context context_ = Context::unknown;
  Context contextAtRead_ = Context::unknown;
  int lastKey_ = -1;
  double lastWall_ = -1, lastCpu_ = 0;
  bool nonNumberReported_ = false;
};

// A file-size limit for the time of the run: writes beyond it fail as on a full disk (with
// SIGXFSZ ignored, as the terminal program ignores it, so that a write fails instead).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(long bytes) : active_(bytes > 0) {
    if (!active_) return;
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lim = old_;
    lim.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &lim);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    if (!active_) return;
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  bool active_;
  rlimit old_{};
  void (*oldHandler_)(int) = SIG_DFL;
};

class CurrentDirectory {
 public:
  explicit CurrentDirectory(const fs::path& p) : old_(fs::current_path()) { fs::current_path(p); }
  ~CurrentDirectory() { fs::current_path(old_); }

 private:
  fs::path old_;
};
}  // namespace

RunResult runOnce(const RunOptions& options, Choices& c, Choices& bulk) {
  using Input = RunOptions::Input;
  RunResult r;
  const DirectoryPlan plan = choosePlan(c);
  const std::vector<MatrixName> names =
      prepareDirectory(options.runDir, options.workDir, plan, bulk);
  const Snapshot before = takeSnapshot(options.workDir);

  Driver driver(r, options.maxActions, options.input == Input::reactive);
  User user(c, bulk, driver, names, r);
  driver.setUser(&user);
  const std::vector<std::string> args = user.chooseCommandLine();
  r.input = "args:";
  for (const std::string& a : args) r.input += " [" + a + "]";
  r.input += "\ninput: " + std::string(options.input == Input::raw     ? "(raw) "
                                       : options.input == Input::blind ? "(blind) "
                                                                       : "");
  driver.setPrinterFails(c.percent(8));
  driver.setTimeOfDayMs(bulk.below(86400000u));
  user.setNoise(c.percent(20) ? static_cast<unsigned>(c.between(30, 70))
                              : static_cast<unsigned>(c.between(3, 15)));
  driver.setEnding(c.percent(85) ? 60 : 0);
  if (options.input == Input::blind) user.typeBlind(options.maxActions);
  if (auto* bc = dynamic_cast<ByteChoices*>(&c); bc != nullptr) {
    driver.setChoicesDone([bc] { return bc->exhausted(); });
    // Raw mode: the rest of the fuzzer's input is the terminal's byte stream, cut into bursts
    // at every byte 0xFE (where the terminal pauses).
    if (options.input == Input::raw) {
      std::string burst;
      for (char ch : bc->rest()) {
        if (ch != '\xFE') {
          burst += ch;
          continue;
        }
        user.bytes(burst);
        burst.clear();
      }
      user.bytes(burst);
    }
  }

  e2e::McalcRun run;
  {
    const CurrentDirectory cd(options.workDir);
    const FileSizeLimit limit(plan.fileSizeLimit);
    run = e2e::runMcalc(args, driver);
  }
  switch (run.end) {
    case e2e::McalcRun::End::exited:
      if (run.code != 0 || !run.stderrText.empty() || !run.stdoutText.empty())
        r.problems.push_back("ended with code " + run.outcome + ": " + run.stdoutText +
                             run.stderrText);
      else if (driver.contextAtLastRead() != Context::endConfirm ||
               (driver.lastKey() != 'y' && driver.lastKey() != 'Y'))
        r.problems.push_back(std::string("ended with 0 but not through the End confirmation (") +
                             contextName(driver.contextAtLastRead()) + ", last key " +
                             std::to_string(driver.lastKey()) + ")");
      else if (!run.startScreenRestored)
        r.problems.push_back("ended without the start-up screen restored");
      else
        r.end = RunResult::End::confirmed;
      break;
    case e2e::McalcRun::End::keysRanOut:
      r.end = RunResult::End::waiting;
      r.waitingAt = contextName(driver.contextAtLastRead());
      break;
    case e2e::McalcRun::End::failed:
      r.problems.push_back(run.failure);
      break;
  }
  // The printer gets plain text: printable characters and line ends.
  for (const char ch : run.printerText)
    if ((static_cast<unsigned char>(ch) < 32 && ch != '\n') || ch == 127) {
      r.problems.push_back("control character " + std::to_string(static_cast<unsigned char>(ch)) +
                           " sent to the printer");
      break;
    }
  checkDirectory(before, takeSnapshot(options.workDir), r.problems, r.newFiles);
  if (!r.problems.empty()) r.end = RunResult::End::failed;
  return r;
}

RunResult runFuzzInput(const std::uint8_t* data, std::size_t size, const fs::path& runDir,
                       const fs::path& workDir) {
  ByteChoices choices(size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);
  RunOptions options;
  options.runDir = runDir;
  options.workDir = workDir;
  options.maxActions = 2000;  // the input's length is the bound
  if (size > 0 && (data[0] & 1) != 0) options.input = RunOptions::Input::raw;
  // Files, matrix cells and long texts come from a generator seeded by the input, so that the
  // rest of its bytes are the user's decisions.
  std::seed_seq seed{choices.below(1u << 16)};
  RandomChoices bulk(seed);
  RunResult r = runOnce(options, choices, bulk);
  if (r.slowestKeyMs > 1000 && r.slowestKeyCpuMs > 500) {
    r.problems.push_back("a key waited " + std::to_string(r.slowestKeyMs) + " ms at " +
                         r.slowestKeyScreen);
    r.end = RunResult::End::failed;
  }
  return r;
}

}  // namespace program_fuzz
