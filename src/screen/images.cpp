// Pictures and transitions. Everything here copies cells of the 4000-byte buffer directly;
// window, cursor and colours are left alone. The unpaced transitions (reveals and wipes) are
// shown in a few steps of 5 ms, so that the user sees them move on a terminal where they would
// otherwise be instantaneous; the dissolve keeps its 1 ms per cell.
#include "screen/images.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "screen/config.h"
#include "screen/data_path.h"
#include "screen/dialogs.h"

namespace screen {
namespace {

constexpr int kStepMs = 5;

// Reads the first 4000 bytes of a data file, from the current directory or else the installed
// data directory, and gives the path that was read, for the reports. False when it opens in
// neither as a regular file, with `error` saying why (base::openRegularFile); a short one is a
// damaged file.
bool readRecord(const char* name, std::uint8_t* dest, std::string& path, int& error) {
  std::FILE* f = openDataFile(name, path, &error);
  if (!f) return false;
  std::size_t got = std::fread(dest, 1, platform::kScreenBytes, f);
  std::fclose(f);
  if (got < static_cast<std::size_t>(platform::kScreenBytes))
    platform::runtimeError(
        platform::kDiskReadError,
        path + ": damaged file, holds " + std::to_string(got) + " bytes, 4000 are read");
  return true;
}

// A file that does not open ends the program with the message the user sees on the console:
// NOT FOUND when it is missing, else the cause (no read permission, no descriptor left, a FIFO
// or a directory of that name).
[[noreturn]] void endForUnopenedFile(const char* name, const char* kind, int error) {
  const std::string what = base::isMissingFile(error)
                               ? std::string("NOT FOUND")
                               : "CANNOT BE OPENED: " + base::openErrorText(error);
  const std::string line =
      std::string(1, '\a') + "*** " + kind + " FILE (" + name + ") " + what + " ***";
  platform::lineEnd();
  platform::writeLine(line);
  platform::lineEnd();
  platform::endProgram(0, "\n" + line + "\n\n");
}

std::string loadRecord(const char* name, std::uint8_t* dest, const char* kind) {
  std::string path;
  int error = 0;
  if (!readRecord(name, dest, path, error)) endForUnopenedFile(name, kind, error);
  return path;
}

using OrderRecord = std::array<std::uint8_t, platform::kScreenBytes>;

// Every entry is checked here, so that a damaged order stops the program when it is read and
// not when a transition (the End dissolve, after a whole session) reaches the bad entry.
void decodeOrder(const OrderRecord& raw, const std::string& path, CellOrder& order) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int k = raw[2 * i] | (raw[2 * i + 1] << 8);
    if (k < 1 || k > 2000)
      platform::runtimeError(platform::kRangeError, path + ": damaged file, entry " +
                                                        std::to_string(i + 1) + " is " +
                                                        std::to_string(k) + ", outside 1..2000");
    order[i] = static_cast<std::uint16_t>(k);
  }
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

void loadCellOrder(const char* name, CellOrder& order) {
  OrderRecord raw{};
  decodeOrder(raw, loadRecord(name, raw.data(), "INDICES"), order);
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
  auto orders = std::make_unique<std::array<OrderRecord, 2>>();
  struct File {
    std::string name;
    std::uint8_t* dest;
    const char* kind;
    std::string path;
  };
  std::vector<File> files;
  for (int page = 1; page <= kPages; ++page)
    files.push_back({"INFO" + std::to_string(page) + (config().colourFlag ? "" : ".SCR"),
                     (*pages)[static_cast<std::size_t>(page - 1)].data(),
                     "SCREEN",
                     {}});
  files.push_back({"EXPLODE", (*orders)[0].data(), "INDICES", {}});
  files.push_back({"IMPLODE", (*orders)[1].data(), "INDICES", {}});
  // A missing file ends the program as at start-up; one that is there but does not open (no
  // read permission, no descriptor left) is a trouble of the moment: an error box names it and
  // the cause, and the session goes on.
  for (File& file : files) {
    int error = 0;
    if (readRecord(file.name.c_str(), file.dest, file.path, error)) continue;
    if (base::isMissingFile(error)) endForUnopenedFile(file.name.c_str(), file.kind, error);
    showStatusMessage("*** ERROR: " + file.name + ": " + base::openErrorText(error) + " ***", 1);
    return;
  }
  decodeOrder((*orders)[0], files[kPages].path, *explode);
  decodeOrder((*orders)[1], files[kPages + 1].path, *implode);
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
