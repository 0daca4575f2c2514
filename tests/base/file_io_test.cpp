#include "base/file_io.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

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
  // A FIFO without a writer would block a plain open for good. Each failure says why.
  struct Case {
    std::string path;
    bool missing;
    const char* cause;
  };
  const Case cases[] = {{path("fifo"), false, "not a regular file"},
                        {path("dir"), false, "not a regular file"},
                        {"/dev/null", false, "not a regular file"},
                        {path("missing"), true, "not found"},
                        {path("plain/below"), true, "not found"}};
  for (const Case& c : cases) {
    int error = 0;
    EXPECT_EQ(base::openRegularFile(c.path, &error), nullptr) << c.path;
    EXPECT_EQ(base::isMissingFile(error), c.missing) << c.path;
    EXPECT_EQ(base::openErrorText(error), c.cause) << c.path;
  }
  EXPECT_EQ(base::openErrorText(EIO), "input/output error");  // the system's text, in English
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

// Whether this user may write a file is the kernel's decision, not the mode bits': another
// user's file of mode 644 is not replaced, nor a link to one; a file this user may write as its
// owner, through its group or because anyone may, is. As root the cases run in a child process
// as the user nobody, with root as the other user; otherwise only the cases this user can set up.
TEST_F(FileIo, ReplacesOnlyWhatThisUserMayWrite) {
  const struct passwd* nobody = ::getpwnam("nobody");
  const uid_t user = ::geteuid() == 0 ? (nobody ? nobody->pw_uid : 65534) : ::geteuid();
  const gid_t group = ::geteuid() == 0 ? (nobody ? nobody->pw_gid : 65534) : ::getegid();
  const bool root = ::geteuid() == 0;
  enum Owner { self, other, otherInOurGroup };  // other: root, in root's group
  struct Case {
    const char* name;
    Owner owner;
    mode_t mode;
    bool replaced;
  };
  const Case cases[] = {
      {"OTHERS.MAT", other, 0644, false},
      {"POLYNOM.CAR", other, 0640, false},
      {"GROUP.MAT", other, 0664, false},
      {"WORLD.MAT", other, 0666, true},
      {"GROUPW.MAT", otherInOurGroup, 0464, true},
      {"OWN.MAT", self, 0644, true},
      {"OWNRO.MAT", self, 0444, false},
  };
  std::vector<const Case*> run;
  for (const Case& c : cases) {
    if (c.owner != self && !root) continue;
    std::ofstream(path(c.name)) << "old";
    ASSERT_EQ(::chmod(path(c.name).c_str(), c.mode), 0);
    const uid_t owner = c.owner == self ? user : 0;
    const gid_t ownerGroup = c.owner == other ? 0 : group;
    if (root) {
      ASSERT_EQ(::chown(path(c.name).c_str(), owner, ownerGroup), 0);
    }
    run.push_back(&c);
  }
  // A link to a file of root's that this user may not write: the link is not replaced either.
  fs::create_symlink("/etc/passwd", path("PASSWD.MAT"));
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);  // the directory is writable for the user

  const auto attempt = [&] {
    int wrong = 0;
    for (const Case* c : run) wrong += base::replaceFile(c->name, "new") != c->replaced;
    wrong += base::replaceFile("PASSWD.MAT", "new");
    return wrong;
  };
  int wrong = 0;
  if (root) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const bool dropped =
          ::setgroups(0, nullptr) == 0 && ::setgid(group) == 0 && ::setuid(user) == 0;
      ::_exit(dropped ? attempt() : 100);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    wrong = WEXITSTATUS(status);
    ASSERT_NE(wrong, 100) << "cannot become the user nobody";
  } else {
    wrong = attempt();
  }
  EXPECT_EQ(wrong, 0);
  for (const Case* c : run)
    EXPECT_EQ(contents(path(c->name)), c->replaced ? "new" : "old") << c->name;
  EXPECT_TRUE(fs::is_symlink(path("PASSWD.MAT")));
  EXPECT_EQ(entries(), run.size() + 1);  // no temporary file left
}

// A signal that ends the program in the middle of a save (its write, its fsync) leaves the old
// file or the new one, and no temporary beside it. A child saves over and over, a timer sends
// the signal a few milliseconds in: almost always while a temporary file exists.
TEST_F(FileIo, ASignalDuringAReplaceLeavesNoTemporary) {
  const std::string p = path("NAME.MAT");
  const std::string big(8 << 20, 'n');
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGALRM, SIGRTMIN + 1}) {
    std::ofstream(p, std::ios::trunc) << "old";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      sigevent ev{};
      ev.sigev_notify = SIGEV_SIGNAL;
      ev.sigev_signo = sig;
      timer_t timer{};
      itimerspec at{};
      at.it_value.tv_nsec = 3'000'000;
      if (::timer_create(CLOCK_MONOTONIC, &ev, &timer) != 0) ::_exit(2);
      ::timer_settime(timer, 0, &at, nullptr);
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < end) base::replaceFile(p, big);
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << ", status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(entries(), 1u) << "signal " << sig << " left a temporary file";
    const std::string now = contents(p);
    EXPECT_TRUE(now == "old" || now == big) << "signal " << sig;
  }
}

}  // namespace
