// platform/printer.h: the printer device behind the console's printer output: a file or device
// appended to, or a command whose standard input receives the printed text. It never ends the
// program and never waits long: a file or device is opened for each print job, a command starts
// at the first print and runs until the end (or until it fails), and a command that is slow to
// read is given its text in a pipe instead of being waited for. Nothing it starts outlives it.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// How long the printer waits, in milliseconds. The defaults are the program's; tests shorten
// them (printerTimingFromEnvironment for whole-program runs).
struct PrinterTiming {
  // A target that takes nothing of a pending write for this long fails the job (a device that
  // is off, a FIFO or a command that does not read while its pipe is full). Once a target has
  // failed so, the next job does not wait for it again: it fails at once unless the target
  // takes text at once.
  int patienceMs = 2000;
  // The first job of a command that has just started waits this long at most for it to read or
  // to end, so that a command that fails at once (not found, `false`) fails its first job. A
  // command that is still busy then has the job's text in its pipe: the job has not failed.
  int startCheckMs = 200;
  // At the end of the session: how long a command may take nothing of its remaining text, and
  // then how long it may take to finish after its input is closed.
  int endPatienceMs = 10000;
  // Between SIGTERM and SIGKILL when a command is ended.
  int graceMs = 500;
};

// The program's timing; MCALC_PRINTER_WAIT_MS=N (1..60000) sets every wait to N ms, for the
// whole-program tests.
PrinterTiming printerTimingFromEnvironment();

struct PrinterTarget {
  std::string path = "PRINTER.TXT";  // appended to; a device such as /dev/usb/lp0 works too
  std::string command;               // when not empty: printed text is piped into it
  PrinterTiming timing;
};

// Ends every running print command now (SIGTERM to its process group, SIGKILL to what is left
// after the grace), for the paths that end the process without Printer::close(): a fatal signal.
// Async-signal-safe.
void stopPrintCommandsNow();

// Writing to a pipe whose reader has gone must fail with EPIPE rather than end the process:
// SIGPIPE is expected to be ignored (the terminal backend's start-up does that).
//
// A job is what is written between two takeFailure() calls. A file, device or FIFO is opened at
// the job's first write and closed at its end, so each job goes to what the path names then. A
// command is started at the first write of a job when none runs; it is one process group of its
// own, and at most one runs at a time. It fails a job when it ends (or closes its input) without
// taking all the text it was given, or ends with a status other than 0, or when its pipe stays
// full for the patience; a failed command is ended (SIGTERM, then SIGKILL after the grace) and
// waited for, and the next job starts a new one. A command that ends in between fails the next job.
class Printer {
 public:
  explicit Printer(PrinterTarget target);
  ~Printer() { close(); }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Queues bytes for the target; whole lines are written at once. The first write of a job
  // opens the target (starts the command). After a failure, text is dropped until takeFailure().
  void write(std::string_view bytes);

  // Ends a print job: writes what is queued and closes a file target. True when the job failed
  // (see above); the next write opens the target again.
  bool takeFailure();

  // Ends the printing of the session: writes what is queued, closes the target, and lets a
  // command take the rest of its text and finish (endPatienceMs each), ending it otherwise.
  // Returns what the user should be told on stderr ("mcalc: the print command ..."), empty when
  // all went well. While a command takes longer than the patience, a note goes to `notes`.
  std::string close(std::FILE* notes = nullptr);

  // A file target is open or a command runs.
  bool isOpen() const { return fd_ >= 0 || child_ > 0; }

 private:
  bool startJob();
  bool startCommand();
  bool flush(bool all);
  bool writeAll(std::string_view bytes, int firstWaitMs);
  std::size_t unread() const;
  bool readerGone() const;
  bool reapCommand(int& status);
  bool commandSucceeded(int status);
  void watchNewCommand();
  void fail();
  void endCommand();
  bool closeFile();

  PrinterTarget target_;
  int fd_ = -1;
  pid_t child_ = -1;          // the command's shell, leader of its process group
  bool childReaped_ = false;  // it has ended (its group may still hold processes)
  int childStatus_ = 0;
  int slot_ = -1;            // the command's entry in the table stopPrintCommandsNow reads
  bool inJob_ = false;       // written to since the last takeFailure
  bool newCommand_ = false;  // the command was started in this job
  bool failed_ = false;
  bool stalled_ = false;  // the last job failed waiting for the target: no new wait
  std::string queued_;
};

}  // namespace platform
