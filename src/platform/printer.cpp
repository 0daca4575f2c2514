// The printer device. Every wait is bounded and none depends on how fast a command starts:
// open() is non-blocking (a FIFO without a reader fails at once instead of waiting for one), the
// descriptor stays non-blocking, and a write waits only while the target's buffer is full. A
// command gets a pipe as large as the system allows, so that a slow one (a network printer
// connecting) holds many jobs unread without holding up the keys; whether it took its text is
// known when it ends, and an ending that lost text or reports a failure fails the next job (or is
// reported when the program ends).
//
// A command is run by /bin/sh in a session of its own, with its output sent to /dev/null: it has
// no controlling terminal and cannot write over the screen, and it is one process group that is
// ended as a whole. The program is the subreaper of its descendants, so the members of that
// group are all its children in the end and can be waited for; the table of running groups lets
// a fatal signal end them too.
#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/backend.h"

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// What a command's pipe may hold: the usual limit for an unprivileged process
// (/proc/sys/fs/pipe-max-size); where the system allows less, the pipe keeps its size.
constexpr int kPipeBytes = 1 << 20;
// Whole lines are written at once; a line longer than this is written in parts.
constexpr std::size_t kChunkBytes = 4096;

Clock::time_point after(int ms) {
  return Clock::now() + std::chrono::milliseconds(ms);
}

int msUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void shortSleep() {
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The process groups of the running print commands, for stopPrintCommandsNow (a signal handler
// reads them: lock-free atomics only).
constexpr int kSlots = 8;
std::atomic<pid_t> runningGroups[kSlots];
std::atomic<int> stopGraceMs{PrinterTiming{}.graceMs};
static_assert(std::atomic<pid_t>::is_always_lock_free);

int claimSlot(pid_t group) {
  for (int i = 0; i < kSlots; ++i) {
    pid_t empty = 0;
    if (runningGroups[i].compare_exchange_strong(empty, group)) return i;
  }
  return -1;
}

void releaseSlot(int slot, pid_t group) {
  if (slot >= 0) runningGroups[slot].compare_exchange_strong(group, 0);
}

// Reaps what has ended of the group; true when nothing of it is left.
bool groupGone(pid_t group) {
  pid_t r;
  while ((r = ::waitpid(-group, nullptr, WNOHANG)) > 0 || (r < 0 && errno == EINTR)) {
  }
  return ::kill(-group, 0) != 0 && errno == ESRCH;
}

// Waits up to `ms` until nothing is left of the groups.
bool groupsGone(const pid_t* groups, int count, int ms) {
  for (int waited = 0;; waited += 5) {
    bool left = false;
    for (int i = 0; i < count; ++i) left = !groupGone(groups[i]) || left;
    if (!left) return true;
    if (waited >= ms) return false;
    const timespec step{0, 5'000'000};
    ::nanosleep(&step, nullptr);
  }
}

// Ends the process groups: SIGTERM, then SIGKILL to what is left after the grace, each waited
// for (the members are our children: we are their subreaper). Async-signal-safe.
void stopGroups(const pid_t* groups, int count, int graceMs) {
  for (int i = 0; i < count; ++i) {
    ::kill(-groups[i], SIGTERM);
    ::kill(-groups[i], SIGCONT);  // a stopped command takes SIGTERM only when it goes on
  }
  if (groupsGone(groups, count, graceMs)) return;
  for (int i = 0; i < count; ++i) ::kill(-groups[i], SIGKILL);
  groupsGone(groups, count, graceMs);
}

// The exit status to report: the command's own, from its shell.
std::string statusText(int status) {
  if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
  return "failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

}  // namespace

bool takePrinterFailure() {
  return backend().takePrinterFailure();
}

PrinterTiming printerTimingFromEnvironment() {
  PrinterTiming t;
  const char* text = std::getenv("MCALC_PRINTER_WAIT_MS");
  if (text == nullptr || *text == '\0') return t;
  char* end = nullptr;
  const long ms = std::strtol(text, &end, 10);
  if (*end != '\0' || ms < 1 || ms > 60000) return t;
  const int n = static_cast<int>(ms);
  t.patienceMs = t.startCheckMs = t.endPatienceMs = t.graceMs = n;
  return t;
}

void stopPrintCommandsNow() {
  pid_t groups[kSlots];
  int count = 0;
  for (std::atomic<pid_t>& slot : runningGroups)
    if (const pid_t g = slot.exchange(0); g > 0) groups[count++] = g;
  stopGroups(groups, count, stopGraceMs.load());
}

Printer::Printer(PrinterTarget target) : target_(std::move(target)) {}

void Printer::write(std::string_view bytes) {
  if (failed_ || bytes.empty()) return;
  if (!inJob_) {
    inJob_ = true;
    if (!startJob()) return fail();
  }
  queued_ += bytes;
  if (bytes.find('\n') != std::string_view::npos || queued_.size() >= kChunkBytes) flush(false);
}

bool Printer::takeFailure() {
  if (inJob_ && !failed_ && flush(true)) {
    if (target_.command.empty()) {
      if (!closeFile()) failed_ = true;
    } else if (newCommand_) {
      watchNewCommand();
    } else if (int status = 0;
               reapCommand(status) ? !commandSucceeded(status) : readerGone() && unread() > 0) {
      fail();
    }
  }
  closeFile();  // a file target is open for one job only
  inJob_ = false;
  newCommand_ = false;
  const bool failed = failed_;
  failed_ = false;
  return failed;
}

// The job's target: the file the path names now, or the running command. A command that ended
// since the last job ended well (it is replaced) or failed (this job fails; the next starts a
// new command).
bool Printer::startJob() {
  if (!target_.command.empty()) {
    if (child_ > 0) {
      int status = 0;
      if (reapCommand(status) && !commandSucceeded(status)) return false;
    }
    return child_ > 0 || startCommand();
  }
  // O_NONBLOCK: a FIFO without a reader fails at once, a device that is not ready does not hold
  // up open().
  fd_ = ::open(target_.path.c_str(),
               O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && S_ISFIFO(st.st_mode)) ::fcntl(fd_, F_SETPIPE_SZ, kPipeBytes);
  return true;
}

// Starts `/bin/sh -c command` reading from a new pipe.
bool Printer::startCommand() {
  static const bool subreaper = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  static const bool atExit = std::atexit(stopPrintCommandsNow) == 0;
  (void)subreaper;
  (void)atExit;
  // Exit statuses are needed: children must not be reaped by the system (an inherited
  // SIGCHLD ignore would do that).
  struct sigaction chld {};
  if (::sigaction(SIGCHLD, nullptr, &chld) == 0 &&
      ((chld.sa_flags & SA_NOCLDWAIT) != 0 ||
       ((chld.sa_flags & SA_SIGINFO) == 0 && chld.sa_handler == SIG_IGN)))
    ::signal(SIGCHLD, SIG_DFL);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  ::fcntl(fds[1], F_SETPIPE_SZ, kPipeBytes);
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
  // prompt on /dev/tty can draw over the screen the program owns. The session is also its
  // process group, ended as a whole.
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
  char sh[] = "sh", dashC[] = "-c";
  std::string text = target_.command;
  char* argv[] = {sh, dashC, text.data(), nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    return false;
  }
  fd_ = fds[1];
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  child_ = pid;
  childReaped_ = false;
  stopGraceMs.store(target_.timing.graceMs);
  slot_ = claimSlot(pid);
  newCommand_ = true;
  return true;
}

// Writes the queued whole lines (everything when `all`); false, with the job failed, when the
// target does not take them.
bool Printer::flush(bool all) {
  std::size_t count = queued_.size();
  if (!all && count < kChunkBytes) {
    const std::size_t lastEnd = queued_.rfind('\n');
    count = lastEnd == std::string::npos ? 0 : lastEnd + 1;
  }
  if (count == 0) return true;
  if (!writeAll(std::string_view(queued_).substr(0, count),
                stalled_ ? 0 : target_.timing.patienceMs)) {
    fail();
    return false;
  }
  queued_.erase(0, count);
  return true;
}

// Writes while the target takes something within `firstWaitMs`, then within the patience of
// each further part. A target that took nothing in time is stalled: the next job does not wait
// for it before it takes text again.
bool Printer::writeAll(std::string_view bytes, int firstWaitMs) {
  auto deadline = after(firstWaitMs);
  bool readyButFull = false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      stalled_ = false;
      readyButFull = false;
      deadline = after(target_.timing.patienceMs);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int left = msUntil(deadline);
      if (left == 0) {
        stalled_ = true;
        return false;
      }
      if (readyButFull) shortSleep();  // a device that polls ready and still takes nothing
      pollfd p{fd_, POLLOUT, 0};
      const int rc = ::poll(&p, 1, left);
      if (rc < 0 && errno != EINTR) return false;
      readyButFull = rc > 0;
      continue;
    }
    return false;  // EPIPE (the command or the FIFO's reader has gone), ENOSPC, EFBIG, EIO ...
  }
  return true;
}

// The bytes given to the command that it has not read yet.
std::size_t Printer::unread() const {
  int n = 0;
  if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &n) != 0 || n < 0) n = 0;
  return static_cast<std::size_t>(n) + queued_.size();
}

