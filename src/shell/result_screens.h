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
#include "screen/images.h"
#include "shell/pictures.h"
#include "shell/result_cache.h"

namespace shell {

// Start-up step of the result screens: ZOR.DTA bytes 1-3, byte 3 kept as the printer width.
void resultScreensStartup();
int printerWidth();
void setPrinterWidth(int width);  // start-up and tests only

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

// Operations that have a screen so far; the menu ignores the digits of the others.
bool hasResultScreen(int op);
// Runs the screen of operation op in the layout M's rows choose. In the small layout the caller
// has drawn the result frame already (matrix::showResultFrame), except for operation 6, whose
// screen draws it once P is known.
void runResultScreen(int op, const ScreenContext& ctx);

// The operations' screens, called by runResultScreen. A later operation adds its function
// here and its case there.
void runDeterminantScreen(const ScreenContext& ctx);  // 0
void runInverseScreen(const ScreenContext& ctx);      // 1
void runTriangularScreen(const ScreenContext& ctx);   // 2
void runPowerScreen(const ScreenContext& ctx);        // 5
void runSimilarScreen(const ScreenContext& ctx);      // 6

// Loading P from a matrix file belongs to the disk catalog; until it is linked here the load
// reports failure without a word.
bool loadSecondMatrix(Matrix& p, const std::string& name);

// The texts written on the status line while a result is computed.
enum class StatusText {
  Determinant,
  Rank,
  Inverse,
  Triangular,
  CharPolynomial,
  Eigenvalues,
  Minimal,
  Jordan,
  JordanBasis,
  Similar,  // large layout only
};
std::string_view statusText(StatusText which, bool large);
// Key bar of operation 0..10 (10: the basis related to the Jordan form).
std::string_view keyBar(int op, bool large);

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
  // Draws the result into the selected result area (cursor at its top left). False closes
  // the screen: a notice has been shown and its key read.
  virtual bool show() = 0;
  // Writes the result to the printer, after its print title.
  virtual void printResult(const DisplaySettings& printer) = 0;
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
  bool large() const { return large_; }
  bool matrixKind() const;
  const Matrix& mCopy() const { return *m_; }
  ResultCache& cache() const { return ctx_.cache; }
  DisplaySettings& settings() { return settings_; }
  const ScreenContext& context() const { return ctx_; }
  int errorLayout() const { return large_ ? 1 : 2; }

  void selectStatusLine() const;
  // Status text at the start of the status line, presented at once so that it stays visible
  // while the computation runs.
  void writeStatus(std::string_view text) const;
  void writeStatus(StatusText which) const { writeStatus(statusText(which, large_)); }
  void writeKeyBar() const;
  void selectResultArea() const;
  void clearResultArea() const;
  // Page frame (text results) or green panel with the top line (matrix results).
  void drawLargeHeading() const;
  std::string largeHeading() const;
  std::string printTitle() const;

  // The slot's result: computed with its status text unless the cache holds it. fill returns
  // false when the result cannot be had; the slot then stays empty and so does this.
  template <class Fill>
  bool computeSlot(int slot, StatusText which, Fill&& fill) {
    if (ctx_.cache.computed[static_cast<std::size_t>(slot)]) return true;
    writeStatus(which);
    if (!fill()) return false;
    writeKeyBar();
    ctx_.cache.computed[static_cast<std::size_t>(slot)] = true;
    return true;
  }

  void saveFinished();
  void restoreFinished();
  const screen::ScreenImage& finished() const { return *saved_; }
  // The small determinant screen keeps no picture of itself: its values are drawn again
  // after every key instead.
  void redrawAfterEveryKey() { keepsPicture_ = false; }
  void rationalRedraw();
  void leave() { leave_ = true; }

  // One key; an extended key is read whole.
  static void waitForKey();
  // M (once per matrix) then this screen's result (once per slot) on the printer.
  void print();
  void printMatrixM(DisplaySettings& printer) const;
  // F2 on a matrix result: the name prompt, the character check, then the save hook.
  // F6/F9: the formatting text, then the column view of m.
  void columnView(const Matrix& m);

 private:
  void keyLoop();
  void handleKey(int scan);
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
