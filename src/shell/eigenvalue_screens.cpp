// The result screens of operations 3, 4, 7 and 8 in both layouts: the eigenvalues, the
// characteristic polynomial with its factored form, the minimal polynomial with the verdict on
// diagonalization, and the real eigenvectors. The eigenvalue module computes and draws; these
// screens fetch its results through the cache, choose the view settings and add the keys of
// their own (report files, F10, the large layout's rational views).
//
// An eigenvalue list the root finder could not complete is never shown as the whole answer:
// the screens that show eigenvalues or results built on them say so on the status line, and
// where nothing of the answer is known (no eigenvalue, no real one for the eigenvectors, any
// missing one for the minimal polynomial) the result area says that instead.
#include <cmath>
#include <memory>
#include <string>

#include "platform/keys.h"
#include "platform/platform.h"
#include "screen/dialogs.h"
#include "shell/result_screens.h"
#include "spectral/spectral.h"

namespace shell {
namespace {

namespace keys = platform::keys;

constexpr int kSmallAreaWidth = 59;  // columns 11-69
constexpr int kLargeAreaWidth = 57;  // columns 12-68

constexpr std::string_view kIncomplete = " Not all eigenvalues were found ";
constexpr std::string_view kNoEigenvalueFound = "NO EIGENVALUE WAS FOUND";
constexpr std::string_view kNoRealFound = "NO REAL EIGENVALUE WAS FOUND";
constexpr std::string_view kNoMinimal = "THE MINIMAL POLYNOMIAL IS NOT KNOWN";

constexpr std::string_view kFactoringSmall =
    " Factoring the characteristic polynomial... "
    "                 ";
constexpr std::string_view kFactoringLarge =
    " Factoring the characteristic polynomial...               ";
constexpr std::string_view kFactoredBarLarge =
    " F2: Save  F3: New matrix  F4: Rat. F7: Back  F10: Again  ";
static_assert(kFactoringSmall.size() == 61 && kFactoringLarge.size() == 58);
static_assert(kFactoredBarLarge.size() == 58);

bool finite(const spectral::Polynomial& p) {
  for (int k = 0; k <= p.degree && k < equation::kCoefficients; ++k)
    if (!std::isfinite(p.coef[static_cast<std::size_t>(k)])) return false;
  return true;
}

bool finite(const spectral::EigenspaceBasis& b) {
  for (int p = 0; p < b.dimension && p < kMaxOrder; ++p)
    for (int j = 0; j < b.components && j < kMaxOrder; ++j)
      if (!std::isfinite(b.vectors[static_cast<std::size_t>(p)][static_cast<std::size_t>(j)]))
        return false;
  return true;
}

void printerLine(std::string_view text) {
  platform::printerWrite(text);
  platform::printerLineEnd();
}

// What the screens of this file share: the view settings of the operation, the column view of
// M in the menu's format, the large layout's rational views, and the notes of their own.
class SpectralScreen : public ResultScreen {
 protected:
  struct ViewSettings {
    int pageLines;
    int smallMode, largeMode;
    bool orderAsPower;      // `power` := the order of M
    bool largeF4HoldsView;  // see keyF4
  };

  SpectralScreen(int op, const ScreenContext& ctx, const ViewSettings& v)
      : ResultScreen(op, ctx), largeF4HoldsView_(v.largeF4HoldsView) {
    DisplaySettings& s = settings();
    s.lineWidth = kScreenLineWidth;
    s.rational = false;
    s.toScreen = true;
    s.pageLines = static_cast<std::uint8_t>(v.pageLines);
    s.mode = static_cast<std::uint8_t>(large() ? v.largeMode : v.smallMode);
    if (v.orderAsPower) s.power = static_cast<std::int8_t>(mCopy().rows);
  }

  const spectral::EigenvalueList& eigenvalues() const { return cache().eigenvalueList; }
  const spectral::Polynomial& polynomial() const { return cache().charPolynomial; }

  // The polynomial is there and finite; every result of these screens is built on it.
  bool resultInRange() const override {
    return cache().computed[kSlotCharPolynomial] && finite(polynomial());
  }

