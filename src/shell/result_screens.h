// shell/result_screens.h: the result screens the main menu opens. One frame serves them all:
// the small layout (M of at most 5 rows, on SCREEN2) and the large one (over the menu screen,
// matrices browsed column by column), status texts, cache, standard keys and printing; each
// operation adds what it computes, draws and prints, and its own keys.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/display_settings.h"
#include "base/matrix.h"
#include "platform/keys.h"
#include "screen/images.h"
#include "shell/operations.h"
#include "shell/pictures.h"
#include "shell/result_cache.h"
#include "shell/services.h"

namespace shell {

// What a result screen receives from the main menu.
struct ScreenContext {
  Matrix& m;                            // F8 replaces it
  ResultCache& cache;                   // filled on demand, emptied by F8
  const DisplaySettings& menuSettings;  // copied by the screen on entry
  bool& newMatrix;                      // set by F3
  bool& redraw;                         // set by F8 in the small layout
  const Pictures& pictures;             // SCREEN2-4, start-up screen and row
  const screen::CellOrder& endOrder;    // the menu's ESFARELA copy, for the End confirmation
};

constexpr int kLargeFrom = 6;  // M with this many rows or more gets the large layout
inline bool largeLayout(const Matrix& m) {
  return m.rows >= kLargeFrom;
}

// The small layout's frame of operation op around M: SCREEN2, the title, M and the key bar. The
// main menu draws it before it runs a small screen, unless the operation frames itself.
void drawResultFrame(int op, const Matrix& m, const DisplaySettings& settings,
                     const screen::ScreenImage& background);

// The operations' screens, each named by its entry of the operation table (operations.cpp); each
// runs in the layout M's rows choose.
void runDeterminantScreen(const ScreenContext& ctx);  // 0
void runInverseScreen(const ScreenContext& ctx);      // 1
void runTriangularScreen(const ScreenContext& ctx);   // 2
void runPowerScreen(const ScreenContext& ctx);        // 5
void runSimilarScreen(const ScreenContext& ctx);      // 6

// The eigenvalue screens (eigenvalue_screens.cpp).
void runEigenvalueScreen(const ScreenContext& ctx);      // 3
void runCharPolynomialScreen(const ScreenContext& ctx);  // 4
void runMinimalScreen(const ScreenContext& ctx);         // 7
void runEigenvectorScreen(const ScreenContext& ctx);     // 8
void runJordanScreen(const ScreenContext& ctx);          // 9, with the basis view

// P loaded by name or from the picker (matrix::loadMatrix). False when the load failed: its
// error box has been shown and P is unchanged.
bool loadSecondMatrix(Matrix& p, const std::string& name);

// One result of a screen as the standard keys see it: its cache slot (whose `printed` entry
// Alt+P sets), the matrix F2 saves, F8 makes the new M and F9 browses (none for a text
// result), the print title and the key bar. A screen's main view comes from the operation
// table; the Jordan screen adds the basis view (slot 10) and passes it to viewKey.
struct ResultView {
  int slot = 0;
  const Matrix* matrix = nullptr;
  std::string printTitle;
  std::string_view keyBar;
  bool f9Clears = false;  // rational reset after the column view of the result
};

// The common frame. A screen derives from it, supplies the hooks and calls run().
class ResultScreen {
 public:
  virtual ~ResultScreen() = default;
  ResultScreen(const ResultScreen&) = delete;
  ResultScreen& operator=(const ResultScreen&) = delete;

  // Open, compute through the cache, draw, save the finished screen, then keys until F3, F7
  // or F8 (or a failure that closes the screen at once).
  void run();

 protected:
  ResultScreen(int op, const ScreenContext& ctx);

  // Steps before drawing: by default the large heading and key bar, then compute(). False
  // closes the screen at once (the failure has been shown).
  virtual bool open();
  // The cached results the operation needs, through computeSlot. False closes the screen.
  virtual bool compute() { return true; }
  // False when the result holds a value that is not a finite number: the frame then shows the
  // out-of-range notice instead of the result and closes the screen. By default the result
  // matrix is checked; a screen with values of its own checks them.
  virtual bool resultInRange() const;
  // Draws the result into the selected result area (cursor at its top left). False closes
  // the screen: a notice has been shown and its key read.
  virtual bool show() = 0;
  // Writes the result of `view` to the printer, after its print title. By default the view's
  // matrix.
  virtual void printResult(const ResultView& view, const DisplaySettings& printer);
  // The matrix F2 saves, F8 makes the new M and F9 browses; none for text results.
  virtual const Matrix* resultMatrix() const { return nullptr; }
  // Keys of the operation's own, tried before the standard ones (scan code); true if handled.
  virtual bool ownKey(int scan) {
    (void)scan;
    return false;
  }
  // F4: small layout and large text results redraw in rational; large matrix results only
  // arm the rational format for the next column views.
  virtual void keyF4();

