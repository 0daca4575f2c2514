// screen/images.h: full-screen pictures and cell orders loaded from files, the whole-screen
// copies and transitions that bring a picture onto the console, the title's shading, and the
// help-page viewer. Whole-screen operations write the buffer directly: window, cursor and
// colours stay as they were.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace screen {

using ScreenImage = platform::ScreenBuffer;         // 4000 bytes, the layout of the screen buffer
using CellOrder = std::array<std::uint16_t, 2000>;  // cell numbers 1..2000, first drawn first

// Read the first 4000 bytes of a data file, found in the current directory or else in the
// installed data directory (screen/data_path.h). A file that opens in neither ends the
// program with exit code 0 and a message: NOT FOUND for a missing file, else the cause (no read
// permission, no descriptor left, not a regular file); a shorter file, or an order with an
// entry outside 1..2000, is a damaged file and stops it with a run-time error report.
void loadScreenImage(const char* name, ScreenImage& image);
void loadCellOrder(const char* name, CellOrder& order);

// The whole image onto the screen at once; the whole screen into the image.
void showImage(const ScreenImage& image);
void saveScreen(ScreenImage& image);
// Cell by cell in the order's sequence: reveal with a short pause every 200 cells, dissolve
// with 1 ms after every cell. A cell number outside 1..2000 is a fatal data error, reported
// before that cell is drawn.
void revealInOrder(const ScreenImage& image, const CellOrder& order);
void dissolveInOrder(const ScreenImage& image, const CellOrder& order);
// The 25 cells of one column (1..80; any other column does nothing).
void copyColumn(const ScreenImage& image, int column);
// Column pairs, a short pause after every fourth: 40, 41, 39, 42 ... 1, 80 from the centre;
// 1, 80, 2, 79 ... 40, 41 from the edges.
void wipeFromCentre(const ScreenImage& image);
void wipeFromEdges(const ScreenImage& image);
// The title's shading: each byte ch among buffer bytes 0..3836 (attributes too) turns light
// grey on black, and a blank one row down and one column right turns black on black.
void shadeBlocks(std::uint8_t ch);
// Window := whole screen, light grey on black, cleared.
void clearFullScreen();

// The help viewer: pages INFO1..INFO13 (".SCR" names without colour), Left/Right, Esc. A page
// or order that is there but does not open shows an error box (layout 1) naming it and the
// cause, and returns with the screen as it was; a missing one ends the program.
void showHelpPages(const ScreenImage& returnTo);

}  // namespace screen