  bool ownKey(int scan) override {
    // The column view of M keeps the menu's format: the screen's own settings are those of
    // its result.
    if (scan == keys::kF6) {
      if (large()) showColumnView(mCopy(), mCopy().rows, context().menuSettings);
      return true;
    }
    return false;
  }

  // F4 of the large eigenvalue, polynomial and eigenvector screens: the view once more in
  // rational text, held until a key, then the saved screen returns in decimal text. The other
  // screens redraw in rational text and keep it.
  void keyF4() override {
    if (!large() || !largeF4HoldsView_) {
      ResultScreen::keyF4();
      return;
    }
    settings().rational = true;
    clearResultArea();
    show();
    platform::setWindow(11, 11, 70, 20);
    platform::setColours(7, 0);
    platform::gotoXY(17, 10);
    platform::write(" Press any key to continue ");
    platform::waitForAnyKey();
    settings().rational = false;
  }

  // F10 of the large eigenvalue and minimal-polynomial screens: the view from its first line.
  void viewAgain() {
    if (!large()) return;
    clearResultArea();
    show();
  }

  // The F2 notice, shown while the report file is written.
  void showSaving(std::string_view smallText, std::string_view largeText) const {
    screen::showNotice(22, 21, large() ? largeText : smallText);
    platform::present();
  }

  // One line, centred, where the result would stand: three lines down in the small layout,
  // on row 3 of the large one.
  void writeAreaNote(std::string_view text) const {
    const int width = large() ? kLargeAreaWidth : kSmallAreaWidth;
    const std::string line =
        screen::blanks((width - static_cast<int>(text.size())) / 2) + std::string(text);
    if (large()) {
      platform::gotoXY(1, 3);
    } else {
      for (int i = 0; i < 3; ++i) platform::lineEnd();
    }
    platform::write(line);
  }

  // The note on the printer after a result built on an incomplete list.
  void printIncompleteNote() const {
    if (eigenvalues().incomplete) printerLine(kIncomplete.substr(1));
  }

 private:
  bool largeF4HoldsView_;
};

// Operation 3: the eigenvalues, one line per eigenvalue counted with its multiplicity.
class EigenvalueScreen final : public SpectralScreen {
 public:
  explicit EigenvalueScreen(const ScreenContext& ctx)
      : SpectralScreen(3, ctx, {5, 1, 1, true, true}) {}

 private:
  bool compute() override {
    needEigenvalues();
    return true;
  }

  bool show() override {
    if (!large()) {
      platform::lineEnd();
      if (mCopy().rows <= 3) platform::lineEnd();
    }
    if (eigenvalues().count() == 0) {
      writeAreaNote(kNoEigenvalueFound);
    } else {
      spectral::showEigenvalues(eigenvalues(), listing(settings()));
    }
    if (eigenvalues().incomplete) writeIncompleteStatus();
    return true;
  }

  // The listing's page pause comes after every sixth line unless it is the last: `power`
  // holds the number of lines, which for an incomplete list is less than the order.
  DisplaySettings listing(const DisplaySettings& s) const {
    DisplaySettings l = s;
    l.power = static_cast<std::int8_t>(eigenvalues().rootCount());
    return l;
  }

  bool ownKey(int scan) override {
    switch (scan) {
      case keys::kF2:
        showSaving("Saving... ", " Saving... ");
        spectral::writeEigenvalueReport(eigenvalues(), mCopy().rows, finished());
        return true;
      case keys::kF10:
        viewAgain();
        return true;
      default:
        return SpectralScreen::ownKey(scan);
    }
  }

  void printResult(const ResultView&, const DisplaySettings& printer) override {
    spectral::showEigenvalues(eigenvalues(), listing(printer));
    printIncompleteNote();
  }
};

// Operation 4: the characteristic polynomial, and with F10 its factored form.
class CharPolynomialScreen final : public SpectralScreen {
 public:
  explicit CharPolynomialScreen(const ScreenContext& ctx)
      : SpectralScreen(4, ctx, {2, 1, 1, false, true}) {}

 private:
  bool compute() override {
    needCharPolynomial();
    return true;
  }

  bool show() override {
    if (!large()) platform::lineEnd();
    spectral::showPolynomial(polynomial(), 'P', 'x', settings());
    return true;
  }

