/*
 * Checks how a run of the program begins: the command line parser by itself, then whole runs
 * through the title, the shortcut past it and the data files read at start-up. The whole runs work
 * in a ScratchDir that is made first; a test then rewrites or removes a data file in it, and only
 * after that starts the program. What happened is read from the recorded pauses, marks and output
 * texts, or from the screen attributes where the look matters. A run whose script is used up ends
 * with the outcome "keys", which here means that the program got as far as waiting for input.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/real.h"
#include "e2e/run_support.h"
#include "platform/headless.h"
#include "platform/terminal.h"
#include "shell/program.h"
#include "test_support.h"

namespace {

using testing_support::ScratchDir;

TEST(CommandLine, OnlyAValidWayAndOrderOrNameIsAShortcut) {
  struct Case {
    std::vector<std::string> args;
    bool valid;
    char way;
    int order;
  };
  // The rows fix the accepted forms: only the first character of the way counts ("13" is way 1),
  // and the order must lie in 2 to 20. A leading "$" means hexadecimal, so "$14" is 20 and passes
  // while "$15" is 21 and fails. Leading spaces and a plus sign are accepted, a trailing space or
  // letter is not.
  const Case cases[] = {
      {{"1", "20"}, true, '1', 20},
      {{"3", "2"}, true, '3', 2},
      {{"13", "5"}, true, '1', 5},
      {{"1", "$A"}, true, '1', 10},
      {{"3", "$14"}, true, '3', 20},
      {{"1", "  7"}, true, '1', 7},
      {{"1", "+5"}, true, '1', 5},
      {{"1", "21"}, false, 0, 0},
      {{"1", "1"}, false, 0, 0},
      {{"1", "x"}, false, 0, 0},
      {{"4", "5"}, false, 0, 0},
      {{"1", "300"}, false, 0, 0},
      {{"1"}, false, 0, 0},
      {{}, false, 0, 0},
      {{"1", "-5"}, false, 0, 0},
      {{"1", "5 "}, false, 0, 0},
      {{"1", ""}, false, 0, 0},
      {{"1", "$15"}, false, 0, 0},
      {{"1", "5x"}, false, 0, 0},
      {{"", "5"}, false, 0, 0},
      {{"1", "99999999999999999999"}, false, 0, 0},
  };
  for (const Case& c : cases) {
    shell::Shortcut s = shell::parseCommandLine(c.args);
    // With no arguments there is no args[0] to read, hence the separate label.
    std::string label =
        c.args.empty() ? "(none)" : c.args[0] + (c.args.size() > 1 ? " [" + c.args[1] + "]" : "");
    EXPECT_EQ(s.valid, c.valid) << label;
    // The zeros in the rejected rows are placeholders: way and order are compared only for a valid
    // shortcut.
    if (c.valid) {
      EXPECT_EQ(s.way, c.way) << label;
      EXPECT_EQ(s.order, c.order) << label;
    }
  }
  // For way 2 the second argument is a name, not an order, and a third argument does not make the
  // shortcut invalid.
  shell::Shortcut byName = shell::parseCommandLine({"2", "m+x.txt", "extra"});
  EXPECT_TRUE(byName.valid);
  EXPECT_EQ(byName.way, '2');
  EXPECT_EQ(byName.name, "m+x.txt");  // taken unchanged
}

using e2e::McalcRun;
using e2e::runMcalc;

std::size_t countOf(const std::vector<int>& v, int x) {
  return static_cast<std::size_t>(std::count(v.begin(), v.end(), x));
}

TEST(Startup, TheTitleDissolvesPausesShadesAndWaitsForAKey) {
  ScratchDir dir(true);
  // The "x" answers the wait at the end of the title, so the mark shows the screen that follows
  // it.
  McalcRun r = runMcalc({}, "x<mark>");
  EXPECT_EQ(r.outcome, "keys");
  // Must stop the test when it fails, because the lines below index up to pause 2001.
  ASSERT_GE(r.pauses.size(), 2002u);
  EXPECT_EQ(std::vector<int>(r.pauses.begin(), r.pauses.begin() + 2000), std::vector<int>(2000, 1));
  EXPECT_EQ(r.pauses[2000], 3000);
  EXPECT_EQ(r.pauses[2001], 5000);
  ASSERT_EQ(r.marks.size(), 1u);
  // After the key: the definition dialog on SCREEN3.
  EXPECT_NE(r.marks[0].find("[1] The matrix will be entered by keyboard"), std::string::npos)
      << r.marks[0];
}

TEST(Startup, WithoutColourTheTitleHasNoShadingPause) {
  ScratchDir dir(true);
  // Byte 2, the colour flag, is 0 here. The 3000 pause stays and the 5000 one, which belongs to
  // the shading, must disappear.
  ScratchDir::writeBytes("ZOR.DTA", {4, 0, 80, 200});
  McalcRun r = runMcalc({}, "x");
  EXPECT_EQ(r.outcome, "keys");
  EXPECT_EQ(countOf(r.pauses, 3000), 1u);
  EXPECT_EQ(countOf(r.pauses, 5000), 0u);
}

// ZOR.DTA byte 2 = 0: what the program writes in colour takes its monochrome look, so the
// status line is reverse video across its whole width, like the picture's own status line, and
// the way chosen in the definition dialog blinks.
TEST(Startup, WithoutColourWrittenTextKeepsItsLook) {
  ScratchDir dir(true);
  ScratchDir::writeBytes("ZOR.DTA", {4, 0, 80, 200});
  // Counts the reverse video cells in a row from column `from`, stopping at the first other cell
  // or after `to`. A full bar gives to - from + 1, for example 71 - 10 + 1 = 62.
  const auto reverseRun = [](const platform::HeadlessBackend& b, int row, int from, int to) {
    int n = 0;
    while (from + n <= to && platform::monoLook(b.attrAt(from + n, row)).reverse) ++n;
    return n;
  };
  {
    // The small result screen's key bar, columns 10-71, and the large one's, 11-69.
    for (const char* order : {"2", "6"}) {
      // A session is used instead of runMcalc with a key string, whose backend is gone on return:
      // the attributes are read after the run. The script is as many Enters as the order, then
      // "0".
      platform::HeadlessSession s(std::string(order[0] == '2' ? 2 : 6, '\r') + "0");
      EXPECT_THROW(shell::runProgram({"1", order}), platform::ScriptExhausted);
      const bool small = order[0] == '2';
      const int from = small ? 10 : 11, to = small ? 71 : 69;
      EXPECT_EQ(reverseRun(s.backend(), 22, from, to), to - from + 1) << "order " << order;
      // The cell just left of the bar must be plain, so the bar starts exactly at `from`.
      EXPECT_FALSE(platform::monoLook(s.backend().attrAt(from - 1, 22)).reverse);
    }
  }
  {
    platform::HeadlessSession s("x2");
    EXPECT_THROW(shell::runProgram({}), platform::ScriptExhausted);
    EXPECT_TRUE(platform::monoLook(s.backend().attrAt(16, 14)).blink);
  }
  // The runs above switched colour off through ZOR.DTA; later tests in this process should not
  // inherit that.
  platform::setColourEnabled(true);
}

TEST(Startup, AShortcutSkipsTheTitle) {
  ScratchDir dir(true);
  // With an empty script the first request for a key ends the run, so the pauses counted are those
  // before any input.
  McalcRun r = runMcalc({"1", "3"}, "");
  EXPECT_EQ(r.outcome, "keys");
  EXPECT_EQ(countOf(r.pauses, 3000), 0u);
  EXPECT_LT(r.pauses.size(), 100u);  // no dissolve
}

TEST(Startup, AMissingCellOrderEndsWithItsMessage) {
  ScratchDir dir(true);
  std::filesystem::remove("EXPLODE");
  McalcRun r = runMcalc({}, "");
  EXPECT_EQ(r.outcome, "0");
  // Compared whole, bell included: this end goes to standard output with exit code 0, unlike the
  // damaged files below, which report on standard error with a nonzero code.
  EXPECT_EQ(r.stdoutText, "\n\a*** INDICES FILE (EXPLODE) NOT FOUND ***\n\n");
}

TEST(Startup, DamagedDataFilesStopStartUpWithAReport) {
  struct Case {
    const char* file;
    std::vector<std::uint8_t> bytes;
    std::string outcome;
    const char* report;
  };
  // Twenty bytes count as two records of 10 bytes, one fewer than the three that are read.
  std::vector<std::uint8_t> twoReals(20, 0);
  const Case cases[] = {
      {"ZOR.DTA", {4, 2, 80, 200}, "201", "ZOR.DTA: byte 2 (colour flag) is 2"},
      {"ZOR.DTA", {4, 1, 80}, "100", "ZOR.DTA: holds 3 record(s), 4 are read"},
      {"LINALG.ERR", twoReals, "100", "LINALG.ERR: holds 2 record(s), 3 are read"},
      {"SCREEN2", std::vector<std::uint8_t>(100, ' '), "100",
       "SCREEN2: damaged file, holds 100 bytes"},
  };
  for (const Case& c : cases) {
    // A new directory for each case keeps one damaged file from reaching the next case.
    ScratchDir dir(true);
    ScratchDir::writeBytes(c.file, c.bytes);
    McalcRun r = runMcalc({}, "");
    EXPECT_EQ(r.outcome, c.outcome) << c.file;
    EXPECT_NE(r.stderrText.find(c.report), std::string::npos) << r.stderrText;
  }
}

}  // namespace

namespace {

// A run replays alone: start-up puts the random generator back to its first state, so a
// random M does not depend on the runs before it in the same process (here one whose order
// of 12 changed the random range).
TEST(Startup, ARandomMatrixDoesNotDependOnEarlierRuns) {
  ScratchDir dir(true);
  const McalcRun alone = runMcalc({"3", "7"}, "<F6><mark><Esc><F5>y");
  (void)runMcalc({"3", "12"}, "<F5>y");
  // Same arguments and keys as `alone`, so a difference between the marks can only come from state
  // left by the runs before.
  const McalcRun after = runMcalc({"3", "7"}, "<F6><mark><Esc><F5>y");
  ASSERT_EQ(alone.marks.size(), 1u);
  ASSERT_EQ(after.marks.size(), 1u);
  EXPECT_EQ(after.marks[0], alone.marks[0]);
}

}  // namespace
