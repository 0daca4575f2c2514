#include "platform/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

using platform::Printer;
using platform::PrinterTarget;
using platform::PrinterTiming;
using testing_support::ScratchDir;

// A short patience and grace, so that a target that takes nothing fails the job at once and a
// command that ignores SIGTERM is killed soon. The start check and the end are generous: a new
// command is watched until it reads or ends, and at the end until it finishes, which the
// commands here do at once.
PrinterTiming quick() {
  PrinterTiming t;
  t.patienceMs = 100;
  t.startCheckMs = 20000;
  t.endPatienceMs = 20000;
  t.graceMs = 100;
  return t;
}

// For a command that neither reads nor ends: its first job is not watched for long, and at the
// end it is stopped soon.
PrinterTiming quickStart() {
  PrinterTiming t = quick();
  t.startCheckMs = 20;
  t.endPatienceMs = 100;
  return t;
}

PrinterTarget toFile(const std::string& path) {
  PrinterTarget t;
  t.path = path;
  t.timing = quick();
  return t;
}

PrinterTarget toCommand(const std::string& command, PrinterTiming timing = quick()) {
  PrinterTarget t;
  t.command = command;
  t.timing = timing;
  return t;
}

std::string fileText(const std::string& name) {
  const auto bytes = ScratchDir::readBytes(name);
  return {bytes.begin(), bytes.end()};
}

bool exists(const std::string& name) {
  return std::filesystem::exists(name);
}

// The process ids a command wrote into a file.
std::vector<pid_t> pidsIn(const std::string& name) {
  std::ifstream in(name);
  std::vector<pid_t> pids;
  for (pid_t p; in >> p;) pids.push_back(p);
  return pids;
}

// A process that exists, a zombie not yet waited for included.
bool exists(pid_t pid) {
  return ::kill(pid, 0) == 0;
}

// The children of this process, running or not yet waited for.
std::vector<pid_t> children() {
  std::vector<pid_t> pids;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "children");
    for (pid_t p; in >> p;) pids.push_back(p);
  }
  return pids;
}

// Waits for something a command does on its own; bounded so that a fault fails instead of
// hanging, never a measure of time.
bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 4000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

bool isZombie(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

class PrinterTest : public ::testing::Test {
 protected:
  // As in the program: a write to a pipe whose reader has gone fails instead of ending us.
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }
  // Nothing a printer started outlives it.
  void TearDown() override { EXPECT_TRUE(children().empty()) << "a print command was left"; }
  ScratchDir dir;
};

// One job of a few lines, then the check that ends a job.
bool printJob(Printer& p, const std::string& text) {
  p.write(text);
  p.write("\n");
  p.write(text);
  p.write("\n");
  return p.takeFailure();
}

TEST_F(PrinterTest, AFileTargetIsAppendedToAndACommandReceivesEveryJob) {
  std::ofstream("PRINTER.TXT") << "earlier\n";
  {
    Printer file(toFile("PRINTER.TXT"));
    EXPECT_FALSE(printJob(file, "one"));
    EXPECT_FALSE(printJob(file, "two"));
  }
  EXPECT_EQ(fileText("PRINTER.TXT"), "earlier\none\none\ntwo\ntwo\n");

  Printer command(toCommand("echo $$ >> pids; cat >> piped.txt"));
  EXPECT_FALSE(printJob(command, "one"));
  EXPECT_FALSE(printJob(command, std::string(100000, 'x')));  // more than a pipe holds
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(printJob(command, "more"));
  EXPECT_EQ(command.close(), "");  // waits for the command to finish
  std::string expected =
      "one\none\n" + std::string(100000, 'x') + "\n" + std::string(100000, 'x') + "\n";
  for (int i = 0; i < 30; ++i) expected += "more\nmore\n";
  EXPECT_EQ(fileText("piped.txt"), expected);
  EXPECT_EQ(pidsIn("pids").size(), 1u) << "one command for every job";
}

