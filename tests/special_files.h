// tests/special_files.h: files that are not regular files (a FIFO, a directory, a device) put in
// place of a data file, and a way to run the code under test in a child process with a time
// limit, so that a fault which shows as a hang (open() waiting for a FIFO's writer) fails the
// test instead of stopping the suite.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace testing_support {

enum class Special { Fifo, Directory, Device };

inline const char* specialName(Special kind) {
  switch (kind) {
    case Special::Fifo:
      return "a FIFO";
    case Special::Directory:
      return "a directory";
    case Special::Device:
      return "a link to /dev/zero";
  }
  return "?";
}

// Creates `name` in the current directory as the given kind of file; false when it cannot.
inline bool makeSpecial(const std::string& name, Special kind) {
  switch (kind) {
    case Special::Fifo:
      return ::mkfifo(name.c_str(), 0600) == 0;
    case Special::Directory:
      return ::mkdir(name.c_str(), 0700) == 0;
    case Special::Device:
      return ::symlink("/dev/zero", name.c_str()) == 0;
  }
  return false;
}

constexpr int kHung = -1;

// Runs `body` in a child process and returns its result (0..255), or kHung when it was still
// running after `seconds` (the child is then killed). The body must not let exceptions out.
inline int runInChild(const std::function<int()>& body, int seconds = 10) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return 255;
  if (pid == 0) ::_exit(body() & 0xFF);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return kHung;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace testing_support
