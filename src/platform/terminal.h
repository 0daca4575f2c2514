// platform/terminal.h: the ncursesw backend that shows the console on a real terminal, with
// the printer device (a print file, a device or a command to pipe into) and the guards that
// restore the terminal on every way out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/printer.h"

namespace platform {

// Starts the terminal (alternate screen, raw keys) and installs itself as the backend. Returns
// null after writing a one-line reason to stderr when the terminal cannot be used. The printer
// target is opened (a command started) only when something is printed.
std::unique_ptr<Backend> startTerminal(const PrinterTarget& printer);

// The locale of the program: the character set from the environment (how the terminal's bytes
// and glyphs are encoded), numbers always in the C locale (a decimal point, whatever the user's
// locale writes), so that what the program writes and reads never depends on it.
void setProgramLocale();

// The notice of a terminal smaller than 80x25, "needs 80x25, now WxH", as the lines that show it
// in a terminal of w columns and h rows: one line where it fits, else two; never more lines than
// h nor a line wider than w.
std::vector<std::string> sizeNotice(int w, int h);

}  // namespace platform