// Targets that cannot take the text: each job reports the failure once, nothing waits for good
// (a command that does not read is ended, not left asleep), and the program goes on.
TEST_F(PrinterTest, ATargetThatIsNotReadyFailsTheJobAndReturns) {
  ASSERT_EQ(::mkdir("adir", 0700), 0);
  ASSERT_EQ(::mkfifo("nofifo", 0600), 0);
  struct Case {
    const char* label;
    PrinterTarget target;
    std::size_t jobSize;
  };
  // More than the largest pipe: a command that does not read cannot hold it.
  const std::size_t beyondPipe = 4u << 20;
  const Case cases[] = {
      {"a missing directory", toFile("missing/PRINTER.TXT"), 10},
      {"a directory named like the print file", toFile("adir"), 10},
      {"a full device", toFile("/dev/full"), 10},
      {"a FIFO nobody reads", toFile("nofifo"), 10},
      {"a command that fails", toCommand("false"), 10},
      {"a command that is not found", toCommand("no-such-printer-command-here"), 10},
      {"a command that closes its input", toCommand("exec 0<&-; sleep 30"), 10},
      {"a command that does not read", toCommand("sleep 30; touch woke"), beyondPipe},
  };
  for (const Case& c : cases) {
    Printer p(c.target);
    EXPECT_TRUE(printJob(p, std::string(c.jobSize, 'a'))) << c.label;
    EXPECT_FALSE(p.isOpen()) << c.label;
    EXPECT_TRUE(children().empty()) << c.label << ": the failed command was left running";
    EXPECT_FALSE(p.takeFailure()) << c.label << ": the failure is reported once";
    EXPECT_EQ(p.close(), "") << c.label << ": reported already";
    EXPECT_FALSE(exists("woke")) << c.label << ": waited for the command";
  }
}

// A job that fails ends its command as a whole: the shell and what it started, SIGKILL for
// what ignores SIGTERM, each waited for; the next job starts one new command.
TEST_F(PrinterTest, AFailedJobEndsItsCommandsProcessGroup) {
  {
    Printer p(toCommand("trap '' TERM; sleep 30 & echo $$ $! > pids; exit 3"));
    EXPECT_TRUE(printJob(p, "lost"));
    const std::vector<pid_t> pids = pidsIn("pids");
    ASSERT_EQ(pids.size(), 2u);
    for (pid_t pid : pids) EXPECT_FALSE(exists(pid)) << pid << " outlived the failed job";
  }
  Printer p(toCommand("trap '' TERM; echo $$ >> pids2; exec sleep 30", quickStart()));
  EXPECT_FALSE(printJob(p, "held in the pipe"));
  ASSERT_TRUE(eventually([] { return pidsIn("pids2").size() == 1; }));
  EXPECT_TRUE(printJob(p, std::string(4u << 20, 'x')));  // the pipe stays full
  EXPECT_FALSE(exists(pidsIn("pids2").at(0)));
  EXPECT_FALSE(printJob(p, "the next job"));  // a new command holds it unread
  EXPECT_EQ(children().size(), 1u) << "one print command at a time";
  EXPECT_NE(p.close(), "") << "a command that never read is stopped at the end and reported";
  for (pid_t pid : pidsIn("pids2")) EXPECT_FALSE(exists(pid));
}

// A command that is slow to start (a network printer connecting: here it reads once the file go
// exists, long after the patience) has not failed: its text waits in its pipe, arrives once, and
// a retry is not needed.
TEST_F(PrinterTest, ACommandThatIsSlowToStartGetsItsTextOnce) {
  PrinterTiming slow = quickStart();
  slow.patienceMs = 50;
  slow.endPatienceMs = 20000;
  Printer p(toCommand("while [ ! -e go ]; do sleep 0.01; done; cat >> out.txt", slow));
  EXPECT_FALSE(printJob(p, "one"));
  EXPECT_FALSE(printJob(p, std::string(300000, 'x')));  // beyond the usual 64 KiB of a pipe
  EXPECT_FALSE(printJob(p, "two"));
  std::ofstream("go").put('\n');
  EXPECT_EQ(p.close(), "");
  EXPECT_EQ(fileText("out.txt"), "one\none\n" + std::string(300000, 'x') + "\n" +
                                     std::string(300000, 'x') + "\ntwo\ntwo\n");
}

// A command that takes its text and then fails: at the end of the session the failure is
// reported (for stderr); one that ends in between fails the next job, whose text is not given to
// anyone, and the job after it starts a new command.
TEST_F(PrinterTest, ACommandThatExitsWithAFailureIsReported) {
  {
    Printer p(toCommand("cat > out.txt; exit 1"));
    EXPECT_FALSE(printJob(p, "one"));
    const std::string report = p.close();
    EXPECT_NE(report.find("the print command failed (exit status 1)"), std::string::npos) << report;
    EXPECT_EQ(fileText("out.txt"), "one\none\n");
  }
  // Each command takes 8 bytes, one job, and exits 1 once the file go exists.
  Printer p(
      toCommand("echo $$ >> pids; head -c 8 >> got.txt;"
                " while [ ! -e go ]; do sleep 0.01; done; exit 1"));
  EXPECT_FALSE(printJob(p, "one"));
  std::ofstream("go").put('\n');
  ASSERT_TRUE(eventually([] { return isZombie(pidsIn("pids").at(0)); }));
  EXPECT_TRUE(printJob(p, "two")) << "the command's failure is reported";
  EXPECT_EQ(fileText("got.txt"), "one\none\n");
  std::filesystem::remove("go");
  EXPECT_FALSE(printJob(p, "new")) << "a new command";
  EXPECT_EQ(pidsIn("pids").size(), 2u);
  std::ofstream("go").put('\n');
  EXPECT_NE(p.close().find("exit status 1"), std::string::npos);
  EXPECT_EQ(fileText("got.txt"), "one\none\nnew\nnew\n");
}

