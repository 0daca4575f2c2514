// The frame every result screen shares: geometry of both layouts, the operation table, key bars
// and status texts, the standard keys and printing. The operations (result_ops.cpp and later
// files) supply what they compute and draw through the ResultScreen hooks.
#include <array>

#include "base/data_files.h"
#include "base/file_names.h"
#include "matrix/display.h"
#include "platform/platform.h"
#include "screen/dialogs.h"
#include "shell/result_screens.h"

namespace shell {
namespace {

constexpr int kScanF2 = 60, kScanF3 = 61, kScanF4 = 62, kScanF5 = 63, kScanF6 = 64;
constexpr int kScanF7 = 65, kScanF8 = 66, kScanF9 = 67;
constexpr int kScanAltI = 23, kScanAltP = 25, kScanAltL = 38;

constexpr int kScreenLineWidth = 56;
// The column view's status row moves right once its frame reaches row 22.
constexpr int kWideFormatRows = 17;

int printerWidthValue = 80;

struct OpInfo {
  std::string_view largeHeading;  // op 5 appends n
  std::string_view printTitle;    // op 5 appends n
  bool matrixKind;
  std::string_view smallKeyBar;
  std::string_view largeKeyBar;
  std::string_view smallFormatting;  // F4 status text in the small layout; empty: none
  bool smallF4Clears;                // rational reset after the small F4 redraw
  bool f6Clears;                     // rational reset after F6 in the large layout
  bool f9Clears;                     // rational reset after F9 in the large layout
};

constexpr std::string_view kFormatInverse =
    " Formating matrix elements...        "
    "                        ";
constexpr std::string_view kFormatTriangular =
    " Formating the elements of the matrix..."
    "                    ";
constexpr std::string_view kFormatElements =
    " Formating the elements of the matrix..."
    "                     ";
constexpr std::string_view kFormatCoefficients =
    " Formating the coefficients... "
    "                              ";
constexpr std::string_view kFormatEigenvalues =
    " Formating the eigenvalues...  "
    "                              ";

static_assert(kFormatInverse.size() == 61 && kFormatTriangular.size() == 60);
static_assert(kFormatElements.size() == 61 && kFormatCoefficients.size() == 61);
static_assert(kFormatEigenvalues.size() == 61);

constexpr std::string_view kJordanLargeBar =
    " F3: New matrix  F4: Rat. F7: Back  F8: Switch F10: Basis ";

const std::array<OpInfo, 11> kOps = {{
    {"", " DETERMINANT/RANK ", false,
     "    F3: New matrix     F4: Rat.     F7: Back      F5: End    ",
     "   F3: New matrix     F4: Rat.    F7: Back      F5: End   ", "", false, true, false},
    {" INVERSE MATRIX OF M ", " INVERSE MATRIX OF M ", true,
     " F2: Save   F3: New matrix   F4: Rat.  F7: Back   F8: Switch ",
     " F2: Save  F3: New matrix   F4: Rat. F7: Back  F8: Switch ", kFormatInverse, false, true,
     true},
    {" TRIANGULAR FORM OF M ", " TRIANGULAR FORM OF M ", true,
     " F2: Save   F3: New matrix   F4: Rat.  F7: Back   F8: Switch ",
     " F2: Save  F3: New matrix  F4: Rat.  F7: Back  F8: Switch ", kFormatTriangular, false, true,
     false},
    {" Eigenvalues ", " EIGENVALUES ", false,
     "  F2: Save   F3: New matrix    F4: Rat.  F5: End   F7: Back  ",
     " F2: Save  F3: New matrix  F4: Rat. F7: Back  F10: Again  ", "", false, false, false},
    {" Characterist polynomial ", " CHARACTERISTIC POLYNOMIAL ", false,
     " F2: Save   F3: New matrix   F4: Rat.  F7: Back  F10: Factor ",
     " F2: Save  F3: New matrix  F4: Rat. F7: Back  F10: Factor ", kFormatCoefficients, false,
     false, false},
    {" MATRIX M ^ ", " MATRIX M ^ ", true,
     " F2: Save   F3: New matrix  F4: Rat.  F7: Back    F8: Switch ",
     " F2: Save  F3: New matrix  F4: Rat.  F7: Back  F8: Switch ", kFormatElements, false, false,
     false},
    {" MATRIX SIMILAR TO M ", " MATRIX SIMILAR TO M ", true,
     " F2: Save   F3: New matrix   F4: Rat.  F7: Back   F8: Switch ",
     " F2: Save  F3: New matrix  F4: Rat.  F7: Back  F8: Switch ", kFormatElements, true, false,
     false},
    {" Minimal polynomial ", " MINIMAL POLYNOMIAL ", false,
     "    F3: New matrix     F4: Rat.     F7: Back      F5: End    ",
     " F3: New matrix  F4: Rat.  F7: Back  F5: End  F10: Again  ", kFormatEigenvalues, false, false,
     false},
    {" Real eigenvectors ", " EIGENVECTORS ", false,
     "    F3: New matrix     F4: Rat.     F7: Back      F5: End    ",
     "   F3: New matrix     F4: Rat.    F7: Back      F5: End   ", "", false, false, false},
    {" JORDAN FORM OF M ", " JORDAN FORM OF M ", true,
     " F3: New matrix  F4: Rat.  F7: Back   F8: Switch  F10: Basis ", kJordanLargeBar,
     kFormatElements, true, false, false},
    {" Basis related to Jordan form of M ", " BASIS RELATED TO JORDAN FORM ", true,
     " F3: New matrix   F4: Rat.  F7: Back  F8: Switch  F5: End   ", kJordanLargeBar, "", false,
     false, false},
}};

const OpInfo& info(int op) {
  return kOps[static_cast<std::size_t>(op < 0 || op > 10 ? 0 : op)];
}

struct StatusPair {
  std::string_view small, large;
};

const std::array<StatusPair, 10> kStatus = {{
    {" Calculating the determinant...                              ",
     " Calculating the determinant...                           "},
    {" Calculating the rank...                                     ",
     " Calculating the rank...                                  "},
    {" Calculating the inverse matrix...                           ",
     " Calculating the inverse matrix...                        "},
    {" Calculating a triangular form...                            ",
     " Calculating a triangular form...                        "},
    {" Calculating the characteristic polynomial...                ",
     " Calculating the characteristic polynomial...             "},
    {" Calculating the eigenvalues...                              ",
     " Calculating the eigenvalues...                           "},
    {" Calculating the minimal polynomial...                       ",
     " Calculating the minimal polynomial...                    "},
    {" Calculating the Jordan form...                              ",
     " Calculating the Jordan form...                           "},
    {" Calculating Jordan form's basis...                          ",
     " Calculating the basis related to Jordan form...          "},
    {" Calculating a similar matrix to M...                     ",
     " Calculating a similar matrix to M...                     "},
}};

constexpr std::string_view kFormatWide = " Formating matrix elements...                           ";
constexpr std::string_view kFormatNarrow =
    "                  Formating matrix elements...          ";

}  // namespace

void resultScreensStartup() {
  std::uint8_t width = 80;
  base::readByteRecords("ZOR.DTA", {nullptr, nullptr, &width});
  printerWidthValue = width;
}

int printerWidth() {
  return printerWidthValue;
}

void setPrinterWidth(int width) {
  printerWidthValue = width < 0 ? 0 : (width > 255 ? 255 : width);
}

bool hasResultScreen(int op) {
  return op == 0 || op == 1 || op == 2 || op == 5 || op == 6;
}

void runResultScreen(int op, const ScreenContext& ctx) {
  switch (op) {
    case 0:
      runDeterminantScreen(ctx);
      break;
    case 1:
      runInverseScreen(ctx);
      break;
    case 2:
      runTriangularScreen(ctx);
      break;
    case 5:
      runPowerScreen(ctx);
      break;
    case 6:
      runSimilarScreen(ctx);
      break;
    default:
      break;
  }
}

std::string_view statusText(StatusText which, bool large) {
  const StatusPair& p = kStatus[static_cast<std::size_t>(which)];
  return large ? p.large : p.small;
}

std::string_view keyBar(int op, bool large) {
  return large ? info(op).largeKeyBar : info(op).smallKeyBar;
}

ResultScreen::ResultScreen(int op, const ScreenContext& ctx)
    : op_(op),
      large_(largeLayout(ctx.m)),
      ctx_(ctx),
      m_(std::make_unique<Matrix>(ctx.m)),
      settings_(ctx.menuSettings) {}

bool ResultScreen::matrixKind() const {
  return info(op_).matrixKind;
}

void ResultScreen::run() {
  saved_ = std::make_unique<screen::ScreenImage>();
  if (!open()) return;
  selectResultArea();
  if (!show()) return;
  if (keepsPicture_) saveFinished();
  keyLoop();
}

bool ResultScreen::open() {
  if (large_) {
    drawLargeHeading();
    writeKeyBar();
  }
  return compute();
}

void ResultScreen::selectStatusLine() const {
  if (large_)
    platform::setWindow(11, 22, 69, 22);
  else
    platform::setWindow(10, 22, 71, 22);
  platform::setColours(7, 0);
}

void ResultScreen::writeStatus(std::string_view text) const {
  selectStatusLine();
  platform::gotoXY(1, 1);
  platform::write(text);
  platform::present();
}

void ResultScreen::writeKeyBar() const {
  selectStatusLine();
  platform::gotoXY(1, 1);
  platform::write(keyBar(op_, large_));
}

void ResultScreen::selectResultArea() const {
  if (!large_) {
    platform::setWindow(11, 14, 69, 20);
    platform::setColours(2, 7);
  } else {
    platform::setWindow(12, 13, 68, 19);
    if (matrixKind())
      platform::setColours(2, 0);
    else
      platform::setColours(7, 0);
  }
}

void ResultScreen::clearResultArea() const {
  selectResultArea();
  platform::clearWindow();
}

std::string ResultScreen::largeHeading() const {
  std::string heading(info(op_).largeHeading);
  if (op_ == 5) heading += std::to_string(settings_.power);
  return heading;
}

std::string ResultScreen::printTitle() const {
  std::string title(info(op_).printTitle);
  if (op_ == 5) title += std::to_string(settings_.power);
  return title;
}

void ResultScreen::drawLargeHeading() const {
  const std::string heading = largeHeading();
  if (!matrixKind() || op_ == 10) {  // the basis view is a listing in a page frame
    screen::drawPageFrame(heading);
    return;
  }
  screen::clearPanel();
  platform::setWindow(1, 1, platform::kScreenCols, platform::kScreenRows);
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

void ResultScreen::waitForKey() {
  if (platform::readKey() == 0) platform::readKey();
}

void ResultScreen::keyLoop() {
  while (!leave_) {
    if (platform::readKey() == 0) handleKey(platform::readKey());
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

void ResultScreen::handleKey(int scan) {
  if (ownKey(scan)) return;
  const Matrix* result = resultMatrix();
  switch (scan) {
    case kScanF3:
      ctx_.newMatrix = true;
      leave_ = true;
      break;
    case kScanF7:
      leave_ = true;
      break;
    case kScanF5: {
      if (!keepsPicture_) saveFinished();
      const int background = large_ && !matrixKind() ? 2 : 7;
      screen::confirmEnd(27, large_ ? 14 : 16, background, ctx_.pictures.startupRow, *saved_,
                         ctx_.endOrder, ctx_.pictures.startupScreen);
      break;
    }
    case kScanF2:
      // Saving a result belongs to the disk catalog; until it is linked here F2 does nothing.
      break;
    case kScanF4:
      keyF4();
      break;
    case kScanF6:
      if (!large_) break;
      columnView(*m_);
      if (info(op_).f6Clears) settings_.rational = false;
      break;
    case kScanF9:
      if (!large_ || result == nullptr) break;
      columnView(*result);
      if (info(op_).f9Clears) settings_.rational = false;
      break;
    case kScanF8:
      if (result == nullptr) break;
      ctx_.m = *result;
      ctx_.cache.empty();
      if (!large_) ctx_.redraw = true;
      leave_ = true;
      break;
    case kScanAltI:
    case kScanAltP:
      print();
      break;
    case kScanAltL:
      platform::printerLineEnd();
      break;
    default:
      break;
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
  const std::string_view formatting = large_ ? std::string_view() : info(op_).smallFormatting;
  if (!formatting.empty()) writeStatus(formatting);
  settings_.rational = true;
  clearResultArea();
  show();
  if (!formatting.empty()) writeKeyBar();
  if (!large_ && info(op_).smallF4Clears) settings_.rational = false;
  if (keepsPicture_) saveFinished();
}

void ResultScreen::columnView(const Matrix& m) {
  selectStatusLine();
  platform::clearWindow();
  platform::write(m_->rows <= kWideFormatRows ? kFormatWide : kFormatNarrow);
  matrix::showMatrix(m, settings_);
}

void ResultScreen::printMatrixM(DisplaySettings& printer) const {
  if (ctx_.cache.printed[kSlotMatrixM]) return;
  screen::writeTitleRule(" MATRIX M ", printer);
  platform::printerLineEnd();
  matrix::showMatrix(*m_, printer);
  platform::printerLineEnd();
  ctx_.cache.printed[kSlotMatrixM] = true;
}

void ResultScreen::print() {
  settings_.toScreen = false;
  settings_.lineWidth = static_cast<std::uint8_t>(printerWidthValue);
  printMatrixM(settings_);
  const auto slot = static_cast<std::size_t>(op_);
  if (slot < ctx_.cache.printed.size() && !ctx_.cache.printed[slot]) {
    screen::writeTitleRule(printTitle(), settings_);
    platform::printerLineEnd();
    printResult(settings_);
    platform::printerLineEnd();
    ctx_.cache.printed[slot] = true;
  }
  settings_.toScreen = true;
  settings_.lineWidth = kScreenLineWidth;
}

bool loadSecondMatrix(Matrix& p, const std::string& name) {
  // The disk catalog's load goes here; it reports its own failures.
  (void)p;
  (void)name;
  return false;
}

}  // namespace shell
