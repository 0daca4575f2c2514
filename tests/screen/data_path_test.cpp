#include "screen/data_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "special_files.h"
#include "test_support.h"

namespace {

using testing_support::makeSpecial;
using testing_support::runInChild;
using testing_support::ScratchDir;
using testing_support::Special;
using testing_support::specialName;

// The first byte of an opened file, or -1 when none opened; the stream is closed.
int firstByte(std::FILE* f) {
  if (!f) return -1;
  const int c = std::fgetc(f);
  std::fclose(f);
  return c;
}

// A scratch directory with a data directory "share" inside it.
struct Places {
  ScratchDir dir;
  std::string data = (dir.path() / "share").string();
  Places() { std::filesystem::create_directory(data); }
  void inData(const std::string& name, char c) {
    ScratchDir::writeBytes(data + "/" + name, {std::uint8_t(c)});
  }
};

TEST(DataPath, TheCurrentDirectoryComesFirstThenTheDataDirectory) {
  struct Case {
    const char* label;
    bool inCwd, inData;
    int byte;          // what is read: 'c' from the current directory, 'd' from the data directory
    bool fromDataDir;  // the path reported is the data directory's
  };
  const Case cases[] = {
      {"in both", true, true, 'c', false},
      {"only in the current directory", true, false, 'c', false},
      {"only in the data directory", false, true, 'd', true},
      {"in neither", false, false, -1, false},
  };
  for (const Case& c : cases) {
    Places p;
    if (c.inCwd) ScratchDir::writeBytes("SCREEN1", {'c'});
    if (c.inData) p.inData("SCREEN1", 'd');
    std::string opened;
    EXPECT_EQ(firstByte(screen::openDataFile("SCREEN1", p.data, opened)), c.byte) << c.label;
    EXPECT_EQ(opened, c.fromDataDir ? p.data + "/SCREEN1" : "SCREEN1") << c.label;
  }
}

// A FIFO, a directory or a device of that name in the current directory is no data file: the
// data directory's file is read, and the same in the data directory counts as missing. Run in a
// child with a time limit, since a FIFO opened the blocking way would wait for a writer.
TEST(DataPath, AFileThatIsNotRegularIsPassedOverInEitherPlace) {
  for (Special kind : {Special::Fifo, Special::Directory, Special::Device}) {
    Places p;
    ASSERT_TRUE(makeSpecial("INFO3", kind));
    p.inData("INFO3", 'd');
    ASSERT_TRUE(makeSpecial(p.data + "/EXPLODE", kind));
    const int outcome = runInChild([&p] {
      std::string opened;
      if (firstByte(screen::openDataFile("INFO3", p.data, opened)) != 'd') return 1;
      if (screen::openDataFile("EXPLODE", p.data, opened) != nullptr) return 2;
      return opened == "EXPLODE" ? 0 : 3;
    });
    EXPECT_EQ(outcome, 0) << specialName(kind);
  }
}

// Unreadable in the current directory (not when the tests run as root, who reads anything).
TEST(DataPath, AnUnreadableFileInTheCurrentDirectoryIsPassedOver) {
  Places p;
  ScratchDir::writeBytes("IMPLODE", {'c'});
  ::chmod("IMPLODE", 0);
  if (std::FILE* f = std::fopen("IMPLODE", "rb")) {
    std::fclose(f);
    GTEST_SKIP() << "running with the right to read any file";
  }
  p.inData("IMPLODE", 'd');
  std::string opened;
  EXPECT_EQ(firstByte(screen::openDataFile("IMPLODE", p.data, opened)), 'd');
}

// The installed data directory is found from the binary's own place, not from the current
// directory or the environment: for this test program, share/mcalc beside its bin directory.
TEST(DataPath, TheDataDirectoryLiesRelativeToTheProgramsBinary) {
  namespace fs = std::filesystem;
  const std::string dir = screen::dataDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.front(), '/');
  const fs::path bin = fs::canonical(MCALC_BIN_DIR);
  const fs::path found = fs::weakly_canonical(dir);
  EXPECT_EQ(found.filename(), "mcalc");
  EXPECT_EQ(found.parent_path().parent_path(), bin.parent_path()) << found;
}

}  // namespace
