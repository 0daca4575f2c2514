// The frame every result screen shares: geometry of both layouts, the standard keys on a view,
// printing and the out-of-range notice. The texts come from the operation table
// (operations.cpp); the operations (result_ops.cpp and later files) supply what they compute
// and draw through the ResultScreen hooks.
#include <cmath>

#include "matrix/display.h"
#include "matrix/file_dialogs.h"
#include "platform/platform.h"
#include "screen/dialogs.h"
#include "shell/result_screens.h"

namespace shell {
namespace {

namespace keys = platform::keys;

// Used by F2 in the small layout only; the large one takes its title from info().
constexpr std::string_view kSmallSaveTitle = " Matrix  name? ";

}  // namespace

void drawResultFrame(int op, const Matrix& m, const DisplaySettings& settings,
                     const screen::ScreenImage& background) {
  matrix::showResultFrame(m, settings, smallTitle(op, settings.power), keyBar(op, false),
                          background);
}

// The layout is chosen once, from the size of M, and stays for the life of the screen. The screen
// works on its own copy of M, so the matrix it shows stays the same even when F8 replaces ctx_.m.
ResultScreen::ResultScreen(int op, const ScreenContext& ctx)
    : op_(op),
      large_(largeLayout(ctx.m)),
      ctx_(ctx),
      m_(std::make_unique<Matrix>(ctx.m)),
      settings_(ctx.menuSettings) {}

// Built anew for each key that needs it, so it reflects what resultMatrix() returns at that
// moment, including null.
ResultView ResultScreen::mainView() const {
  return ResultView{info().slot, resultMatrix(), printTitle(op_, settings_.power),
                    keyBar(op_, large_), info().f9Clears};
}

// Runs one visit: compute, test the range, draw, keep a picture, then serve keys. A false from
// open() or show() ends the visit before any key is served.
void ResultScreen::run() {
  saved_ = std::make_unique<screen::ScreenImage>();
  if (!open()) return;
  selectResultArea();
  if (!resultInRange()) {
    showOutOfRange();
    return;
  }
  if (!show()) return;
  // Must follow show(): afterKey() brings this picture back, and taken earlier it would lack the
  // result.
  if (keepsPicture_) saveFinished();
  keyLoop();
}

// The heading and the bar come first, so that they are already on the screen while compute()
// works.
bool ResultScreen::open() {
  if (large_) {
    drawLargeHeading();
    writeKeyBar();
  }
  return compute();
}

bool ResultScreen::resultInRange() const {
  const Matrix* result = resultMatrix();
  // No matrix counts as in range, so a singular M passes here and show() can report that it has no
  // inverse.
  return result == nullptr || base::allCellsFinite(*result);
}

// Leaves the status line selected; anything written to the result afterwards needs
// selectResultArea() first.
void ResultScreen::writeKeyBar(std::string_view bar) const {
  selectStatusLine(statusLine());
  platform::gotoXY(1, 1);
  platform::write(bar);
}

void ResultScreen::selectResultArea() const {
  if (!large_) {
    platform::setWindow(11, 14, 69, 20);
    platform::setColours(2, 7);
  } else {
    platform::setWindow(12, 13, 68, 19);
    if (info().pageFrame)
      platform::setColours(7, 0);
    else
      platform::setColours(2, 0);
  }
}

void ResultScreen::clearResultArea() const {
  selectResultArea();
  platform::clearWindow();
}

void ResultScreen::drawLargeHeading() const {
  const std::string heading = largeHeading(op_, settings_.power);
  if (info().pageFrame) {
    screen::drawPageFrame(heading);
    return;
  }
  screen::clearPanel();
  platform::setWindow(1, 1, platform::kScreenCols, platform::kScreenRows);
  // Centres the heading within 61 columns that start after column 10: 21 characters begin at (61 -
  // 21) / 2 + 10 = 30.
  platform::gotoXY((61 - static_cast<int>(heading.size())) / 2 + 10, 2);
  platform::write(heading);
}

void ResultScreen::saveFinished() {
  screen::saveScreen(*saved_);
}

void ResultScreen::restoreFinished() {
  screen::showImage(*saved_);
  selectResultArea();
}

// The small layout moves down three lines from wherever the cursor is, while the large one goes to
// a fixed row. Returns only after a key.
void ResultScreen::showNotice(std::string_view smallText, std::string_view largeText) {
  if (large_) {
    platform::gotoXY(1, 3);
    platform::write(largeText);
  } else {
    for (int i = 0; i < 3; ++i) platform::lineEnd();
    platform::write(smallText);
  }
  platform::waitForAnyKey();
}

void ResultScreen::showOutOfRange() {
  clearResultArea();
  showNotice("                    RESULT OUT OF RANGE", "                   RESULT OUT OF RANGE ");
}

void ResultScreen::keyLoop() {
  while (!leave_) {
    const platform::Key key = platform::readWholeKey();
    // ownKey() is asked first, so a derived screen can take over any extended key, even F4. Plain
    // keys do nothing, but the screen is still refreshed after them.
    if (key.extended && !ownKey(key.code)) {
      if (key.code == keys::kF4)
        keyF4();
      else
        viewKey(mainView(), key.code);
    }
    afterKey();
  }
}

void ResultScreen::afterKey() {
  if (keepsPicture_) {
    restoreFinished();
  } else {
    selectResultArea();
    show();
  }
}

// Null means either that there is no matrix or that the notice has just been shown; callers simply
// do nothing in both cases.
const Matrix* ResultScreen::usableMatrix(const ResultView& view) {
  if (view.matrix == nullptr) return nullptr;
  if (base::allCellsFinite(*view.matrix)) return view.matrix;
  showOutOfRange();
  return nullptr;
}

// The result tells whether the key is known here, so it is true even where the key has no effect,
// as F6 in the small layout.
bool ResultScreen::viewKey(const ResultView& view, int scan) {
  switch (scan) {
    case keys::kF3:
      ctx_.newMatrix = true;
      leave_ = true;
      return true;
    case keys::kF7:
      leave_ = true;
      return true;
    case keys::kF5: {
      // confirmEnd() is given the saved picture, so a screen that normally keeps none has to take
      // one now.
      if (!keepsPicture_) saveFinished();
      const int background = large_ && !matrixKind() ? 2 : 7;
      screen::confirmEnd(27, large_ ? 14 : 16, background, ctx_.pictures.startupRow, *saved_,
                         ctx_.endOrder, ctx_.pictures.startupScreen);
      return true;
    }
    case keys::kF2:
      if (const Matrix* result = usableMatrix(view))
        saveMatrixFlow(*result, {22, large_ ? info().largeSaveTitle : kSmallSaveTitle, *saved_,
                                 !large_, errorLayout()});
      return true;
    case keys::kF6:
      if (!large_) return true;
      showColumnView(*m_, m_->rows, settings_);
      if (info().f6Clears) settings_.rational = false;
      return true;
    case keys::kF9:
      if (!large_ || view.matrix == nullptr) return true;
      showColumnView(*view.matrix, m_->rows, settings_);
      if (view.f9Clears) settings_.rational = false;
      return true;
    case keys::kF8:
      if (const Matrix* result = usableMatrix(view)) {
        // `result` may point into the cache, so it is copied before the cache is emptied. The
        // cache must be emptied because its results belong to the old M.
        ctx_.m = *result;
        ctx_.cache.clear();
        if (!large_) ctx_.redraw = true;
        leave_ = true;
      }
      return true;
    case keys::kAltI:
    case keys::kAltP:
      // A view without a matrix may still have text to print; one with a cell out of range gets
      // the notice instead.
      if (view.matrix == nullptr || usableMatrix(view) != nullptr) print(view);
      return true;
    case keys::kAltL:
      printerLineFeed(settings_, errorLayout());
      return true;
    default:
      return false;
  }
}

void ResultScreen::keyF4() {
  if (large_ && matrixKind()) {
    settings_.rational = true;
    return;
  }
  rationalRedraw();
}

void ResultScreen::rationalRedraw() {
  const std::string_view formatting = large_ ? std::string_view() : info().smallFormatting;
  if (!formatting.empty()) writeStatus(formatting);
  settings_.rational = true;
  clearResultArea();
  show();
  if (!formatting.empty()) writeKeyBar();
  // For these screens the rational format holds for this one drawing, and the next returns to
  // decimal.
  if (!large_ && info().smallF4Clears) settings_.rational = false;
  // Without a new picture afterKey() would bring back the one from before F4.
  if (keepsPicture_) saveFinished();
}

void ResultScreen::printResult(const ResultView& view, const DisplaySettings& printer) {
  if (view.matrix != nullptr) matrix::showMatrix(*view.matrix, printer);
}

void ResultScreen::print(const ResultView& view) {
  const bool failed = printJob(settings_, errorLayout(), ctx_.cache, [&] {
    printMatrixOnce(*m_, settings_, ctx_.cache);
    const auto slot = static_cast<std::size_t>(view.slot);
    // The cast turns a negative slot into a huge index, so a view without a valid slot prints
    // nothing beyond M. A result already marked is not printed again until the cache is cleared.
    if (slot >= ctx_.cache.printed.size() || ctx_.cache.printed[slot]) return;
    screen::writeTitleRule(view.printTitle, settings_);
    platform::printerLineEnd();
    printResult(view, settings_);
    platform::printerLineEnd();
    ctx_.cache.printed[slot] = true;
  });
  // The box took the status line; a screen that keeps no picture of itself needs its bar back.
  if (failed) writeKeyBar();
}

bool loadSecondMatrix(Matrix& p, const std::string& name) {
  // P holds the order of M, so a refused file is reported in the layout of M's screen.
  bool failed = false;
  matrix::loadMatrix(p, name, failed);
  return !failed;
}

}  // namespace shell
