// Pictures and transitions. Everything here copies cells of the 4000-byte buffer directly;
// window, cursor and colours are left alone. The unpaced transitions (reveals and wipes) are
// shown in a few steps of 5 ms, so that the user sees them move on a terminal where they would
// otherwise be instantaneous; the dissolve keeps its 1 ms per cell.
#include "screen/images.h"

#include <cstdio>
#include <memory>
#include <string>

#include "platform/keys.h"
#include "platform/platform.h"
#include "screen/config.h"
#include "screen/data_path.h"

namespace screen {
namespace {

constexpr int kStepMs = 5;

// Reads the first 4000 bytes of a data file, from the current directory or else the installed
// data directory. A file that opens in neither as a regular file (missing, unreadable, or a
// FIFO, device or directory of that name) ends the program with the message the user sees on
// the console; a short one is a damaged file. Returns the path that was read, for the reports.
std::string loadRecord(const char* name, std::uint8_t* dest, const char* kind) {
  std::string path;
  std::FILE* f = openDataFile(name, path);
  if (!f) {
    std::string line = std::string(1, '\a') + "*** " + kind + " FILE (" + name + ") NOT FOUND ***";
    platform::lineEnd();
    platform::writeLine(line);
    platform::lineEnd();
    platform::endProgram(0, "\n" + line + "\n\n");
  }
  std::size_t got = std::fread(dest, 1, platform::kScreenBytes, f);
  std::fclose(f);
  if (got < static_cast<std::size_t>(platform::kScreenBytes))
    platform::runtimeError(
        platform::kDiskReadError,
        path + ": damaged file, holds " + std::to_string(got) + " bytes, 4000 are read");
  return path;
}

void copyCell(const ScreenImage& image, int cell) {
  auto& screen = platform::screenBuffer();
  std::size_t p = static_cast<std::size_t>(cell - 1) * 2;
  screen[p] = image[p];
  screen[p + 1] = image[p + 1];
}

int checkedCell(const CellOrder& order, int i) {
  int k = order[static_cast<std::size_t>(i)];
  if (k < 1 || k > 2000)
    platform::runtimeError(platform::kRangeError, "cell order entry " + std::to_string(i + 1) +
                                                      " is " + std::to_string(k) +
                                                      ", outside 1..2000");
  return k;
}

void step() {
  platform::pause(kStepMs);
}

}  // namespace

void loadScreenImage(const char* name, ScreenImage& image) {
  loadRecord(name, image.data(), "SCREEN");
}

// Every entry is checked here, so that a damaged order stops the program when it is read and
// not when a transition (the End dissolve, after a whole session) reaches the bad entry.
void loadCellOrder(const char* name, CellOrder& order) {
  std::array<std::uint8_t, platform::kScreenBytes> raw{};
  const std::string path = loadRecord(name, raw.data(), "INDICES");
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int k = raw[2 * i] | (raw[2 * i + 1] << 8);
    if (k < 1 || k > 2000)
      platform::runtimeError(platform::kRangeError, path + ": damaged file, entry " +
                                                        std::to_string(i + 1) + " is " +
                                                        std::to_string(k) + ", outside 1..2000");
    order[i] = static_cast<std::uint16_t>(k);
  }
}

void showImage(const ScreenImage& image) {
  platform::screenBuffer() = image;
}

void saveScreen(ScreenImage& image) {
  image = platform::screenBuffer();
}

void revealInOrder(const ScreenImage& image, const CellOrder& order) {
  for (int i = 0; i < 2000; ++i) {
    copyCell(image, checkedCell(order, i));
    if ((i + 1) % 200 == 0) step();
  }
}

void dissolveInOrder(const ScreenImage& image, const CellOrder& order) {
  for (int i = 0; i < 2000; ++i) {
    copyCell(image, checkedCell(order, i));
    platform::pause(1);
  }
}

void copyColumn(const ScreenImage& image, int column) {
  if (column < 1 || column > platform::kScreenCols) return;
  for (int row = 1; row <= platform::kScreenRows; ++row) copyCell(image, (row - 1) * 80 + column);
}

void wipeFromCentre(const ScreenImage& image) {
  for (int i = 1; i <= 40; ++i) {
    copyColumn(image, 41 - i);
    copyColumn(image, 40 + i);
    if (i % 4 == 0) step();
  }
}

void wipeFromEdges(const ScreenImage& image) {
  for (int i = 1; i <= 40; ++i) {
    copyColumn(image, i);
    copyColumn(image, 81 - i);
    if (i % 4 == 0) step();
  }
}

void shadeBlocks(std::uint8_t ch) {
  auto& b = platform::screenBuffer();
  for (std::size_t p = 0; p <= 3836; ++p) {
    if (b[p] != ch) continue;
    b[p + 1] = 7;
    if (b[p + 162] == ' ') b[p + 163] = 0;
  }
}

void clearFullScreen() {
  platform::setWindow(1, 1, platform::kScreenCols, platform::kScreenRows);
  platform::setColours(0, 7);
  platform::clearWindow();
}

void showHelpPages(const ScreenImage& returnTo) {
  constexpr int kPages = 13;
  auto pages = std::make_unique<std::array<ScreenImage, kPages>>();
  auto explode = std::make_unique<CellOrder>();
  auto implode = std::make_unique<CellOrder>();
  for (int page = 1; page <= kPages; ++page) {
    std::string name = "INFO" + std::to_string(page) + (config().colourFlag ? "" : ".SCR");
    loadScreenImage(name.c_str(), (*pages)[static_cast<std::size_t>(page - 1)]);
  }
  loadCellOrder("EXPLODE", *explode);
  loadCellOrder("IMPLODE", *implode);
  int page = 1;
  revealInOrder((*pages)[0], *explode);
  for (;;) {
    const platform::Key key = platform::readWholeKey();
    if (key.isChar(platform::keys::kEsc)) break;
    if (key.isScan(platform::keys::kLeft)) {
      if (page > 1)
        showImage((*pages)[static_cast<std::size_t>(--page - 1)]);
      else
        platform::write('\a');
    } else if (key.isScan(platform::keys::kRight)) {
      if (page < kPages)
        showImage((*pages)[static_cast<std::size_t>(++page - 1)]);
      else
        platform::write('\a');
    }
  }
  revealInOrder(returnTo, *implode);
}

}  // namespace screen
