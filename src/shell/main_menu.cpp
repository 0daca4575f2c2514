#include "shell/main_menu.h"

#include <memory>
#include <string>

#include "matrix/algorithms.h"
#include "matrix/display.h"
#include "platform/platform.h"
#include "screen/dialogs.h"
#include "screen/images.h"
#include "shell/integer_text.h"
#include "shell/result_cache.h"

namespace shell {
namespace {

constexpr int kScanF1 = 59, kScanF2 = 60, kScanF3 = 61, kScanF4 = 62, kScanF5 = 63;
constexpr int kScanF6 = 64, kScanAltI = 23, kScanAltP = 25, kScanAltL = 38, kScanAltT = 20;
constexpr int kExtended = 256;  // added to a scan code to tell it from an ordinary key

constexpr int kScreenLineWidth = 56;
constexpr int kWideFormatRows = 17;

// The buffers of one visit, allocated together when the menu starts.
struct MenuBuffers {
  ResultCache cache;
  screen::ScreenImage menuScreen{};
  screen::CellOrder endOrder{};
};

void selectStatusLine() {
  platform::setWindow(11, 22, 69, 22);
  platform::setColours(7, 0);
}

void writeStatus(std::string_view text) {
  selectStatusLine();
  platform::gotoXY(1, 1);
  platform::write(text);
  platform::present();
}

// M in the matrix window, or the hint that F6 shows it column by column.
void drawMatrixWindow(const Matrix& m, const DisplaySettings& settings, bool transposed) {
  platform::setWindow(11, 3, 69, 9);
  platform::setColours(1, 7);
  platform::clearWindow();
  if (!largeLayout(m)) {
    matrix::showMatrix(m, settings);
    return;
  }
  for (int i = 0; i < 3; ++i) platform::lineEnd();
  if (transposed)
    platform::write("    PRESS [F6] TO SEE THE MATRIX COLUMN BY COLUMN");
  else
    platform::write("       PRESS [F6] TO SEE THE MATRIX COLUMN BY COLUMN  ");
}

// A digit, or kExtended + the scan code of an extended key; other ordinary keys are skipped.
int readMenuKey() {
  for (;;) {
    const int key = platform::readKey();
    if (key >= '0' && key <= '9') return key;
    if (key == 0) return kExtended + platform::readKey();
  }
}

// The exponent typed at "Value of n?"; false (nothing happens) for Esc, a text that is not an
// integer, or a value outside -128..127.
bool askPower(int& n) {
  const std::string text = screen::promptText(40, 15, " Value of n? ");
  long value = 0;
  if (text == screen::kEscText || !parseIntegerText(text, value)) return false;
  if (value < -128 || value > 127) return false;
  n = static_cast<int>(value);
  return true;
}

void printMatrix(const Matrix& m, DisplaySettings& settings, ResultCache& cache) {
  if (cache.printed[kSlotMatrixM]) return;
  settings.toScreen = false;
  settings.lineWidth = static_cast<std::uint8_t>(printerWidth());
  screen::writeTitleRule(" MATRIX M ", settings);
  platform::printerLineEnd();
  matrix::showMatrix(m, settings);
  platform::printerLineEnd();
  settings.toScreen = true;
  settings.lineWidth = kScreenLineWidth;
  cache.printed[kSlotMatrixM] = true;
}

}  // namespace

void mainMenu(Matrix& m, const Pictures& pictures) {
  const auto buffers = std::make_unique<MenuBuffers>();
  ResultCache& cache = buffers->cache;
  screen::ScreenImage& menuScreen = buffers->menuScreen;
  buffers->endOrder = pictures.esfarela;
  cache.empty();
  cache.jordanForm.rows = m.rows;
  cache.jordanForm.cols = m.cols;

  DisplaySettings settings;
  settings.lineWidth = kScreenLineWidth;
  settings.rational = false;
  settings.toScreen = true;
  settings.mode = 1;
  settings.power = static_cast<std::int8_t>(m.rows);

  screen::wipeFromEdges(pictures.screen[1]);
  drawMatrixWindow(m, settings, false);
  screen::saveScreen(menuScreen);

  bool newMatrix = false;
  bool redraw = false;
  const ScreenContext ctx{m, cache, settings, newMatrix, redraw, pictures, buffers->endOrder};

  while (!newMatrix) {
    if (redraw && !largeLayout(m)) {
      drawMatrixWindow(m, settings, false);
      screen::saveScreen(menuScreen);
      redraw = false;
    }
    const int key = readMenuKey();
    if (key < kExtended) {
      const int op = key - '0';
      if (hasResultScreen(op)) {
        int n = 0;
        if (op == 5 && !askPower(n)) {
          screen::showImage(menuScreen);
          continue;
        }
        if (op == 5) settings.power = static_cast<std::int8_t>(n);
        if (!largeLayout(m) && op != 6)
          matrix::showResultFrame(m, settings, op, pictures.screen[2]);
        runResultScreen(op, ctx);
      }
    } else {
      switch (key - kExtended) {
        case kScanF1:
          writeStatus(std::string(" Loading help files...                   ") +
                      "                 ");
          screen::showHelpPages(menuScreen);
          break;
        case kScanF2:
          // Saving M belongs to the disk catalog; until it is linked here F2 does nothing.
          break;
        case kScanF3:
          newMatrix = true;
          break;
        case kScanF4:
          writeStatus(std::string(" Formating matrix elements...            ") +
                      "                 ");
          settings.rational = true;
          if (!largeLayout(m)) {
            drawMatrixWindow(m, settings, false);
            settings.rational = false;
            selectStatusLine();
            platform::write(std::string(" F1: Help  F2: Save    F3: New matrix    ") +
                            "F4: Rat.  F5: End");
            screen::saveScreen(menuScreen);
          }
          break;
        case kScanF5:
          screen::confirmEnd(27, 14, 7, pictures.startupRow, menuScreen, buffers->endOrder,
                             pictures.startupScreen);
          break;
        case kScanF6:
          selectStatusLine();
          platform::clearWindow();
          if (m.rows <= kWideFormatRows)
            platform::write(" Formating matrix elements...                           ");
          else
            platform::write("                  Formating matrix elements...          ");
          matrix::showMatrix(m, settings);
          settings.rational = false;
          break;
        case kScanAltI:
        case kScanAltP:
          printMatrix(m, settings, cache);
          break;
        case kScanAltL:
          platform::printerLineEnd();
          break;
        case kScanAltT:
          cache.empty();
          matrix::transpose(m);
          drawMatrixWindow(m, settings, true);
          screen::saveScreen(menuScreen);
          break;
        default:
          break;
      }
    }
    screen::showImage(menuScreen);
  }
}

}  // namespace shell
