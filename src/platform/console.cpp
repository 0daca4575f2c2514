// The console model: one 4000-byte buffer with a current window, cursor and attribute, written
// the way the DOS text console writes (wrap at the window's right edge, scroll inside it).
// Everything the user sees is presented from this buffer by the installed backend.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/terminal.h"

namespace platform {
namespace {

// Keeps one shared screen state that the free functions below read and change, while a replaceable
// backend does the actual input and output. Text passes through write(), which stores a character
// and attribute at the cursor, then advances, wraps or scrolls. The cursor is kept in screen
// coordinates, but gotoXY(), whereX() and whereY() speak in window coordinates. Changes stay in
// the buffer until present(); readKey() and pause() call it first, so output is visible before the
// program waits. Printer text and the program's end go straight to the backend.
struct Console {
  ScreenBuffer cells{};
  Window win;
  int col = 1, row = 1;  // cursor, screen coordinates
  std::uint8_t attr = 0x07;
  bool colour = true;
};

Console con;

// Without an installed backend (tools, mcatalog) keys come from stdin and the end is exit().
class PlainBackend : public Backend {
 public:
  void present(const ScreenBuffer&, int, int) override {}
  int readKey() override {
    int c = std::getchar();
    // End of input reads as Esc (27) and a newline as Enter (13), so a piped line ends the way a
    // typed one does.
    return c == EOF ? 27 : (c == '\n' ? 13 : c);
  }
  bool keyPressed() override { return false; }
  void pause(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  std::uint32_t timeOfDayMs() override {
    using namespace std::chrono;
    auto now = system_clock::now().time_since_epoch();
    // The remainder by one day, 86400000 ms, counts from midnight UTC rather than local time:
    // 90000000 gives 3600000, one o'clock.
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(now).count() % 86400000);
  }
  void bell() override {}
  void printerWrite(std::string_view text) override {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
  }
  [[noreturn]] void endProcess(int code, std::string_view out, std::string_view err) override {
    if (!out.empty()) std::fwrite(out.data(), 1, out.size(), stdout);
    if (!err.empty()) std::fwrite(err.data(), 1, err.size(), stderr);
    std::fflush(nullptr);
    std::exit(code);
  }
};

PlainBackend plainBackend;
// Never null, because installBackend() turns null into the plain backend; the functions below use
// it unchecked.
Backend* current = &plainBackend;

int clampInt(int v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// Byte index of a 1-based screen cell: 160 bytes a row, two a cell, character first. Column 3 of
// row 2 is 160 + 4 = 164, its attribute 165. There is no range check, so callers must stay on the
// screen.
std::size_t offset(int col, int row) {
  return static_cast<std::size_t>((row - 1) * 160 + (col - 1) * 2);
}

void putCell(int col, int row, std::uint8_t ch, std::uint8_t attr) {
  std::size_t p = offset(col, row);
  con.cells[p] = ch;
  con.cells[p + 1] = attr;
}

// Blanks take the current attribute, so a cleared or scrolled-in row shows the current background.
// Cells outside the window stay untouched.
void blankRow(int row) {
  for (int c = con.win.left; c <= con.win.right; ++c) putCell(c, row, ' ', con.attr);
}

void copyRow(int from, int to) {
  for (int c = con.win.left; c <= con.win.right; ++c) {
    std::size_t s = offset(c, from), d = offset(c, to);
    con.cells[d] = con.cells[s];
    con.cells[d + 1] = con.cells[s + 1];
  }
}

// Rows are copied from the top down, so each is read before it is overwritten. In a window of one
// row the loop does nothing and the row is just blanked.
void scrollUp() {
  for (int r = con.win.top; r < con.win.bottom; ++r) copyRow(r + 1, r);
  blankRow(con.win.bottom);
}

// The column is left alone, as for a bare line feed; callers that want the left edge set it
// themselves.
void newLine() {
  if (con.row < con.win.bottom)
    ++con.row;
  else
    scrollUp();
}

}  // namespace

// The caller keeps ownership and must install another backend, or null, before destroying this
// one.
void installBackend(Backend* b) {
  current = b ? b : &plainBackend;
}
Backend& backend() {
  return *current;
}

ScreenBuffer& screenBuffer() {
  return con.cells;
}

// A new Console holds zero bytes, so the loop fills in blanks with attribute 0x07. The colour
// setting is carried over; window, cursor and attribute return to their defaults.
void resetConsole() {
  bool colour = con.colour;
  con = Console{};
  con.colour = colour;
  for (std::size_t p = 0; p < con.cells.size(); p += 2) {
    con.cells[p] = ' ';
    con.cells[p + 1] = 0x07;
  }
}

// Edges are first clamped to the screen. If they are still reversed, the old window and cursor
// stay; otherwise the cursor goes to the new top left corner and the contents are kept.
void setWindow(int left, int top, int right, int bottom) {
  left = clampInt(left, 1, kScreenCols);
  right = clampInt(right, 1, kScreenCols);
  top = clampInt(top, 1, kScreenRows);
  bottom = clampInt(bottom, 1, kScreenRows);
  if (left > right || top > bottom) return;
  con.win = Window{left, top, right, bottom};
  con.col = left;
  con.row = top;
}

Window window() {
  return con.win;
}

// With a window starting at column 10, row 5, gotoXY(3, 2) gives screen column 12, row 6. A target
// outside the window is ignored and the cursor stays put.
void gotoXY(int col, int row) {
  int c = con.win.left + col - 1, r = con.win.top + row - 1;
  if (col < 1 || row < 1 || c > con.win.right || r > con.win.bottom) return;
  con.col = c;
  con.row = r;
}

int whereX() {
  return con.col - con.win.left + 1;
}
int whereY() {
  return con.row - con.win.top + 1;
}

void clearWindow() {
  for (int r = con.win.top; r <= con.win.bottom; ++r) blankRow(r);
  con.col = con.win.left;
  con.row = con.win.top;
}

// Uses putCell() rather than write(), so filling the last column neither wraps nor scrolls, and
// the cursor does not move.
void clearToEol() {
  for (int c = con.col; c <= con.win.right; ++c) putCell(c, con.row, ' ', con.attr);
}

// Copies from the bottom up, the reverse of scrollUp(), so no row is overwritten before it is
// read. The window's bottom row is lost.
void insertLine() {
  for (int r = con.win.bottom; r > con.row; --r) copyRow(r - 1, r);
  blankRow(con.row);
}

// Affects later setColours() calls only; the current attribute and the cells already written keep
// their values.
void setColourEnabled(bool enabled) {
  con.colour = enabled;
}
bool colourEnabled() {
  return con.colour;
}

// Background 1 with foreground 14 gives 0x1E. Foreground 30 keeps the same low four bits and adds
// the blink bit, giving 0x9E.
void setColours(int background, int foreground) {
  std::uint8_t a = static_cast<std::uint8_t>(((background & 7) << 4) | (foreground & 15));
  if (foreground >= 16) a |= 0x80;
  con.attr = con.colour ? a : monoAttribute(a);
}

std::uint8_t textAttr() {
  return con.attr;
}
void setTextAttr(std::uint8_t attr) {
  con.attr = attr;
}

void write(char c) {
  std::uint8_t ch = static_cast<std::uint8_t>(c);
  switch (ch) {
    case 7:
      current->bell();
      return;
    case 13:
      con.col = con.win.left;
      return;
    case 10:
      newLine();
      return;
    case 8:
      // Backspace only moves the cursor, stops at the left edge and erases nothing.
      if (con.col > con.win.left) --con.col;
      return;
    default:
      putCell(con.col, con.row, ch, con.attr);
      // The wrap comes as soon as the last column is filled, so writing the window's bottom right
      // cell scrolls at once.
      if (++con.col > con.win.right) {
        con.col = con.win.left;
        newLine();
      }
  }
}

void write(std::string_view text) {
  for (char c : text) write(c);
}

void lineEnd() {
  con.col = con.win.left;
  newLine();
}

void writeLine(std::string_view text) {
  write(text);
  lineEnd();
}

void present() {
  current->present(con.cells, con.col, con.row);
}

int readKey() {
  present();
  return current->readKey();
}

// Does not present, so a loop that polls for a key must show its own changes.
bool keyPressed() {
  return current->keyPressed();
}

// A first code of 0 announces an extended key, and the second read fetches its scan code; both
// must be taken together or the scan code would pass for a character.
Key readWholeKey() {
  Key key;
  key.code = readKey();
  if (key.code == 0) {
    key.extended = true;
    key.code = readKey();
  }
  return key;
}

void waitForAnyKey() {
  (void)readWholeKey();
}

std::string readLine(std::size_t maxLength) {
  std::string text;
  for (;;) {
    const Key key = readWholeKey();
    const int k = key.code;
    if (key.isChar(keys::kEnter)) {
      lineEnd();
      return text;
    }
    if (key.extended) continue;  // extended keys take no part in line input
    if (k == keys::kBackspace) {
      if (text.empty()) continue;
      text.pop_back();
      // The echoed text may have wrapped, so at the left edge the erased character is at the right
      // end of the row above.
      if (con.col > con.win.left) {
        --con.col;
      } else if (con.row > con.win.top) {
        --con.row;
        con.col = con.win.right;
      }
      putCell(con.col, con.row, ' ', con.attr);
    } else if (k >= 32 && k != 127 && text.size() < maxLength) {
      text += static_cast<char>(k);
      write(static_cast<char>(k));
    }
  }
}

void pause(int milliseconds) {
  present();
  current->pause(milliseconds);
}

std::uint32_t timeOfDayMs() {
  return current->timeOfDayMs();
}

void printerWrite(std::string_view text) {
  current->printerWrite(text);
}
void printerLineEnd() {
  current->printerWrite("\n");
}

void emit(bool toScreen, std::string_view text) {
  if (toScreen)
    write(text);
  else
    printerWrite(text);
}

void emitLineEnd(bool toScreen) {
  if (toScreen)
    lineEnd();
  else
    printerLineEnd();
}

namespace {
std::string programName = "mcalc";
}

void setProgramName(std::string_view name) {
  programName = name;
}

void endProgram(int code, std::string_view notice) {
  current->endProcess(code, notice, {});
  std::abort();  // a backend's endProcess never returns
}

void runtimeError(int code, std::string_view what) {
  // Code 200 with the text "overflow" reads "mcalc: run-time error 200: overflow" under the
  // default program name.
  std::string report =
      programName + ": run-time error " + std::to_string(code) + ": " + std::string(what) + "\n";
  current->endProcess(code, {}, report);
  std::abort();  // a backend's endProcess never returns
}

}  // namespace platform
