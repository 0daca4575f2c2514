// The result screens of operations 0, 1, 2, 5 and 6 in both layouts: determinant and rank,
// inverse, triangular form, the power M^n and a matrix similar to M. The frame
// (result_frame.cpp) does the rest: headings, key bars, status texts, standard keys, printing.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "matrix/algorithms.h"
#include "matrix/display.h"
#include "matrix/entry.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "screen/dialogs.h"
#include "screen/number_text.h"
#include "shell/result_screens.h"

namespace shell {
namespace {

// Any non-empty text puts the definition dialog in its P mode.
const std::string kSecondMatrixPlaceholder = "P";

using screen::valueText;

// The result is two numbers and not a matrix, so this class supplies its own range test and its
// own printing. Both numbers share one slot and are computed and marked together.
class DeterminantScreen final : public ResultScreen {
 public:
  explicit DeterminantScreen(const ScreenContext& ctx) : ResultScreen(0, ctx) {
    if (!large()) redrawAfterEveryKey();
  }

 private:
  bool compute() override {
    ResultCache& c = cache();
    if (c.computed[kSlotDetRank]) return true;
    writeStatus(StatusText::Determinant);
    int rank = 0;
    determinantAndRank(mCopy(), c.detValue, rank);
    writeStatus(StatusText::Rank);
    // The cache holds the rank in 8 bits; clamping keeps a larger number from wrapping, as 256
    // would to 0.
    c.rankValue = static_cast<std::uint8_t>(std::clamp(rank, 0, 255));
    writeKeyBar();
    // Marked only after both values are stored, so a set mark means that they can be shown without
    // computing.
    c.computed[kSlotDetRank] = true;
    return true;
  }

  bool show() override {
    const bool rational = settings().rational;
    // A fraction can be shorter than the decimal text it replaces, and the rest of the old text
    // would stay behind it.
    if (rational) platform::clearWindow();
    const int col = large() ? 17 : 13;
    platform::gotoXY(col, large() ? 2 : 3);
    platform::write("Rank of M = " + valueText(cache().rankValue, rational));
    platform::gotoXY(col, 5);
    platform::write("Determinant of M = " + valueText(cache().detValue, rational));
    return true;
  }

  // Only the determinant can leave the range of Real; the rank is a small integer.
  bool resultInRange() const override { return std::isfinite(cache().detValue); }

  void printResult(const ResultView&, const DisplaySettings& printer) override {
    // Centres a block 30 characters wide: a line of 80 gives (80 - 30) / 2 = 25 blanks. Narrow
    // lines still get one.
    const std::string indent = screen::blanks(std::max(1, (printer.lineWidth - 30) / 2));
    platform::printerWrite(indent +
                           "Rank of M = " + valueText(cache().rankValue, printer.rational));
    platform::printerLineEnd();
    platform::printerWrite(indent +
                           "Determinant of M = " + valueText(cache().detValue, printer.rational));
    platform::printerLineEnd();
  }
};

// Screens whose result is a matrix: shown in the small layout, named by a hint for F9 in the
// large one; they start in decimal format whatever the menu had armed.
class MatrixResultScreen : public ResultScreen {
 protected:
  MatrixResultScreen(int op, const ScreenContext& ctx) : ResultScreen(op, ctx) {
    settings().rational = false;
  }

  bool showMatrixOrHint(std::string_view hint, std::string_view second) {
    if (!large()) {
      // resultMatrix() is not tested here, so a screen that may have no result must go to
      // showNoInverse() first, as the inverse and the power do.
      matrix::showMatrix(*resultMatrix(), settings());
      return true;
    }
    platform::gotoXY(1, 3);
    platform::write(hint);
    platform::lineEnd();
    platform::write(second);
    return true;
  }

  // The notice that M has no inverse (also for a negative power); one key closes the screen.
  bool showNoInverse() {
    showNotice("                  MATRIX WITHOUT INVERSE",
               "                   MATRIX WITHOUT INVERSE ");
    // The false makes run() return before the key loop, which is why a single key closes the
    // screen.
    return false;
  }
};

// A singular M is a valid outcome here: `invertible` records it in the cache, and both show() and
// resultMatrix() go by that flag.
class InverseScreen final : public MatrixResultScreen {
 public:
  explicit InverseScreen(const ScreenContext& ctx) : MatrixResultScreen(1, ctx) {}

