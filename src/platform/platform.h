// platform/platform.h: our stand-in for the DOS text console, keyboard, clock and printer.
// The console is an 80x25 cell buffer (character, attribute) with a current window, cursor and
// text attribute; a backend (terminal or headless) presents it and supplies keys and time.
// Coordinates are 1-based; cursor positions are relative to the current window.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenBytes = kScreenCols * kScreenRows * 2;
using ScreenBuffer = std::array<std::uint8_t, kScreenBytes>;

// Direct access to the screen buffer: cell (row, col) at (row-1)*160 + (col-1)*2.
ScreenBuffer& screenBuffer();

struct Window {
  int left = 1, top = 1, right = kScreenCols, bottom = kScreenRows;
};

// Resets the console model: blank screen in light grey on black, full window, cursor at 1,1.
void resetConsole();

// Window, cursor, clearing. Arguments out of range are clipped to the screen.
void setWindow(int left, int top, int right, int bottom);
Window window();
void gotoXY(int col, int row);
int whereX();
int whereY();
void clearWindow();
void clearToEol();
void insertLine();

// Colours: a foreground of 16 or more sets blink and uses its low four bits. While colour is
// disabled (colourFlag 0) setColours sets the monochrome look of the colours instead (reverse
// video on the light backgrounds, bold for a bright foreground, blink), the look a terminal
// without colours gives them, so that a selection, a bar or a box marked by colour is marked
// in monochrome too.
void setColourEnabled(bool enabled);
bool colourEnabled();
void setColours(int background, int foreground);
std::uint8_t textAttr();
void setTextAttr(std::uint8_t attr);

// Text output at the cursor, in code page 437 bytes. Text wraps at the window's right edge and
// output past its bottom scrolls the window only. 7 rings the bell, 13 returns to column 1,
// 10 moves down a line, 8 moves left.
void write(std::string_view text);
void write(char c);
void lineEnd();
void writeLine(std::string_view text);

// Keyboard. readKey presents the screen, then blocks: an ordinary key's character, or 0 and the
// scan code on the next call. readLine is the console's line input: echo, Backspace editing,
// Enter ends it and moves the cursor to the next line.
int readKey();
bool keyPressed();
std::string readLine(std::size_t maxLength = 127);

// Timing: pause presents the screen first. timeOfDayMs is the time since midnight.
void pause(int milliseconds);
std::uint32_t timeOfDayMs();

// Makes the backend show the buffer now (paced transitions call it after each cell).
void present();

// The printer: plain text; lineEnd ends a printed line. A printer that cannot be opened or
// written never ends the program: the text is dropped and the failure recorded.
void printerWrite(std::string_view text);
void printerLineEnd();
// Call after each print job: true when a printer open or write failed since the last call (the
// rest of that job was dropped); clears the record, and the next print opens the target again.
bool takePrinterFailure();

// The output target of every view: the console at the cursor, or the printer.
void emit(bool toScreen, std::string_view text);
void emitLineEnd(bool toScreen);

// Every way out of the program goes through these; the terminal is restored first.
// endProgram: an orderly end; `notice` is shown on the user's terminal after it is restored.
[[noreturn]] void endProgram(int code, std::string_view notice = {});
// runtimeError: a fatal data error, reported on one line of stderr, non-zero exit code.
[[noreturn]] void runtimeError(int code, std::string_view what);

// The program name that heads run-time error reports ("mcalc" by default).
void setProgramName(std::string_view name);

// Run-time error codes of the reports.
constexpr int kDiskReadError = 100;
constexpr int kDiskWriteError = 101;
constexpr int kRangeError = 201;

}  // namespace platform
