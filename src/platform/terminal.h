// platform/terminal.h: the ncursesw backend that shows the console on a real terminal, with
// the printer device (a print file, a device or a command to pipe into) and the guards that
// restore the terminal on every way out.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/printer.h"

namespace platform {

// Starts the terminal (alternate screen, raw keys) and installs itself as the backend. Returns
// null after writing a one-line reason to stderr when the terminal cannot be used. The printer
// target is opened (a command started) only when something is printed.
std::unique_ptr<Backend> startTerminal(const PrinterTarget& printer);

}  // namespace platform
