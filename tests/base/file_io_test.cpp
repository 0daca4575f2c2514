#include "base/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

class FileIo : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return (dir_ / name).string(); }
  static std::string contents(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }
  const testing_support::ScratchDir scratch_;
  const fs::path dir_ = scratch_.path();
};

TEST_F(FileIo, OnlyRegularFilesOpen) {
  std::ofstream(path("plain")) << "abc";
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  fs::create_directory(path("dir"));
  std::FILE* f = base::openRegularFile(path("plain"));
  ASSERT_NE(f, nullptr);
  char buf[4] = {};
  EXPECT_EQ(std::fread(buf, 1, 3, f), 3u);  // the stream blocks normally once open
  std::fclose(f);
  // A FIFO without a writer would block a plain open for good.
  EXPECT_EQ(base::openRegularFile(path("fifo")), nullptr);
  EXPECT_EQ(base::openRegularFile(path("dir")), nullptr);
  EXPECT_EQ(base::openRegularFile("/dev/null"), nullptr);
  EXPECT_EQ(base::openRegularFile(path("missing")), nullptr);
}

TEST_F(FileIo, ReplaceWritesNewContentsAndLeavesNoTemporary) {
  const std::string p = path("REPORT");
  ASSERT_TRUE(base::replaceFile(p, "first"));
  ASSERT_TRUE(base::replaceFile(p, std::string("se\0cond", 7)));
  EXPECT_EQ(contents(p), std::string("se\0cond", 7));
  EXPECT_EQ(entries(), 1u);
}

TEST_F(FileIo, FailedReplaceKeepsTheOldFile) {
  const std::string p = path("KEEP");
  std::ofstream(p) << "old";
  // A directory in the way of the rename, and a directory that cannot be written.
  fs::create_directory(path("ADIR"));
  EXPECT_FALSE(base::replaceFile(path("ADIR"), "new"));
  EXPECT_TRUE(fs::is_directory(path("ADIR")));
  EXPECT_FALSE(base::replaceFile(path("nodir/X"), "new"));
  if (::geteuid() != 0) {  // root writes anywhere
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(base::replaceFile(p, "new"));
    fs::permissions(dir_, fs::perms::owner_all);
  }
  EXPECT_EQ(contents(p), "old");
  EXPECT_EQ(entries(), 2u);  // KEEP and ADIR only
}

// What is no regular file, or has no write bit, is not replaced: the rename would succeed (for
// root even on a read-only file) and put a regular file in place of a report's FIFO.
TEST_F(FileIo, ReplaceLeavesFifosDevicesAndReadOnlyFiles) {
  ASSERT_EQ(::mkfifo(path("POLYNOM.CAR").c_str(), 0600), 0);
  EXPECT_FALSE(base::replaceFile(path("POLYNOM.CAR"), "report"));
  EXPECT_TRUE(fs::is_fifo(path("POLYNOM.CAR")));
  fs::create_symlink("/dev/null", path("NULL"));
  EXPECT_FALSE(base::replaceFile(path("NULL"), "report"));
  EXPECT_TRUE(fs::is_symlink(path("NULL")));
  const std::string ro = path("EIGENVAL.UES");
  std::ofstream(ro) << "old";
  ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
  EXPECT_FALSE(base::replaceFile(ro, "new"));
  EXPECT_EQ(contents(ro), "old");
  EXPECT_EQ(entries(), 3u);  // no temporary file left
}

}  // namespace
