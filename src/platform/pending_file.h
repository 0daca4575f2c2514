// platform/pending_file.h: the temporary file a save writes before it renames it over the old
// file. While it exists, a signal that ends the process removes it, so an interrupted save
// leaves the old file and nothing beside it. The terminal backend's signal handlers remove it
// too; where no handler of theirs is installed (mcatalog, the tests), the first pending file
// installs its own on every ending signal that still has its default action.
#pragma once

#include <signal.h>

#include <string>

namespace platform {

// Every signal whose default action ends the process, but for the crash signals: those that
// are sent (INT, TERM, HUP, QUIT, USR1 ...) and the realtime ones.
template <class F>
void forEachEndingSignal(F&& f) {
  static const int ending[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,
                               SIGUSR2, SIGALRM, SIGXCPU, SIGPROF, SIGVTALRM,
                               SIGSYS,  SIGTRAP, SIGIO,   SIGPWR,  SIGSTKFLT};
  for (int sig : ending) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

// Creates the file from `name`, a mkstemp template whose XXXXXX it fills in, as the pending
// file: no signal comes between its creation and its guard. Returns its descriptor, or -1 with
// errno set. One pending file at a time; a name too long to keep is created unguarded.
int createPendingFile(std::string& name);

// The pending file was renamed or removed: a signal leaves its name alone from now on.
void releasePendingFile();

// Removes the pending file, if there is one. Async-signal-safe: for signal handlers.
void removePendingFile();

}  // namespace platform
