// Random input through the whole program: whatever a user types and whatever bytes a terminal
// sends, mcalc ends only through the End confirmation (exit code 0) or waits for more keys; it
// never crashes, never hangs and never stops with a run-time error. The sanitizers watch every
// step. Bytes go through the terminal's decoder, so invalid UTF-8, NUL, escape sequences known
// and unknown reach the program only as the keys they decode to.
//
// MCALC_MONKEY_SEED     seed of the runs (default 20261222); run r uses the seed and r
// MCALC_MONKEY_SECONDS  keep making runs for this long (default: a fixed 600 runs)
// MCALC_MONKEY_RUN      make only this run of the seed, to replay a failure
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "shell/program.h"
#include "test_support.h"

namespace {

long envNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::strtol(v, nullptr, 10) : fallback;
}

// Keys users press, weighted towards those that do something on most screens.
const std::vector<std::string>& keyPool() {
  static const std::vector<std::string> pool = {
      "0",       "1",      "2",       "3",       "4",      "5",       "6",       "7",
      "8",       "9",      "<Enter>", "<Enter>", "<Esc>",  "<BS>",    "<F1>",    "<F2>",
      "<F3>",    "<F4>",   "<F4>",    "<F6>",    "<F7>",   "<F7>",    "<F8>",    "<F9>",
      "<F10>",   "<Left>", "<Right>", "<Up>",    "<Down>", "<Alt-I>", "<Alt-P>", "<Alt-L>",
      "<Alt-T>", "<Sp>",   "-",       "/",       "^",      ",",       ".",       "e",
      "x",       "*",      "+",       "n",       "N",      "<F5>",    "<255>",   "<0>",
  };
  return pool;
}

// Bytes that decode to no key: invalid and cut UTF-8, NUL, characters whose code-page byte is
// a control code or that the code page lacks, C1 controls, unknown escape sequences.
const std::vector<std::string>& junkPool() {
  static const std::vector<std::string> pool = {
      "\xFF",
      "\x80",
      "\xC3",
      "\xE2\x94",
      "\xC0\xAF",
      "\xED\xA0\x80",
      "\xF4\x90\x80\x80",
      std::string(1, '\0'),
      std::string("\0\0", 2),
      "\xE2\x99\xAA",  // U+266A, 13 in the code page
      "\xE2\x97\x98",  // U+25D8, 8
      "\xE2\x86\x90",  // U+2190, 27
      "\xE2\x82\xAC",
      "\xC2\x9B",
      "\x1B[1;5A",
      "\x1B[15;2~",
      "\x1B[200~",
      "\x1B[?1;2c",
      "\x1B[<0;3;4M",
      "\x1BO5P",
      "\x1BOz",
      "\x1B]0;12 title\x07",
      "\x1B]l34\x1B\\",
      "\x1BP1$r0m\x1B\\",
      "\x1B_5\x07",
      "\x1B(B",
      "\x1B[1;",  // cut by the pause
  };
  return pool;
}

// A burst of what a terminal may send: random bytes, junk, known sequences, Alt keys, Esc.
std::string randomBurst(std::mt19937& gen) {
  static const std::vector<std::string> known = {
      "\x1BOP",
      "\x1B[15~",
      "\x1B[21~",
      "\x1B[[A",
      "\x1B[A",
      "\x1BOD",
      "\x1B[C",
      "\x1BOM",
      "\x1BOq",
      "\x1B[5~",
      "\x1Bt",
      "\x1Bp",
      "\x1BI",
      "\x1B"
      "3",
      "\x1B"
      "0",
      "\x1B",
      "\r",
      "\x7F",
      "\xC3\xA9",
      "\xE2\x96\x91",
  };
  std::uniform_int_distribution<int> kind(0, 3), count(1, 12), byte(0, 255);
  const auto& junk = junkPool();
  std::uniform_int_distribution<std::size_t> pickJunk(0, junk.size() - 1);
  std::uniform_int_distribution<std::size_t> pickKnown(0, known.size() - 1);
  std::string burst;
  for (int n = count(gen); n > 0; --n) switch (kind(gen)) {
      case 0:
        burst += static_cast<char>(byte(gen));
        break;
      case 1:
        burst += junk[pickJunk(gen)];
        break;
      case 2:
        burst += known[pickKnown(gen)];
        break;
      default:  // a parameterised sequence of any final byte
        burst += "\x1B[" + std::to_string(byte(gen)) + ";" + std::to_string(byte(gen) % 16) +
                 static_cast<char>(0x40 + byte(gen) % 63);
    }
  return burst;
}

std::string hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02x ", static_cast<unsigned char>(c));
    out += buf;
  }
  return out;
}

