#include "screen/data_path.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Unreadable in the current directory. Root reads anything, so as root the check runs in a
// child process as the user nobody (the places made readable for it, the file for nobody).
TEST(DataPath, AnUnreadableFileInTheCurrentDirectoryIsPassedOver) {
  Places p;
  ScratchDir::writeBytes("IMPLODE", {'c'});
  p.inData("IMPLODE", 'd');
  ::chmod("IMPLODE", 0);
  const auto check = [&p] {
    std::string opened;
    return firstByte(screen::openDataFile("IMPLODE", p.data, opened)) == 'd' ? 0 : 1;
  };
  if (::geteuid() != 0) {
    EXPECT_EQ(check(), 0);
    return;
  }
  const struct passwd* nobody = ::getpwnam("nobody");
  const uid_t user = nobody ? nobody->pw_uid : 65534;
  const gid_t group = nobody ? nobody->pw_gid : 65534;
  ASSERT_EQ(::chmod(p.dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(p.data.c_str(), 0755), 0);
  ASSERT_EQ(::chmod((p.data + "/IMPLODE").c_str(), 0644), 0);
  const int outcome = runInChild([&] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0) return 100;
    return check();
  });
  ASSERT_NE(outcome, 100) << "cannot become the user nobody";
  EXPECT_EQ(outcome, 0);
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
