// tests/e2e/program_fuzz/program_fuzz.h: whole-program fuzzing on the headless backend, shared
// by the random driver (tests/e2e/program_fuzz_test.cpp) and the libFuzzer target
// (fuzz/key_stream_fuzz.cpp).
//
// A run gives mcalc a working directory of data files and matrix files (directory.h), a command
// line and a stream of input. In the reactive mode the input answers what the program shows:
// each time the program waits for a key and nothing is queued, the driver recognises the
// presented screen (screens.h) and the user model (user.h) queues what a user, a terminal or a
// cat on the keyboard might send there. In the blind mode the keys are queued before the run
// without looking; in the raw mode they are the fuzzer's bytes. Every choice comes from a
// `Choices` source: a seeded random generator for the driver, the fuzzer's input bytes for
// libFuzzer, so one seed or one input always replays the same run. Each run is then checked:
// how it ended, how long each key waited for its answer, what became of every file of the
// directory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace program_fuzz {

// Where the driver's choices come from.
class Choices {
 public:
  virtual ~Choices() = default;
  // A number in 0 .. n-1 (n >= 1).
  virtual unsigned below(unsigned n) = 0;
  // True once the source has nothing more to give: the run then stops typing.
  virtual bool exhausted() const = 0;
  // Index drawn with the given weights.
  std::size_t weighted(std::initializer_list<unsigned> weights);
  bool percent(unsigned p) { return below(100) < p; }
  int between(int lo, int hi) {
    return lo + static_cast<int>(below(static_cast<unsigned>(hi - lo + 1)));
  }
};

class RandomChoices : public Choices {
 public:
  explicit RandomChoices(std::seed_seq& seed) : gen_(seed) {}
  unsigned below(unsigned n) override;
  bool exhausted() const override { return false; }

 private:
  std::mt19937 gen_;
};

// The fuzzer's bytes, one or two per choice; past the end every choice is 0 and exhausted.
class ByteChoices : public Choices {
 public:
  ByteChoices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  unsigned below(unsigned n) override;
  bool exhausted() const override { return pos_ >= size_; }
  // The unread rest, for a run that feeds raw bytes.
  std::string_view rest() const {
    return {reinterpret_cast<const char*>(data_ + pos_), size_ - pos_};
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The screens a run can show, as signatures of their visible texts (titles, key bars, boxes).
// `reached` is indexed like screenNames().
const std::vector<std::string>& screenNames();
using Reached = std::vector<bool>;

// Everything about one run but its key stream.
struct RunOptions {
  std::filesystem::path runDir;   // the built run directory to copy
  std::filesystem::path workDir;  // an empty directory, the run's working directory
  enum class Input {
    reactive,  // each screen answered as it shows
    blind,     // maxActions keys and bursts queued before the run, then F5 y
    raw,       // libFuzzer's raw mode: the rest of the fuzzer's input is the terminal's bytes
  } input = Input::reactive;
  int maxActions = 200;  // reactive: screens answered before the run stops typing
};

struct RunResult {
  enum class End { confirmed, waiting, failed } end = End::failed;
  std::vector<std::string> problems;  // empty when every check passed
  std::string input;                  // the input as sent, readable, for the report
  Reached reached;
  long keysRead = 0;
  long bytesSent = 0;
  long actions = 0;
  double slowestKeyMs = 0;  // the longest wall time from one key read to the next
  double slowestKeyCpuMs = 0;
  std::string slowestKeyScreen;  // the screen signature when it was read
  std::vector<std::string> newFiles;
  std::string waitingAt;  // the screen that waits for keys when the input ran out
};

// One whole run in options.workDir (prepared here): mcalc with the chosen command line and
// input (through e2e::runMcalc), then every check. The decisions (which key, which screen
// action, which plan) come from `choices`, the bulk data (files, matrix cells, long texts) from
// `bulk`, which may be the same source. The process's current directory is changed for the run and
// put back.
RunResult runOnce(const RunOptions& options, Choices& choices, Choices& bulk);

// One input of the libFuzzer target (fuzz/key_stream_fuzz.cpp), also replayed by the test
// suite: byte 0 bit 0 picks raw mode, the next bytes seed the bulk data, the rest are the
// decisions (or, in raw mode, after the first few decisions, the terminal's bytes).
RunResult runFuzzInput(const std::uint8_t* data, std::size_t size,
                       const std::filesystem::path& runDir, const std::filesystem::path& workDir);

// Text of the run that the sanitizers' death report prints (set by runOnce while it runs).
void setCrashNote(std::string note);

}  // namespace program_fuzz
