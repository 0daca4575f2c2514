// The printer device. Everything is bounded: open() is non-blocking (a FIFO without a reader
// fails at once instead of waiting for one), the descriptor stays non-blocking, and a write
// that makes no progress for kPrinterPatienceMs fails. A command is run by /bin/sh with its
// output sent to /dev/null and without a controlling terminal, so that it cannot write over
// the screen.
#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/backend.h"

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

int msUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

Clock::time_point patienceFromNow() {
  return Clock::now() + std::chrono::milliseconds(kPrinterPatienceMs);
}

void shortSleep() {
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Starts `/bin/sh -c command` reading from a new pipe; returns the pipe's write end or -1.
int startCommand(const std::string& command, pid_t& pid) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // Ignored signals stay ignored across exec: the command gets the usual SIGPIPE and SIGXFSZ.
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  // In a session of its own the command has no controlling terminal: neither its output nor a
  // prompt on /dev/tty can draw over the screen the program owns.
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
  char sh[] = "sh", dashC[] = "-c";
  std::string text = command;
  char* argv[] = {sh, dashC, text.data(), nullptr};
  const int rc = ::posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    return -1;
  }
  return fds[1];
}

}  // namespace

bool takePrinterFailure() {
  return backend().takePrinterFailure();
}

void Printer::write(std::string_view bytes) {
  if (failed_ || bytes.empty()) return;
  if (fd_ < 0 && !open()) return fail();
  queued_ += bytes;
  if (bytes.find('\n') != std::string_view::npos || queued_.size() >= 4096) flush(false);
}

bool Printer::takeFailure() {
  if (!failed_ && fd_ >= 0 && flush(true) && isPipe_) {
    // The job is done once the reader holds every byte; a command that ends first, or does not
    // read in time, has failed.
    const auto deadline = patienceFromNow();
    for (;;) {
      if (commandEnded()) {
        fail();
        break;
      }
      int unread = 0;
      if (::ioctl(fd_, FIONREAD, &unread) != 0 || unread == 0) break;
      if (msUntil(deadline) == 0) {
        fail();
        break;
      }
      shortSleep();
    }
  }
  const bool failed = failed_;
  failed_ = false;
  return failed;
}

void Printer::close() {
  if (fd_ >= 0 && !failed_) flush(true);
  closeTarget(true);
}

bool Printer::open() {
  reapEnded();
  if (!target_.command.empty()) {
    fd_ = startCommand(target_.command, child_);
    isPipe_ = fd_ >= 0;
  } else {
    // O_NONBLOCK: a FIFO without a reader fails at once, a device that is not ready does not
    // hold up open().
    fd_ = ::open(target_.path.c_str(),
                 O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    struct stat st {};
    isPipe_ = fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISFIFO(st.st_mode);
  }
  if (fd_ < 0) return false;
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  return true;
}

// Writes the queued whole lines (everything when `all`); false, with the failure recorded,
// when the target does not take them.
bool Printer::flush(bool all) {
  std::size_t count = queued_.size();
  if (!all && count < 4096) {
    const std::size_t lastEnd = queued_.rfind('\n');
    count = lastEnd == std::string::npos ? 0 : lastEnd + 1;
  }
  if (count == 0) return true;
  if (!writeAll(std::string_view(queued_).substr(0, count))) {
    fail();
    return false;
  }
  queued_.erase(0, count);
  return true;
}

bool Printer::writeAll(std::string_view bytes) {
  auto deadline = patienceFromNow();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      deadline = patienceFromNow();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int left = msUntil(deadline);
      if (left == 0) return false;
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, left) < 0 && errno != EINTR) return false;
      continue;
    }
    return false;  // EPIPE, ENOSPC, EFBIG, EIO ...
  }
  return true;
}

bool Printer::commandEnded() {
  if (child_ <= 0) return false;
  int status = 0;
  const pid_t r = ::waitpid(child_, &status, WNOHANG);
  if (r == 0) return false;
  child_ = -1;  // reaped (or no longer ours to reap)
  return true;
}

void Printer::fail() {
  failed_ = true;
  queued_.clear();
  closeTarget(false);
}

void Printer::closeTarget(bool waitForCommand) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  isPipe_ = false;
  if (child_ > 0) {
    const auto deadline = patienceFromNow();
    while (!commandEnded() && waitForCommand && msUntil(deadline) > 0) shortSleep();
    if (child_ > 0) unreaped_.push_back(child_);
    child_ = -1;
  }
  reapEnded();
}

void Printer::reapEnded() {
  std::erase_if(unreaped_, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace platform
