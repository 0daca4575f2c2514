// The pending file's name lives in a fixed buffer, written only while no name is held, so that
// a signal handler reads either no name or a whole one.
#include "platform/pending_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

char pendingName[4096];
volatile sig_atomic_t pendingHeld = 0;

void onEndingSignal(int sig) {
  const int savedErrno = errno;
  removePendingFile();
  // SA_RESETHAND gave the signal its default action back: delivered when the handler returns.
  ::raise(sig);
  errno = savedErrno;
}

// Once per process: a handler on every ending signal that nothing else handles or ignores.
void guardEndingSignals() {
  static bool guarded = false;
  if (guarded) return;
  guarded = true;
  struct sigaction sa {};
  sa.sa_handler = onEndingSignal;
  sigfillset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  forEachEndingSignal([&sa](int sig) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) return;
    if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL)
      ::sigaction(sig, &sa, nullptr);
  });
}

}  // namespace

int createPendingFile(std::string& name) {
  guardEndingSignals();
  sigset_t all, before;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  const int fd = ::mkstemp(name.data());
  const int savedErrno = errno;
  if (fd >= 0 && !pendingHeld && name.size() < sizeof pendingName) {
    std::memcpy(pendingName, name.c_str(), name.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    pendingHeld = 1;
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = savedErrno;
  return fd;
}

void releasePendingFile() {
  pendingHeld = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void removePendingFile() {
  if (!pendingHeld) return;
  pendingHeld = 0;
  ::unlink(pendingName);
}

}  // namespace platform