  bool ownKey(int scan) override {
    switch (scan) {
      case keys::kF2:
        showSaving("Saving...   ", " Saving...   ");
        spectral::writePolynomialReport(polynomial(), finished());
        return true;
      case keys::kF10:
        if (large())
          factoredLarge();
        else
          factoredSmall();
        return true;
      default:
        return SpectralScreen::ownKey(scan);
    }
  }

  void factoredSmall() {
    needEigenvalues(kFactoringSmall);
    clearResultArea();
    platform::lineEnd();
    showFactored();
    writeKeyBar();
    if (eigenvalues().incomplete) writeIncompleteStatus();
    platform::waitForAnyKey();
  }

  // F10 in the factored view draws it again, as its key bar says; any other key returns.
  void factoredLarge() {
    clearResultArea();
    if (!cache().computed[kSlotEigenvalues]) {
      needEigenvalues(kFactoringLarge);
      writeKeyBar(kFactoredBarLarge);
    }
    for (;;) {
      selectResultArea();
      showFactored();
      if (eigenvalues().incomplete) writeIncompleteStatus();
      if (!platform::readWholeKey().isScan(keys::kF10)) return;
      clearResultArea();
    }
  }

  void showFactored() {
    if (eigenvalues().count() == 0) {
      writeAreaNote(kNoEigenvalueFound);
      return;
    }
    spectral::showFactoredPolynomial(eigenvalues(), 'P', 'x', spectral::Exponents{}, settings());
  }

  void printResult(const ResultView&, const DisplaySettings& printer) override {
    spectral::showPolynomial(polynomial(), 'P', 'x', printer);
  }
};

// Operation 7: the minimal polynomial in factored form, and whether M can be diagonalized.
class MinimalScreen final : public SpectralScreen {
 public:
  explicit MinimalScreen(const ScreenContext& ctx)
      : SpectralScreen(7, ctx, {2, 0, 2, false, false}) {}

 private:
  bool compute() override {
    needMinimalExponents();
    return true;
  }

  bool show() override {
    // Every eigenvalue has a factor in the minimal polynomial: without all of them neither the
    // polynomial nor the verdict is known.
    if (eigenvalues().incomplete) {
      writeIncompleteStatus();
      selectResultArea();
      writeAreaNote(kNoMinimal);
      platform::waitForAnyKey();
      return false;
    }
    if (!large()) platform::lineEnd();
    spectral::showFactoredPolynomial(eigenvalues(), 'm', 'x', cache().minimalExponents, settings());
    if (diagonalizable()) {
      platform::setWindow(1, 1, platform::kScreenCols, platform::kScreenRows);
      if (large()) {
        platform::setColours(7, 0);
        platform::gotoXY(28, 20);
        platform::write(" M CAN BE DIAGONALIZED ");
      } else {
        platform::setColours(1, 7);
        platform::gotoXY(24, 21);
        platform::write(" THE MATRIX CAN BE DIAGONALIZED ");
      }
      selectResultArea();
    }
    return true;
  }

  bool diagonalizable() const {
    const int count = eigenvalues().count();
    for (int k = 0; k < count && k < spectral::kMaxReal; ++k)
      if (cache().minimalExponents[static_cast<std::size_t>(k)] > 1) return false;
    return true;
  }

  bool ownKey(int scan) override {
    if (scan == keys::kF10) {
      viewAgain();
      return true;
    }
    return SpectralScreen::ownKey(scan);
  }

  void printResult(const ResultView&, const DisplaySettings& printer) override {
    spectral::showFactoredPolynomial(eigenvalues(), 'm', 'x', cache().minimalExponents, printer);
  }
};

// Operation 8: a basis of each real eigenspace, computed anew on every visit.
class EigenvectorScreen final : public SpectralScreen {
 public:
  explicit EigenvectorScreen(const ScreenContext& ctx)
      : SpectralScreen(8, ctx, {5, 1, 1, true, true}),
        bases_(std::make_unique<std::array<spectral::EigenspaceBasis, spectral::kMaxReal>>()) {}

 private:
  bool compute() override {
    if (!needEigenvalues()) return true;
    for (int i = 0; i < realCount(); ++i)
      (*bases_)[static_cast<std::size_t>(i)] =
          spectral::computeEigenspace(mCopy(), eigenvalues(), i);
    return true;
  }

