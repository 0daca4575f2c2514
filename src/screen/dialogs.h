// screen/dialogs.h: the small interactive pieces every screen shares: the End confirmation,
// the error box with its numbered messages, the text prompt, the notice box, the framed page of
// long listings with its page break, the green panel, the title rule and the definition dialog.
#pragma once

#include <string>
#include <string_view>

#include "base/display_settings.h"
#include "platform/keys.h"
#include "screen/images.h"

namespace screen {

// The one-character text a prompt returns when the user backs out.
inline const std::string kEscText(1, static_cast<char>(platform::keys::kEsc));

std::string repeatChar(int n, char ch);  // at most 100 characters
std::string blanks(int n);

// Message `code` (1..11) of the error table.
std::string_view errorText(int code);
// The code of "*** ERROR: Printer not ready ***": a print job could not be printed.
constexpr int kPrinterNotReady = 11;

// Returns only when the answer is no; a yes dissolves finalImage in and ends the program.
void confirmEnd(int x, int y, int background, int startRow, const ScreenImage& restoreImage,
                const CellOrder& order, const ScreenImage& finalImage);
// Bell, message in layout 1 (columns 11-69) or 2 (10-71) of row 22, failed := true, one key.
void showError(int code, int layout, bool& failed);
// After a print job: when the printer failed since the last check (platform::
// takePrinterFailure), shows kPrinterNotReady in `layout` like showError and returns true. The
// caller restores its screen, window and colours as after showError.
bool showPrinterFailure(int layout);
// The error box with a text of the caller's own (at most the field width is shown): bell,
// light grey background, black blinking text, centred on row 22, one key. Leaves the window
// on the status line; the caller restores screen, window and colours.
void showStatusMessage(std::string_view message, int layout);
// A 29 x 3 box at (x, y) holding text, black on light grey; waits for nothing.
void showNotice(int x, int y, std::string_view text);
// The text typed, or kEscText when the user pressed Esc.
std::string promptText(int x, int y, std::string_view title);
// The frame of long listings (columns 11-70, rows 11-20) with the title in its top edge.
void drawPageFrame(std::string_view title);
// Page break of a listing: "Press any key to continue", one key (an extended key whole), a new
// empty frame, and the window inside it (columns 12-68, rows 13-19).
void nextPage(std::string_view title);
// The green result panel (columns 11-69, rows 11-20) cleared in light grey on green.
void clearPanel();
// "---- title ----" across settings.lineWidth, to the screen or the printer, and a line end.
void writeTitleRule(std::string_view title, const DisplaySettings& settings);
// way and text are in/out; a non-empty text on entry is the P mode of the similar-matrix screen.
void defineDialog(char& way, std::string& text, int startRow, const ScreenImage& startImage,
                  const CellOrder& endOrder);

}  // namespace screen
