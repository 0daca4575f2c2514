// shell/services.h: what the main menu and every result screen share, written once: the
// status line, the line-width constants, the column view with its formatting text, print jobs
// (M printed once per matrix), the file-name check and the F2 flow that saves a matrix.
#pragma once

#include <string_view>

#include "base/display_settings.h"
#include "base/matrix.h"
#include "screen/images.h"
#include "shell/result_cache.h"

namespace shell {

constexpr int kScreenLineWidth = 56;  // lineWidth of every view on the screen
// Up to this order the column view's status row is the wide one; beyond it the view's frame
// reaches row 22 and the texts move right.
constexpr int kWideFormatRows = 17;

// Operation 0's values, which the report shares: from the exact analysis where it takes m
// (the determinant is 0 exactly when 0 is an eigenvalue, the rank is n minus the nullity of
// M), else from the elimination.
void determinantAndRank(const Matrix& m, Real& determinant, int& rank);

// Start-up step of the result screens: ZOR.DTA bytes 1-3, byte 3 kept as the printer width.
void resultScreensStartup();
int printerWidth();

// Row 22 between two columns; errorLayout is the showError layout of the same geometry.
struct StatusLine {
  int left;
  int right;
  int errorLayout;
};
constexpr StatusLine kNarrowStatusLine{11, 69, 1};  // main menu and large result layout
constexpr StatusLine kWideStatusLine{10, 71, 2};    // small result layout

// Selects the status line in grey on black.
void selectStatusLine(const StatusLine& line);
// Writes text at the start of the status line and presents it, so that it stays visible while
// a computation runs.
void writeStatus(const StatusLine& line, std::string_view text);

// F6 and F9: the formatting text on the cleared status line (indented when M has more than
// kWideFormatRows rows), then `shown` by showMatrix, which for a large matrix is the column view.
void showColumnView(const Matrix& shown, int orderOfM, const DisplaySettings& settings);

// Every print goes through printJob: the settings go to the printer (toScreen false, printer
// width) for `body`, then back to the screen. A printer that failed during the job shows the
// "Printer not ready" box in `errorLayout`, and the printed marks the job set are taken back,
// so the next request prints the same results again. The caller redraws its screen afterwards.
void beginPrintJob(DisplaySettings& settings);
// True when the job failed and its box has been shown.
bool endPrintJob(DisplaySettings& settings, int errorLayout);
// True when the job failed.
template <class Body>
bool printJob(DisplaySettings& settings, int errorLayout, ResultCache& cache, Body&& body) {
  const auto printedBefore = cache.printed;
  beginPrintJob(settings);
  body();
  if (!endPrintJob(settings, errorLayout)) return false;
  cache.printed = printedBefore;
  return true;
}
// Inside a print job: " MATRIX M " and M, unless M has been printed for this matrix already.
void printMatrixOnce(const Matrix& m, const DisplaySettings& printer, ResultCache& cache);
// Alt+L: one line end on the printer, as a print job of its own.
void printerLineFeed(DisplaySettings& settings, int errorLayout);

// One showError code 6 per character of `name` outside the file-name set, `before` (when not
// null) shown again before each box. True when every character passed.
bool checkFileName(std::string_view name, int errorLayout, const screen::ScreenImage* before);

// The F2 flow: the name prompt at (x, 21) with its title, the file-name check, then
// saveMatrixAs unless the answer was Esc or an error box was shown. `restore` is the picture
// the save restores; restoreBeforeErrors shows it again before each error box.
struct SavePrompt {
  int x;
  std::string_view title;
  const screen::ScreenImage& restore;
  bool restoreBeforeErrors;
  int errorLayout;
};
void saveMatrixFlow(const Matrix& m, const SavePrompt& prompt);

// Saves m as the matrix file `name` (matrix::saveMatrix). A failed write shows `restore`
// again, then error 1 in errorLayout; the file that was there stays as it was.
void saveMatrixAs(const Matrix& m, std::string_view name, const screen::ScreenImage& restore,
                  int errorLayout);

}  // namespace shell
