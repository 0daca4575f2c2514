// platform/terminal.h: the ncursesw backend that shows the console on a real terminal, with
// the printer device (a print file, a device or a command to pipe into) and the guards that
// restore the terminal on every way out.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace platform {

struct PrinterTarget {
  std::string path = "PRINTER.TXT";  // appended to; a device such as /dev/usb/lp0 works too
  std::string command;               // when not empty: printed text is piped into it
};

// Starts the terminal (alternate screen, raw keys) and installs itself as the backend. Returns
// null after writing a one-line reason to stderr when the terminal cannot be used.
std::unique_ptr<Backend> startTerminal(const PrinterTarget& printer);

}  // namespace platform
