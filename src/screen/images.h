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
// program with the missing-file message and exit code 0; a shorter file, or an order with an
// entry outside 1..2000, is a damaged file and stops it with a run-time error report.
void loadScreenImage(const char* name, ScreenImage& image);
void loadCellOrder(const char* name, CellOrder& order);

void showImage(const ScreenImage& image);
void saveScreen(ScreenImage& image);
void revealInOrder(const ScreenImage& image, const CellOrder& order);
void dissolveInOrder(const ScreenImage& image, const CellOrder& order);  // 1 ms per cell
void copyColumn(const ScreenImage& image, int column);
void wipeFromCentre(const ScreenImage& image);
void wipeFromEdges(const ScreenImage& image);
void shadeBlocks(std::uint8_t ch);
void clearFullScreen();

// The help viewer: pages INFO1..INFO13 (".SCR" names without colour), Left/Right, Esc.
void showHelpPages(const ScreenImage& returnTo);

}  // namespace screen