 private:
  bool compute() override {
    return computeSlot(kSlotInverse, StatusText::Inverse, [this] {
      ResultCache& c = cache();
      // checkedInverse() works in place, so the cache slot first receives a copy of M and M itself
      // stays unchanged.
      c.inverseMatrix = mCopy();
      bool ok = false;
      matrix::checkedInverse(c.inverseMatrix, ok);
      c.invertible = ok;
      // True even without an inverse: the computation has finished, and show() tells the user
      // about the outcome.
      return true;
    });
  }

  bool show() override {
    if (!cache().invertible) return showNoInverse();
    return showMatrixOrHint("        PRESS [F9] TO SEE THE INVERSE MATRIX OF M",
                            "                     COLUMN BY COLUMN");
  }

  const Matrix* resultMatrix() const override {
    // Null for a singular M, so that the leftover contents of the slot are never shown, saved or
    // taken over as M.
    return cache().invertible ? &cache().inverseMatrix : nullptr;
  }
};

class TriangularScreen final : public MatrixResultScreen {
 public:
  explicit TriangularScreen(const ScreenContext& ctx) : MatrixResultScreen(2, ctx) {}

 private:
  bool compute() override {
    return computeSlot(kSlotTriangular, StatusText::Triangular, [this] {
      ResultCache& c = cache();
      c.triangularForm = mCopy();
      // The pivot rule depends on the layout, so the same M may get a different triangular form in
      // a small and in a large screen.
      matrix::triangularForm(c.triangularForm,
                             large() ? matrix::PivotRule::Largest : matrix::PivotRule::First);
      return true;
    });
  }

  bool show() override {
    return showMatrixOrHint("       PRESS [F9] TO SEE THE TRIANGULAR FORM OF M",
                            "                     COLUMN BY COLUMN");
  }

  const Matrix* resultMatrix() const override { return &cache().triangularForm; }
};

// M^n is computed anew on every visit; n is the power typed at the menu.
class PowerScreen final : public MatrixResultScreen {
 public:
  explicit PowerScreen(const ScreenContext& ctx)
      : MatrixResultScreen(5, ctx), power_(std::make_unique<Matrix>()) {}

 private:
  bool compute() override {
    *power_ = mCopy();
    // Replaces the copy of M by its power in place; ok_ tells whether there is a result, which a
    // negative power of a singular M does not have.
    matrix::matrixPower(*power_, settings().power, ok_);
    return true;
  }

  bool show() override {
    if (!ok_) return showNoInverse();
    return showMatrixOrHint(
        "           PRESS [F9] TO SEE THE MATRIX M ^ " + std::to_string(settings().power),
        "                   COLUMN BY COLUMN");
  }

  // Null without a result, which lets run() pass the range test and reach the notice in show().
  const Matrix* resultMatrix() const override { return ok_ ? power_.get() : nullptr; }

  std::unique_ptr<Matrix> power_;
  // Starts false, so no matrix is offered before compute() has run.
  bool ok_ = false;
};

// P^-1 M P for a second matrix P asked for on every visit.
class SimilarScreen final : public MatrixResultScreen {
 public:
  explicit SimilarScreen(const ScreenContext& ctx)
      : MatrixResultScreen(6, ctx),
        p_(std::make_unique<Matrix>()),
        q_(std::make_unique<Matrix>()) {}