// The end of the session: a command that does not take its text, or does not finish, is ended
// with its whole group and reported.
TEST_F(PrinterTest, AtTheEndNothingTheCommandStartedIsLeft) {
  struct Case {
    const char* label;
    const char* command;
    PrinterTiming timing;
    const char* report;
  };
  PrinterTiming slowEnd = quickStart();
  slowEnd.endPatienceMs = 20000;
  const Case cases[] = {
      {"never reads", "trap '' TERM; sleep 30 & echo $$ $! > pids; exec sleep 30", quickStart(),
       "did not take the printed text; it was stopped"},
      {"never finishes", "sleep 30 & echo $$ $! > pids; cat > /dev/null; exec sleep 30",
       quickStart(), "did not finish; it was stopped"},
      {"finishes but leaves a process", "sleep 30 & echo $$ $! > pids; cat > /dev/null", quick(),
       ""},
      {"closes its input unread",  // the end does not wait for text that nobody can read
       "while [ ! -e go ]; do sleep 0.01; done; exec 0<&-; sleep 30 & echo $$ $! > pids;"
       " exec sleep 30",
       slowEnd, "closed its input without taking all the printed text; it was stopped"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("pids");
    std::filesystem::remove("go");
    Printer p(toCommand(c.command, c.timing));
    EXPECT_FALSE(printJob(p, "x")) << c.label;
    std::ofstream("go").put('\n');
    ASSERT_TRUE(eventually([] { return pidsIn("pids").size() == 2; })) << c.label;
    const std::string report = p.close();
    if (*c.report == '\0')
      EXPECT_EQ(report, "") << c.label;
    else
      EXPECT_NE(report.find(c.report), std::string::npos) << c.label << ": " << report;
    for (pid_t pid : pidsIn("pids")) EXPECT_FALSE(exists(pid)) << c.label;
  }
}

// The path taken by a fatal signal: every running command is ended at once.
TEST_F(PrinterTest, AFatalSignalEndsTheRunningCommand) {
  Printer p(toCommand("echo $$ > pids; exec sleep 30", quickStart()));
  EXPECT_FALSE(printJob(p, "x"));
  ASSERT_TRUE(eventually([] { return pidsIn("pids").size() == 1; }));
  platform::stopPrintCommandsNow();
  EXPECT_FALSE(exists(pidsIn("pids").at(0)));
  p.close();
}

// A file target is opened for each job: the next job goes to what the path names then, not to
// a file that was renamed, deleted or replaced since.
TEST_F(PrinterTest, EachJobGoesToWhatThePathNamesThen) {
  Printer p(toFile("PRINTER.TXT"));
  EXPECT_FALSE(printJob(p, "one"));
  ASSERT_EQ(::rename("PRINTER.TXT", "OLD.TXT"), 0);
  EXPECT_FALSE(printJob(p, "two"));
  EXPECT_EQ(fileText("OLD.TXT"), "one\none\n");
  EXPECT_EQ(fileText("PRINTER.TXT"), "two\ntwo\n");
  ASSERT_EQ(::unlink("PRINTER.TXT"), 0);
  EXPECT_FALSE(printJob(p, "three"));
  EXPECT_EQ(fileText("PRINTER.TXT"), "three\nthree\n");
  ASSERT_EQ(::unlink("PRINTER.TXT"), 0);
  ASSERT_EQ(::mkdir("PRINTER.TXT", 0700), 0);
  EXPECT_TRUE(printJob(p, "four")) << "a directory now";
  EXPECT_FALSE(p.isOpen());

  Printer linked(toFile("link"));
  ASSERT_EQ(::symlink("a.txt", "link"), 0);
  EXPECT_FALSE(printJob(linked, "a"));
  ASSERT_EQ(::unlink("link"), 0);
  ASSERT_EQ(::symlink("b.txt", "link"), 0);
  EXPECT_FALSE(printJob(linked, "b"));
  EXPECT_EQ(fileText("a.txt"), "a\na\n");
  EXPECT_EQ(fileText("b.txt"), "b\nb\n");
}

// A FIFO is held for one job: its reader sees the end of each job, and a reader that comes
// later gets the next one.
TEST_F(PrinterTest, AFifoIsOpenedForEachJob) {
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  const int reader = ::open("fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Printer p(toFile("fifo"));
  EXPECT_FALSE(printJob(p, "one"));
  char buf[64];
  EXPECT_EQ(::read(reader, buf, sizeof buf), 8);
  EXPECT_EQ(::read(reader, buf, sizeof buf), 0) << "the end of the job";
  ::close(reader);
  EXPECT_TRUE(printJob(p, "nobody reads"));
}

// A target that stalled (a FIFO whose reader does not read) fails the job after the patience;
// while it stays so, the next jobs fail without a new wait, and once it takes text again the
// next job prints.
TEST_F(PrinterTest, AStalledTargetIsNotWaitedForAgainUntilItTakesText) {
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  const int reader = ::open("fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  PrinterTarget target = toFile("fifo");
  target.timing.patienceMs = 300;
  Printer p(target);
  EXPECT_TRUE(printJob(p, std::string(4u << 20, 'x')));
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(printJob(p, "queued key")) << i;
  std::vector<char> buf(1 << 16);
  while (::read(reader, buf.data(), buf.size()) > 0) {
  }
  EXPECT_FALSE(printJob(p, "ready again"));
  std::string got;
  for (ssize_t n; (n = ::read(reader, buf.data(), buf.size())) > 0;) got.append(buf.data(), n);
  EXPECT_EQ(got, "ready again\nready again\n");
  ::close(reader);
}

// After a failure the next job opens the target again: it prints once the target is ready.
TEST_F(PrinterTest, TheNextJobTriesAgain) {
  Printer file(toFile("later/PRINTER.TXT"));
  EXPECT_TRUE(printJob(file, "lost"));
  ASSERT_EQ(::mkdir("later", 0700), 0);
  EXPECT_FALSE(printJob(file, "kept"));
  file.close();
  EXPECT_EQ(fileText("later/PRINTER.TXT"), "kept\nkept\n");

  Printer command(toCommand("test -e ready && cat >> out.txt"));
  EXPECT_TRUE(printJob(command, "lost"));
  std::ofstream("ready").put('\n');
  EXPECT_FALSE(printJob(command, "kept"));
  EXPECT_EQ(command.close(), "");
  EXPECT_EQ(fileText("out.txt"), "kept\nkept\n");
}

// A write beyond the file-size limit fails like any other (SIGXFSZ is ignored, as in the
// program) instead of ending the process.
TEST_F(PrinterTest, TheFileSizeLimitFailsTheJob) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Printer p(toFile("PRINTER.TXT"));
  const bool failed = printJob(p, std::string(600, 'a'));
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_TRUE(failed);
}

// A command starts at the first print: not when the printer is set up, not when nothing is
// printed.
TEST_F(PrinterTest, ACommandStartsOnlyWhenSomethingIsPrinted) {
  {
    Printer idle(toCommand("touch started"));
    EXPECT_EQ(idle.close(), "");
  }
  EXPECT_FALSE(exists("started"));
  Printer used(toCommand("touch started; cat > /dev/null"));
  EXPECT_FALSE(printJob(used, "x"));
  EXPECT_EQ(used.close(), "");
  EXPECT_TRUE(exists("started"));
}

TEST(PrinterTiming, TheEnvironmentShortensEveryWait) {
  struct Case {
    const char* value;
    int expected;
  };
  const PrinterTiming defaults;
  const Case cases[] = {{"150", 150},
                        {"0", defaults.patienceMs},
                        {"12x", defaults.patienceMs},
                        {"", defaults.patienceMs},
                        {"99999999", defaults.patienceMs}};
  for (const Case& c : cases) {
    ::setenv("MCALC_PRINTER_WAIT_MS", c.value, 1);
    const PrinterTiming t = platform::printerTimingFromEnvironment();
    EXPECT_EQ(t.patienceMs, c.expected) << c.value;
    EXPECT_EQ(t.graceMs, c.expected == 150 ? 150 : defaults.graceMs) << c.value;
  }
  ::unsetenv("MCALC_PRINTER_WAIT_MS");
  EXPECT_EQ(platform::printerTimingFromEnvironment().endPatienceMs, defaults.endPatienceMs);
}

}  // namespace
