// The result screen of operation 9 in both layouts: the Jordan form of M, and behind F10 the
// basis related to it. The form rests on the spectral results (slots 4, 3 and 7) and is cached
// in slot 9 with its block structure; the basis in slot 10. The basis view is a second view of
// the same screen: it takes one key, handled by the standard keys of its own ResultView, and
// then the screen's saved picture returns.
//
// An eigenvalue list the root finder could not complete has no Jordan form: the screen refuses
// it with message 8, as a form that cannot be computed, rather than show blocks for only the
// eigenvalues found.
#include <cstdint>
#include <memory>
#include <string>

#include "jordan/jordan.h"
#include "matrix/display.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "screen/dialogs.h"
#include "shell/result_screens.h"

namespace shell {
namespace {

namespace keys = platform::keys;

constexpr int kFormRefused = 8;   // "I can't calculate Jordan form in this case"
constexpr int kBasisRefused = 9;  // "I can't calculate the basis in this case"

class JordanScreen final : public ResultScreen {
 public:
  explicit JordanScreen(const ScreenContext& ctx) : ResultScreen(9, ctx) {}

 private:
  bool compute() override {
    // A polynomial that is not finite has no eigenvalues: the frame's out-of-range notice.
    if (!needCharPolynomial()) {
      outOfRange_ = true;
      return true;
    }
    if (needMinimalExponents() && computeSlot(kSlotJordan, StatusText::Jordan, [this] {
          ResultCache& c = cache();
          if (jordan::analyseJordanBlocks(mCopy(), c.eigenvalueList, c.minimalExponents,
                                          c.jordanStructure) != jordan::Refusal::none)
            return false;
          c.jordanForm = jordan::buildJordanMatrix(c.jordanStructure, mCopy().rows,
                                                   c.eigenvalueList, c.minimalExponents);
          return true;
        }))
      return true;
    refuse(kFormRefused);
    return false;
  }

  bool resultInRange() const override { return !outOfRange_ && ResultScreen::resultInRange(); }

  bool show() override {
    if (!large()) {
      matrix::showMatrix(cache().jordanForm, settings());
      return true;
    }
    platform::gotoXY(1, 3);
    platform::write("         PRESS [F9] TO SEE THE JORDAN FORM OF M ");
    platform::lineEnd();
    platform::write("                    COLUMN BY COLUMN ");
    return true;
  }

  const Matrix* resultMatrix() const override { return &cache().jordanForm; }

  bool ownKey(int scan) override {
    if (scan != keys::kF10) return false;
    if (!computeBasis()) {
      leave();
      return true;
    }
    drawBasisView(false);
    basisKey();
    return true;
  }

  void printResult(const ResultView& view, const DisplaySettings& printer) override {
    if (view.slot == kSlotJordanBasis)
      jordan::showJordanBasis(cache().jordanBasis, printer);
    else
      ResultScreen::printResult(view, printer);
  }

  // Slot 10; false after message 9 (complex eigenvalues without an exact structure, or no
  // basis found).
  bool computeBasis() {
    ResultCache& c = cache();
    if (jordan::basisPossible(c.jordanStructure) &&
        computeSlot(kSlotJordanBasis, StatusText::JordanBasis, [&] {
          bool ok = false;
          jordan::buildJordanBasis(mCopy(), c.jordanStructure, c.minimalExponents, c.jordanBasis,
                                   ok);
          return ok;
        }))
      return true;
    refuse(kBasisRefused);
    return false;
  }

  ResultView basisView() const {
    return ResultView{kSlotJordanBasis, &cache().jordanBasis, printTitle(kOpBasis, 0),
                      keyBar(kOpBasis, large())};
  }

  // Small: the basis title over the operation's, then the basis in the result area under one
  // empty line (two for an order up to 3) and the basis key bar. Large: the page frame, the key
  // bar, and the basis in its grey area.
  void drawBasisView(bool rational) {
    DisplaySettings view = settings();
    view.lineWidth = kScreenLineWidth;
    view.toScreen = true;
    view.pageLines = 5;
    view.rational = rational;
    if (large()) {
      view.mode = 1;
      view.power = static_cast<std::int8_t>(mCopy().rows);
      screen::drawPageFrame(largeHeading(kOpBasis, 0));
      writeKeyBar(keyBar(kOpBasis, true));
      platform::setWindow(12, 13, 68, 19);
      platform::setColours(7, 0);
    } else {
      const std::string title = smallTitle(kOpBasis, 0);
      platform::setWindow(10, 5, 71, 21);
      platform::setColours(1, 7);
      platform::gotoXY((62 - static_cast<int>(title.size())) / 2, 9);
      platform::write(title);
      clearResultArea();
      platform::lineEnd();
      if (mCopy().rows <= 3) platform::lineEnd();
    }
    jordan::showJordanBasis(cache().jordanBasis, view);
    if (!large()) writeKeyBar(keyBar(kOpBasis, false));
  }

  // The one key of the basis view. F4 leaves the rational view as the screen's saved picture.
  void basisKey() {
    const platform::Key key = platform::readWholeKey();
    if (!key.extended) return;
    switch (key.code) {
      case keys::kF4:
        drawBasisView(true);
        settings().rational = false;
        saveFinished();
        return;
      case keys::kF5:
        screen::confirmEnd(27, 16, 7, context().pictures.startupRow, finished(), context().endOrder,
                           context().pictures.startupScreen);
        return;
      case keys::kF2:
      case keys::kF3:
      case keys::kF7:
      case keys::kF8:
      case keys::kAltI:
      case keys::kAltP:
      case keys::kAltL:
        viewKey(basisView(), key.code);
        return;
      default:
        return;
    }
  }

  void refuse(int code) const {
    bool failed = false;
    screen::showError(code, errorLayout(), failed);
  }

  bool outOfRange_ = false;
};

}  // namespace

void runJordanScreen(const ScreenContext& ctx) {
  const auto screen = std::make_unique<JordanScreen>(ctx);
  screen->run();
}

}  // namespace shell