 private:
  // Replaces the standard opening, because P has to be asked for before anything can be computed.
  // It does the computing itself and never calls compute().
  bool open() override {
    const Pictures& pictures = context().pictures;
    Matrix& p = *p_;
    // P takes the order of M before the dialog, since keyboard entry and random filling are given
    // nothing but p to tell them its size.
    p.rows = mCopy().rows;
    p.cols = mCopy().cols;
    if (large()) {
      drawLargeHeading();
      writeStatus(StatusText::Similar);
      clearResultArea();
      // Keeps the empty page, which the dialog is about to cover; restoreFinished() below brings
      // it back. run() later replaces this picture by the one with the result.
      saveFinished();
    }
    if (!defineP(pictures)) return false;
    if (large()) restoreFinished();

    bool ok = false;
    matrix::similarMatrix(mCopy(), p, *q_, ok);
    // Without an inverse of P there is no result. The small layout reports it in an error box, the
    // large one in the result area, and both end the visit.
    if (!ok) {
      if (!large()) {
        bool failed = false;
        screen::showError(10, errorLayout(), failed);
        return false;
      }
      clearResultArea();
      for (int i = 0; i < 3; ++i) platform::lineEnd();
      platform::write("                  THE MATRIX P HAS NO INVERSE ");
      platform::waitForAnyKey();
      return false;
    }
    // Drawn only now, because the dialog has covered the screen; show() then writes the matrix
    // into this frame.
    if (!large()) drawResultFrame(op(), mCopy(), settings(), pictures.screen[2]);
    return true;
  }

  // The definition dialog for P; false when P could not be had (the failure is shown).
  bool defineP(const Pictures& pictures) {
    char way = '0';
    std::string text;
    // In the small layout a name prompt left with Esc asks again.
    do {
      // Reset on every round, since the dialog also returns the typed name or the Esc text in this
      // string.
      text = kSecondMatrixPlaceholder;
      screen::showImage(pictures.screen[3]);
      screen::defineDialog(way, text, pictures.startupRow, pictures.startupScreen,
                           context().endOrder);
    } while (!large() && way == '2' && text == screen::kEscText);

    Matrix& p = *p_;
    switch (way) {
      case '1':
        screen::showImage(pictures.screen[4]);
        matrix::enterByKeyboard(p);
        return true;
      case '2':
        if (!loadSecondMatrix(p, text)) return false;
        // The file brings its own order, which may differ from the one set in open(); P^-1 M P
        // exists only if both orders agree.
        if (p.rows != mCopy().rows) {
          bool failed = false;
          screen::showError(7, errorLayout(), failed);
          return false;
        }
        return true;
      // Every answer other than '1' and '2' fills P at random.
      default:
        matrix::fillAtRandom(p);
        return true;
    }
  }

  bool show() override {
    if (!large()) {
      matrix::showMatrix(*q_, settings());
      return true;
    }
    platform::gotoXY(1, 2);
    // The exponent stands on a line of its own, placed above the first P of the line below.
    platform::write("                                          -1");
    platform::lineEnd();
    platform::write("            PRESS [F9] TO SEE THE MATRIX P  MP");
    platform::lineEnd();
    platform::write("                    COLUMN BY COLUMN ");
    // The status line still shows the text that open() wrote there; the keys replace it now that
    // the result is ready.
    writeKeyBar();
    return true;
  }

  const Matrix* resultMatrix() const override { return q_.get(); }

  std::unique_ptr<Matrix> p_;
  std::unique_ptr<Matrix> q_;
};

// The screen object lives for one visit. Results in the cache outlast it, while the power and the
// similar matrix are members and go with it.
template <class Screen>
void runScreen(const ScreenContext& ctx) {
  const auto screen = std::make_unique<Screen>(ctx);
  screen->run();
}

}  // namespace

// The screen classes are local to this file, so these five functions are the way to open them from
// outside.
void runDeterminantScreen(const ScreenContext& ctx) {
  runScreen<DeterminantScreen>(ctx);
}
void runInverseScreen(const ScreenContext& ctx) {
  runScreen<InverseScreen>(ctx);
}
void runTriangularScreen(const ScreenContext& ctx) {
  runScreen<TriangularScreen>(ctx);
}
void runPowerScreen(const ScreenContext& ctx) {
  runScreen<PowerScreen>(ctx);
}
void runSimilarScreen(const ScreenContext& ctx) {
  runScreen<SimilarScreen>(ctx);
}

}  // namespace shell