// The command has closed its end of the pipe (or ended): what it has not read is lost. A pipe's
// write end polls POLLERR once it has no reader.
bool Printer::readerGone() const {
  pollfd p{fd_, POLLOUT, 0};
  return fd_ >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & POLLERR) != 0;
}

// True when the command's shell has ended; its status then in `status`.
bool Printer::reapCommand(int& status) {
  if (child_ <= 0) return false;
  if (!childReaped_) {
    int st = 0;
    const pid_t r = ::waitpid(child_, &st, WNOHANG);
    if (r == child_) {
      childReaped_ = true;
      childStatus_ = st;
    } else if (r < 0 && errno == ECHILD) {  // reaped elsewhere: its status is unknown
      childReaped_ = true;
      childStatus_ = 0;
    }
  }
  status = childStatus_;
  return childReaped_;
}

// A command that has ended: it did its work when it took all its text and ended with status 0.
// Either way what is left of it is ended.
bool Printer::commandSucceeded(int status) {
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && unread() == 0;
  endCommand();
  return ok;
}

// The first job of a new command: watches it for a moment, so that one that cannot run fails
// this job rather than the next. A command that is still busy has its text in its pipe.
void Printer::watchNewCommand() {
  const auto deadline = after(target_.timing.startCheckMs);
  for (;;) {
    int status = 0;
    if (reapCommand(status)) {
      if (!commandSucceeded(status)) fail();
      return;
    }
    if (unread() == 0 || msUntil(deadline) == 0) return;
    if (readerGone()) return fail();
    shortSleep();
  }
}

void Printer::fail() {
  failed_ = true;
  queued_.clear();
  if (target_.command.empty())
    closeFile();
  else
    endCommand();
}

// Ends what runs of the command (SIGTERM, SIGKILL after the grace), waits for all of it, and
// closes its pipe: the signal comes first, so that a command does not take a cut job for a
// whole one.
void Printer::endCommand() {
  if (child_ > 0) {
    stopGroups(&child_, 1, target_.timing.graceMs);
    releaseSlot(slot_, child_);
    slot_ = -1;
  }
  child_ = -1;
  childReaped_ = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool Printer::closeFile() {
  if (fd_ < 0 || !target_.command.empty()) return true;
  const int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0 || errno == EINTR;
}

std::string Printer::close(std::FILE* notes) {
  std::string problem;
  bool stopped = false;
  if (target_.command.empty()) {
    const bool ok = !(inJob_ && (failed_ || !flush(true)));
    if (!closeFile() || !ok) problem = "could not be written to " + target_.path;
  } else if (child_ > 0) {
    if (!failed_ && !queued_.empty() && !writeAll(queued_, target_.timing.endPatienceMs))
      problem = "did not take the printed text";
    queued_.clear();
    // The command takes the rest of its text (as long as it keeps taking some), then sees the
    // end of its input and finishes.
    auto deadline = after(target_.timing.endPatienceMs);
    const auto noteAt = after(target_.timing.patienceMs);
    bool noted = false;
    const auto note = [&] {
      if (notes == nullptr || noted || msUntil(noteAt) > 0) return;
      std::fprintf(notes, "mcalc: waiting for the print command to finish (Ctrl+C stops it): %s\n",
                   target_.command.c_str());
      std::fflush(notes);
      noted = true;
    };
    std::size_t left = unread();
    int status = 0;
    while (problem.empty() && !reapCommand(status) && left > 0) {
      if (readerGone())
        problem = "closed its input without taking all the printed text";
      else if (msUntil(deadline) == 0)
        problem = "did not take the printed text";
      note();
      shortSleep();
      if (const std::size_t now = unread(); now < left) {
        left = now;
        deadline = after(target_.timing.endPatienceMs);
      }
    }
    if (problem.empty() && !childReaped_) {
      ::close(fd_);
      fd_ = -1;
      deadline = after(target_.timing.endPatienceMs);
      while (!reapCommand(status) && msUntil(deadline) > 0) {
        note();
        shortSleep();
      }
      if (!childReaped_) problem = "did not finish";
    }
    stopped = !problem.empty();
    if (problem.empty()) {
      if (unread() > 0)
        problem = "ended without taking all the printed text";
      else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        problem = statusText(status);
    }
    endCommand();
  }
  inJob_ = false;
  failed_ = false;
  newCommand_ = false;
  queued_.clear();
  if (problem.empty()) return {};
  if (target_.command.empty()) return "mcalc: the last print " + problem + "\n";
  return "mcalc: the print command " + problem + (stopped ? "; it was stopped" : "") + ": " +
         target_.command + "\n";
}

}  // namespace platform
