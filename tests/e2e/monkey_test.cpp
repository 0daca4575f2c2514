// Random keys through the whole program: whatever a user types, mcalc ends only through the End
// confirmation (exit code 0) or waits for more keys; it never crashes, never hangs and never
// stops with a run-time error. The sanitizers watch every step.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "shell/program.h"
#include "test_support.h"

namespace {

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

TEST(Monkey, RandomKeysNeverBreakTheProgram) {
  testing_support::ScratchDir dir(true);
  const std::vector<std::vector<std::string>> commandLines = {
      {}, {"1", "3"}, {"3", "2"}, {"3", "7"}, {"3", "20"}};
  std::mt19937 gen(20261222);
  int ended = 0, waiting = 0;
  for (int run = 0; run < 600; ++run) {
    const auto& pool = keyPool();
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    std::string script = "x";  // the title's key
    for (int k = 0; k < 400; ++k) {
      const std::string& key = pool[pick(gen)];
      // "y" only rarely, so that most runs go deep before an End confirmation can end them.
      script += (key == "<F5>" && run % 3 != 0) ? "n" : key;
    }
    const auto& args = commandLines[static_cast<std::size_t>(run) % commandLines.size()];
    platform::HeadlessSession session(script + "<F5>y");
    try {
      shell::runProgram(args);
      FAIL() << "runProgram returned";
    } catch (const platform::ProgramEnded& e) {
      ASSERT_EQ(e.code, 0) << "run " << run << ": " << e.stderrText << "\nscript: " << script;
      ++ended;
    } catch (const platform::ScriptExhausted&) {
      ++waiting;
    }
  }
  EXPECT_GT(ended, 0);
  RecordProperty("ended", ended);
  RecordProperty("waiting", waiting);
}

}  // namespace