TEST(Monkey, RandomKeysAndBytesNeverBreakTheProgram) {
  testing_support::ScratchDir dir(true);
  const std::vector<std::vector<std::string>> commandLines = {
      {}, {"1", "3"}, {"3", "2"}, {"3", "7"}, {"3", "20"}};
  const auto seed = static_cast<unsigned>(envNumber("MCALC_MONKEY_SEED", 20261222));
  const long seconds = envNumber("MCALC_MONKEY_SECONDS", 0);
  const long only = envNumber("MCALC_MONKEY_RUN", -1);
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                            start)
        .count();
  };
  long runs = 0, ended = 0, waiting = 0, keysTyped = 0, bytesSent = 0, keysRead = 0;
  for (long run = only >= 0 ? only : 0;; ++run) {
    if (only >= 0 ? run > only : (seconds > 0 ? elapsed() >= seconds : run >= 600)) break;
    std::seed_seq seq{seed, static_cast<unsigned>(run)};
    std::mt19937 gen(seq);
    const auto& pool = keyPool();
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    platform::HeadlessSession session;
    platform::HeadlessBackend& input = session.backend();
    std::string log = "x";
    input.addKeys("x");  // the title's key
    for (int k = 0; k < 400; ++k) {
      if (run % 2 == 1 && percent(gen) < 25) {
        const std::string burst = randomBurst(gen);
        input.addBytes(burst);
        log += " [" + hex(burst) + "]";
        bytesSent += static_cast<long>(burst.size());
        continue;
      }
      const std::string& pooled = pool[pick(gen)];
      // "y" only rarely, so that most runs go deep before an End confirmation can end them.
      const std::string& key = (pooled == "<F5>" && run % 3 != 0) ? std::string("n") : pooled;
      input.addKeys(key);
      log += key;
      ++keysTyped;
    }
    input.addKeys("<F5>y");
    const std::size_t queued = input.keysLeft();
    const auto& args = commandLines[static_cast<std::size_t>(run) % commandLines.size()];
    try {
      shell::runProgram(args);
      FAIL() << "runProgram returned";
    } catch (const platform::ProgramEnded& e) {
      ASSERT_EQ(e.code, 0) << "MCALC_MONKEY_SEED=" << seed << " MCALC_MONKEY_RUN=" << run << ": "
                           << e.stderrText << "\ninput: " << log;
      ++ended;
    } catch (const platform::ScriptExhausted&) {
      ++waiting;
    }
    keysRead += static_cast<long>(queued - input.keysLeft());
    ++runs;
  }
  EXPECT_GT(ended, 0);
  std::printf(
      "monkey: seed %u, %ld runs in %lld s: %ld keys typed, %ld bytes sent, %ld key codes "
      "read; %ld ended with 0, %ld waiting for keys\n",
      seed, runs, static_cast<long long>(elapsed()), keysTyped, bytesSent, keysRead, ended,
      waiting);
  RecordProperty("runs", static_cast<int>(runs));
  RecordProperty("ended", static_cast<int>(ended));
  RecordProperty("waiting", static_cast<int>(waiting));
}

// One whole-program case: how it ended, the screens at its marks and the printer text.
struct Outcome {
  std::string end;
  std::vector<std::string> marks;
  std::string printer;
};

// Runs the case's keys, with `junk` bursts between every two keys when it is set.
Outcome runCase(const std::vector<std::string>& args, const std::string& script,
                std::mt19937* junk) {
  testing_support::ScratchDir dir(true);
  platform::HeadlessSession session;
  platform::HeadlessBackend& input = session.backend();
  const std::vector<int> stream = platform::HeadlessBackend::parseKeys(script);
  const auto& pool = junkPool();
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  std::uniform_int_distribution<int> bursts(0, 3);
  for (std::size_t i = 0; i < stream.size(); ++i) {
    if (junk != nullptr)
      for (int n = bursts(*junk); n > 0; --n) input.addBytes(pool[pick(*junk)]);
    input.addKeys("<" +
                  (stream[i] == platform::HeadlessBackend::kMark ? std::string("mark")
                                                                 : std::to_string(stream[i])) +
                  ">");
    if (stream[i] == 0 && i + 1 < stream.size())  // an extended key stays whole
      input.addKeys("<" + std::to_string(stream[++i]) + ">");
  }
  Outcome out;
  try {
    shell::runProgram(args);
  } catch (const platform::ProgramEnded& e) {
    out.end = std::to_string(e.code) + e.stderrText;
  } catch (const platform::ScriptExhausted&) {
    out.end = "keys";
  }
  out.marks = input.marks();
  out.printer = input.printerText();
  return out;
}

// The key scripts of the whole-program cases, once as typed and once with bytes that are no key
// between every two keys: the screens at every mark, the printer text and the end are the same.
// A random matrix depends on how many were made before it in this process, so the comparison
// stops where two runs of the plain script differ from each other.
TEST(Monkey, BytesThatAreNoKeyChangeNothingInAnyWholeProgramCase) {
  namespace fs = std::filesystem;
  std::mt19937 gen(5);
  std::size_t compared = 0;
  for (const auto& e : fs::directory_iterator(fs::path(MCALC_SOURCE_DIR) / "tests/e2e/cases")) {
    std::ifstream in(e.path());
    std::vector<std::string> args;
    std::string script, line;
    while (std::getline(in, line)) {
      if (line.rfind("args: ", 0) == 0) {
        std::istringstream words(line.substr(6));
        for (std::string w; words >> w;) args.push_back(w);
      } else if (line.rfind("keys: ", 0) == 0) {
        script += line.substr(6);
      }
    }
    const Outcome first = runCase(args, script, nullptr);
    const Outcome typed = runCase(args, script, nullptr);
    const Outcome withJunk = runCase(args, script, &gen);
    std::size_t same = 0;
    while (same < first.marks.size() && same < typed.marks.size() &&
           first.marks[same] == typed.marks[same])
      ++same;
    ASSERT_GE(withJunk.marks.size(), same) << e.path();
    for (std::size_t i = 0; i < same; ++i)
      EXPECT_EQ(withJunk.marks[i], typed.marks[i]) << e.path() << " mark " << i + 1;
    compared += same;
    if (first.marks != typed.marks || first.printer != typed.printer) continue;
    EXPECT_EQ(withJunk.marks.size(), typed.marks.size()) << e.path();
    EXPECT_EQ(withJunk.end, typed.end) << e.path();
    EXPECT_EQ(withJunk.printer, typed.printer) << e.path();
  }
  EXPECT_GE(compared, 20u);
  RecordProperty("marks compared", static_cast<int>(compared));
}

}  // namespace