  // Frame services for the operations.
  int op() const { return op_; }
  const Operation& info() const { return operation(op_); }
  bool large() const { return large_; }
  bool matrixKind() const { return info().kind == ResultKind::Matrix; }
  const Matrix& mCopy() const { return *m_; }
  ResultCache& cache() const { return ctx_.cache; }
  DisplaySettings& settings() { return settings_; }
  const ScreenContext& context() const { return ctx_; }
  const StatusLine& statusLine() const { return large_ ? kNarrowStatusLine : kWideStatusLine; }
  int errorLayout() const { return statusLine().errorLayout; }
  // The screen's own result as the standard keys see it, from the operation table.
  ResultView mainView() const;

  // Status text at the start of the status line, presented at once so that it stays visible
  // while the computation runs.
  void writeStatus(std::string_view text) const { shell::writeStatus(statusLine(), text); }
  void writeStatus(StatusText which) const { writeStatus(statusText(which, large_)); }
  void writeKeyBar() const { writeKeyBar(keyBar(op_, large_)); }
  void writeKeyBar(std::string_view bar) const;
  void selectResultArea() const;
  void clearResultArea() const;
  // Page frame (text results) or green panel with the top line (matrix results).
  void drawLargeHeading() const;

  // The slot's result: computed with its status text unless the cache holds it. fill returns
  // false when the result cannot be had; the slot then stays empty and so does this.
  template <class Fill>
  bool computeSlot(int slot, StatusText which, Fill&& fill) {
    return computeSlot(slot, statusText(which, large_), fill);
  }
  template <class Fill>
  bool computeSlot(int slot, std::string_view status, Fill&& fill) {
    if (ctx_.cache.computed[static_cast<std::size_t>(slot)]) return true;
    writeStatus(status);
    if (!fill()) return false;
    writeKeyBar();
    ctx_.cache.computed[static_cast<std::size_t>(slot)] = true;
    return true;
  }

  // The spectral results through the cache, in their order: slot 4, then 3, then 7, each
  // with its status text unless the cache holds it (eigenvalue_screens.cpp). False when the
  // result cannot be had, with nothing shown: the characteristic polynomial holds a value that
  // is not finite (no eigenvalues are computed from it), or, for the minimal polynomial, the
  // eigenvalue list is incomplete. `status` replaces the eigenvalues' status text.
  bool needCharPolynomial();
  bool needEigenvalues(std::string_view status = {});
  bool needMinimalExponents();
  // Over the key bar: not every eigenvalue was found (the list's `incomplete` flag).
  void writeIncompleteStatus() const;

  void saveFinished();
  void restoreFinished();
  const screen::ScreenImage& finished() const { return *saved_; }
  // The small determinant screen keeps no picture of itself: its values are drawn again
  // after every key instead.
  void redrawAfterEveryKey() { keepsPicture_ = false; }
  void rationalRedraw();
  void leave() { leave_ = true; }

  // A one-line notice in the result area (three lines down in the small layout, on row 3 of
  // the large one), then one key.
  void showNotice(std::string_view smallText, std::string_view largeText);
  // The notice for a result that is not a finite number.
  void showOutOfRange();

  // The standard keys on `view`: F2 save, F8 switch, F9 column view, Alt+I/Alt+P print,
  // Alt+L, and the F3, F5, F6 and F7 every screen has. True when scan was one of them. A view
  // whose matrix is not finite refuses F2, F8 and printing with the out-of-range notice.
  bool viewKey(const ResultView& view, int scan);
  // M (once per matrix) then the view's result (once per slot) on the printer.
  void print(const ResultView& view);
  // The view's matrix for F2, F8 and printing; none for a text result, and none, after the
  // out-of-range notice, for a matrix that is not finite.
  const Matrix* usableMatrix(const ResultView& view);

 private:
  void keyLoop();
  void afterKey();

  int op_;
  bool large_;
  const ScreenContext& ctx_;
  std::unique_ptr<Matrix> m_;
  DisplaySettings settings_;
  std::unique_ptr<screen::ScreenImage> saved_;
  bool keepsPicture_ = true;
  bool leave_ = false;
};

}  // namespace shell
