// platform/printer.h: the printer device behind the console's printer output: a file or device
// appended to, or a command whose standard input receives the printed text. It never ends the
// program and never waits long: targets open without blocking, a command starts only at the
// first print, and a target that does not take the text within kPrinterPatienceMs has failed.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct PrinterTarget {
  std::string path = "PRINTER.TXT";  // appended to; a device such as /dev/usb/lp0 works too
  std::string command;               // when not empty: printed text is piped into it
};

// How long a target may take a pending write, or a command its text, before it counts as not
// ready.
constexpr int kPrinterPatienceMs = 2000;

// Writing to a pipe whose reader has gone must fail with EPIPE rather than end the process:
// SIGPIPE is expected to be ignored (the terminal backend's start-up does that).
class Printer {
 public:
  explicit Printer(PrinterTarget target) : target_(std::move(target)) {}
  ~Printer() { close(); }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Queues bytes for the target; whole lines are written at once. The first write opens the
  // target (starts the command). After a failure, text is dropped until takeFailure().
  void write(std::string_view bytes);

  // Ends a print job: writes what is queued and, for a pipe, waits until its reader has taken
  // it. True when an open or a write failed since the last call (or the command ended before its
  // input was closed); the target is then closed, and the next write opens it again.
  bool takeFailure();

  // Writes what is queued, closes the target and waits up to kPrinterPatienceMs for a command
  // to finish; one that takes longer is left to run on its own.
  void close();

  bool isOpen() const { return fd_ >= 0; }

 private:
  bool open();
  bool flush(bool all);
  bool writeAll(std::string_view bytes);
  bool commandEnded();
  void fail();
  void closeTarget(bool waitForCommand);
  void reapEnded();

  PrinterTarget target_;
  int fd_ = -1;
  bool isPipe_ = false;
  pid_t child_ = -1;
  bool failed_ = false;
  std::string queued_;
  std::vector<pid_t> unreaped_;  // commands closed while still running
};

}  // namespace platform
