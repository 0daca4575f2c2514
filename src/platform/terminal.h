// platform/terminal.h: the ncursesw backend that shows the console on a real terminal, with
// the printer device (a print file, a device or a command to pipe into) and the guards that
// restore the terminal on every way out.
#pragma once

#include <cstdint>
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

// The largest terminal side, in rows or in columns, the program takes: curses keeps several
// cells for every cell of the terminal, so an absurd size would only exhaust the memory.
constexpr int kMaxTerminalSide = 1000;

// Why the environment variable `name` (LINES or COLUMNS) cannot give the terminal's size: empty
// when it is unset, empty or a whole number from 1 to kMaxTerminalSide; else a text such as
// "LINES=abc is not a number of rows from 1 to 1000".
std::string sizeVariableProblem(const char* name, const char* value);

// The locale of the program: the character set from the environment (how the terminal's bytes
// and glyphs are encoded), numbers always in the C locale (a decimal point, whatever the user's
// locale writes), so that what the program writes and reads never depends on it.
void setProgramLocale();

// How a cell looks where colours are not shown: on a terminal without colours, or when the
// configuration asks for monochrome. The light backgrounds (cyan and grey: the title bars, the
// status rows, the dialogs) are reverse video, every other background is the terminal's own, so
// that text written in the monochrome grey on black matches the panels it lands on. A bright
// foreground is bold; a character drawn in its own background colour stays invisible.
struct MonoLook {
  bool reverse = false;
  bool bold = false;
  bool blink = false;
  bool blank = false;
};
MonoLook monoLook(std::uint8_t attr);
// The attribute of the monochrome palette with that look: grey on black or black on grey,
// bright and blinking as attr is, a blank character kept blank.
std::uint8_t monoAttribute(std::uint8_t attr);

// A code page 437 character on a terminal without UTF-8 that the locale cannot show either: its
// letter in the VT100 line-drawing set (the letters behind curses' ACS_ names: 'q' a horizontal
// line, 'a' a shade ...), else 0. Every box-drawing character, single, double or mixed, has one;
// curses itself draws an ASCII form of the letter where the terminal has no such set.
char lineDrawingLetter(std::uint8_t ch);

// The notice of a terminal smaller than 80x25, "needs 80x25, now WxH", as the lines that show it
// in a terminal of w columns and h rows: one line where it fits, else two, and below them, where
// a row is left, the way out (F5 then y, or Ctrl+C), or once F5 was pressed the question whether
// to end; never more lines than h nor a line wider than w.
std::vector<std::string> sizeNotice(int w, int h, bool endAsked = false);

}  // namespace platform