  int realCount() const {
    return eigenvalues().realCount < spectral::kMaxReal ? eigenvalues().realCount
                                                        : spectral::kMaxReal;
  }

  bool resultInRange() const override {
    if (!SpectralScreen::resultInRange()) return false;
    for (int i = 0; i < realCount(); ++i)
      if (!finite((*bases_)[static_cast<std::size_t>(i)])) return false;
    return true;
  }

  bool show() override {
    if (realCount() == 0) {
      if (eigenvalues().incomplete) {
        writeIncompleteStatus();
        selectResultArea();
        writeAreaNote(kNoRealFound);
      } else if (large()) {
        platform::gotoXY(15, 4);
        platform::write("THERE ARE NOT REAL EIGENVALUES");
      } else {
        for (int i = 0; i < 3; ++i) platform::lineEnd();
        platform::write("                         NO REAL EIGENVALUES ");
        platform::lineEnd();
      }
      platform::waitForAnyKey();
      return false;
    }
    showAll(settings());
    if (eigenvalues().incomplete) writeIncompleteStatus();
    return true;
  }

  // Every real eigenvalue in list order; the last one ends without a pause. The view pauses
  // after each vector; an eigenspace the solver found empty (dim = 0) has none, so the screen
  // pauses for it, or ends it, itself.
  void showAll(DisplaySettings& s) {
    for (int i = 0; i < realCount(); ++i) {
      const spectral::EigenspaceBasis& b = (*bases_)[static_cast<std::size_t>(i)];
      s.lastGroup = i == realCount() - 1;
      spectral::showEigenspace(b, eigenvalues().real[static_cast<std::size_t>(i)].value, s);
      if (b.dimension == 0 && s.toScreen) spectral::eigenvectorPause(s.lastGroup, s.power);
    }
    s.lastGroup = false;
  }

  void printResult(const ResultView&, const DisplaySettings& printer) override {
    DisplaySettings p = printer;
    p.pageLines = large() ? 5 : 25;
    showAll(p);
    printIncompleteNote();
  }

  std::unique_ptr<std::array<spectral::EigenspaceBasis, spectral::kMaxReal>> bases_;
};

template <class Screen>
void runScreen(const ScreenContext& ctx) {
  const auto screen = std::make_unique<Screen>(ctx);
  screen->run();
}

}  // namespace

bool ResultScreen::needCharPolynomial() {
  computeSlot(kSlotCharPolynomial, StatusText::CharPolynomial, [this] {
    cache().charPolynomial = spectral::characteristicPolynomial(mCopy());
    return true;
  });
  return finite(cache().charPolynomial);
}

bool ResultScreen::needEigenvalues(std::string_view status) {
  if (!needCharPolynomial()) return false;
  if (status.empty()) status = statusText(StatusText::Eigenvalues, large_);
  return computeSlot(kSlotEigenvalues, status, [this] {
    cache().eigenvalueList = spectral::computeEigenvalues(mCopy(), cache().charPolynomial);
    return true;
  });
}

bool ResultScreen::needMinimalExponents() {
  if (!needEigenvalues() || cache().eigenvalueList.incomplete) return false;
  return computeSlot(kSlotMinimal, StatusText::Minimal, [this] {
    cache().minimalExponents.fill(0);
    spectral::minimalPolynomialExponents(mCopy(), cache().eigenvalueList, cache().minimalExponents);
    return true;
  });
}

void ResultScreen::writeIncompleteStatus() const {
  std::string text(kIncomplete);
  text.resize(keyBar(op_, large_).size(), ' ');
  writeKeyBar(text);
}

void runEigenvalueScreen(const ScreenContext& ctx) {
  runScreen<EigenvalueScreen>(ctx);
}
void runCharPolynomialScreen(const ScreenContext& ctx) {
  runScreen<CharPolynomialScreen>(ctx);
}
void runMinimalScreen(const ScreenContext& ctx) {
  runScreen<MinimalScreen>(ctx);
}
void runEigenvectorScreen(const ScreenContext& ctx) {
  runScreen<EigenvectorScreen>(ctx);
}

}  // namespace shell
