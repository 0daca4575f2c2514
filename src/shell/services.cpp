// The services the main menu and the result screens share: status line, column view, print
// jobs, the file-name check and the save flow. Keeping them here keeps both callers alike.
#include "shell/services.h"

#include <string>

#include "base/data_files.h"
#include "base/file_names.h"
#include "exact/exact.h"
#include "matrix/algorithms.h"
#include "matrix/display.h"
#include "matrix/file_dialogs.h"
#include "platform/platform.h"
#include "screen/dialogs.h"

namespace shell {
namespace {

int printerWidthValue = 80;

constexpr std::string_view kFormatWide = " Formating matrix elements...                           ";
constexpr std::string_view kFormatNarrow =
    "                  Formating matrix elements...          ";

constexpr int kNamePromptRow = 21;

}  // namespace

void determinantAndRank(const Matrix& m, Real& determinant, int& rank) {
  const exact::Analysis* x = exact::analysisOf(m, false);
  determinant = x ? x->determinant() : matrix::determinant(m);
  rank = x ? x->rank() : matrix::rank(m);
}

void resultScreensStartup() {
  std::uint8_t width = 80;
  base::readByteRecords("ZOR.DTA", {nullptr, nullptr, &width});
  printerWidthValue = width;
}

int printerWidth() {
  return printerWidthValue;
}

void selectStatusLine(const StatusLine& line) {
  platform::setWindow(line.left, 22, line.right, 22);
  platform::setColours(7, 0);
}

void writeStatus(const StatusLine& line, std::string_view text) {
  selectStatusLine(line);
  platform::gotoXY(1, 1);
  platform::write(text);
  platform::present();
}

void showColumnView(const Matrix& shown, int orderOfM, const DisplaySettings& settings) {
  selectStatusLine(kNarrowStatusLine);
  platform::clearWindow();
  platform::write(orderOfM <= kWideFormatRows ? kFormatWide : kFormatNarrow);
  matrix::showMatrix(shown, settings);
}

void beginPrintJob(DisplaySettings& settings) {
  settings.toScreen = false;
  settings.lineWidth = static_cast<std::uint8_t>(printerWidthValue);
}

bool endPrintJob(DisplaySettings& settings, int errorLayout) {
  settings.toScreen = true;
  settings.lineWidth = kScreenLineWidth;
  return screen::showPrinterFailure(errorLayout);
}

void printMatrixOnce(const Matrix& m, const DisplaySettings& printer, ResultCache& cache) {
  if (cache.printed[kSlotMatrixM]) return;
  screen::writeTitleRule(" MATRIX M ", printer);
  platform::printerLineEnd();
  matrix::showMatrix(m, printer);
  platform::printerLineEnd();
  cache.printed[kSlotMatrixM] = true;
}

void printerLineFeed(DisplaySettings& settings, int errorLayout) {
  beginPrintJob(settings);
  platform::printerLineEnd();
  endPrintJob(settings, errorLayout);
}

bool checkFileName(std::string_view name, int errorLayout, const screen::ScreenImage* before) {
  bool failed = false;
  for (char c : name) {
    if (base::isFileNameChar(c)) continue;
    if (before != nullptr) screen::showImage(*before);
    screen::showError(6, errorLayout, failed);
  }
  return !failed;
}

void saveMatrixFlow(const Matrix& m, const SavePrompt& prompt) {
  const std::string name = screen::promptText(prompt.x, kNamePromptRow, prompt.title);
  if (name == screen::kEscText) return;
  const screen::ScreenImage* before = prompt.restoreBeforeErrors ? &prompt.restore : nullptr;
  if (!checkFileName(name, prompt.errorLayout, before)) return;
  saveMatrixAs(m, name, prompt.restore, prompt.errorLayout);
}

void saveMatrixAs(const Matrix& m, std::string_view name, const screen::ScreenImage& restore,
                  int errorLayout) {
  // The save's mode only picks its error layout: mode 2 (the menu's) always reports in layout
  // 1, mode 1 in layout 2 for a matrix of at most 5 rows, the small layout's status line. A
  // result has the order of M, so the caller's layout names the mode.
  matrix::saveMatrix(m, errorLayout == kNarrowStatusLine.errorLayout ? 2 : 1, name, restore);
}

}  // namespace shell
