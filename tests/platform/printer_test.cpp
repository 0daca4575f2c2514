#include "platform/printer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "test_support.h"

namespace {

using platform::Printer;
using platform::PrinterTarget;
using testing_support::ScratchDir;

PrinterTarget toFile(const std::string& path) {
  PrinterTarget t;
  t.path = path;
  return t;
}

PrinterTarget toCommand(const std::string& command) {
  PrinterTarget t;
  t.command = command;
  return t;
}

std::string fileText(const std::string& name) {
  const auto bytes = ScratchDir::readBytes(name);
  return {bytes.begin(), bytes.end()};
}

bool exists(const std::string& name) {
  return std::filesystem::exists(name);
}

class PrinterTest : public ::testing::Test {
 protected:
  // As in the program: a write to a pipe whose reader has gone fails instead of ending us.
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }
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

  Printer command(toCommand("cat >> piped.txt"));
  EXPECT_FALSE(printJob(command, "one"));
  EXPECT_FALSE(printJob(command, std::string(100000, 'x')));  // more than a pipe holds
  command.close();                                            // waits for the command to finish
  EXPECT_EQ(fileText("piped.txt"),
            "one\none\n" + std::string(100000, 'x') + "\n" + std::string(100000, 'x') + "\n");
}

// Targets that cannot take the text: each job reports the failure once, nothing waits for good
// (a command that never reads is still asleep when the check returns), and the program goes on.
TEST_F(PrinterTest, ATargetThatIsNotReadyFailsTheJobAndReturns) {
  ASSERT_EQ(::mkdir("adir", 0700), 0);
  ASSERT_EQ(::mkfifo("nofifo", 0600), 0);
  struct Case {
    const char* label;
    PrinterTarget target;
    std::size_t jobSize;
  };
  const Case cases[] = {
      {"a missing directory", toFile("missing/PRINTER.TXT"), 10},
      {"a directory named like the print file", toFile("adir"), 10},
      {"a full device", toFile("/dev/full"), 10},
      {"a FIFO nobody reads", toFile("nofifo"), 10},
      {"a command that fails", toCommand("false"), 10},
      {"a command that is not found", toCommand("no-such-printer-command-here"), 10},
      {"a command that does not read", toCommand("sleep 30; touch woke"), 10},
      {"a command that does not read a long job", toCommand("sleep 30; touch woke"), 200000},
  };
  for (const Case& c : cases) {
    Printer p(c.target);
    EXPECT_TRUE(printJob(p, std::string(c.jobSize, 'a'))) << c.label;
    EXPECT_FALSE(p.isOpen()) << c.label;
    EXPECT_FALSE(p.takeFailure()) << c.label << ": the failure is reported once";
    p.close();
    EXPECT_FALSE(exists("woke")) << c.label << ": waited for the command";
  }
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
  command.close();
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
    idle.close();
  }
  EXPECT_FALSE(exists("started"));
  Printer used(toCommand("touch started; cat > /dev/null"));
  EXPECT_FALSE(printJob(used, "x"));
  used.close();
  EXPECT_TRUE(exists("started"));
}

}  // namespace
