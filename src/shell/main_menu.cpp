// The main menu: M on SCREEN1, the result cache and display settings of one visit, and the
// dispatch of each key to an operation's result screen or to a menu action. What the menu
// shares with the result screens (status line, column view, printing, saving) is in services.
#include "shell/main_menu.h"

#include <memory>
#include <string>

#include "matrix/algorithms.h"
#include "matrix/display.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "screen/dialogs.h"
#include "screen/images.h"
#include "shell/integer_text.h"
#include "shell/operations.h"
#include "shell/report.h"
#include "shell/result_cache.h"
#include "shell/services.h"

namespace shell {
namespace {

namespace keys = platform::keys;

// The buffers of one visit, allocated together when the menu starts.
struct MenuBuffers {
  ResultCache cache;
  screen::ScreenImage menuScreen{};
  screen::CellOrder endOrder{};
};

// A digit or an extended key; other ordinary keys are skipped.
platform::Key readMenuKey() {
  for (;;) {
    const platform::Key key = platform::readWholeKey();
    if (key.extended || (key.code >= '0' && key.code <= '9')) return key;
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

class Menu {
 public:
  Menu(Matrix& m, const Pictures& pictures)
      : m_(m),
        pictures_(pictures),
        buffers_(std::make_unique<MenuBuffers>()),
        ctx_{m, buffers_->cache, settings_, newMatrix_, redraw_, pictures, buffers_->endOrder} {
    buffers_->endOrder = pictures.esfarela;
    cache().clear();
    cache().jordanForm.rows = m.rows;
    cache().jordanForm.cols = m.cols;
    settings_.lineWidth = kScreenLineWidth;
    settings_.rational = false;
    settings_.toScreen = true;
    settings_.mode = 1;
    settings_.power = static_cast<std::int8_t>(m.rows);
  }

  void run() {
    screen::wipeFromEdges(pictures_.screen[1]);
    drawMatrixWindow(false);
    saveMenuScreen();
    while (!newMatrix_) {
      if (redraw_ && !largeLayout(m_)) {
        drawMatrixWindow(false);
        saveMenuScreen();
        redraw_ = false;
      }
      const platform::Key key = readMenuKey();
      if (key.extended)
        functionKey(key.code);
      else
        openOperation(key.code - '0');
      screen::showImage(menuScreen());
    }
  }

 private:
  ResultCache& cache() { return buffers_->cache; }
  screen::ScreenImage& menuScreen() { return buffers_->menuScreen; }
  void saveMenuScreen() { screen::saveScreen(menuScreen()); }

  // M in the matrix window, or the hint that F6 shows it column by column.
  void drawMatrixWindow(bool transposed) {
    platform::setWindow(11, 3, 69, 9);
    platform::setColours(1, 7);
    platform::clearWindow();
    if (!largeLayout(m_)) {
      matrix::showMatrix(m_, settings_);
      return;
    }
    for (int i = 0; i < 3; ++i) platform::lineEnd();
    if (transposed)
      platform::write("    PRESS [F6] TO SEE THE MATRIX COLUMN BY COLUMN");
    else
      platform::write("       PRESS [F6] TO SEE THE MATRIX COLUMN BY COLUMN  ");
  }

  void openOperation(int op) {
    const Operation* entry = menuOperation(op);
    if (entry == nullptr) return;
    if (entry->takesPower) {
      int n = 0;
      if (!askPower(n)) return;
      settings_.power = static_cast<std::int8_t>(n);
    }
    if (!largeLayout(m_) && !entry->framesItself)
      drawResultFrame(op, m_, settings_, pictures_.screen[2]);
    entry->run(ctx_);
  }

  void functionKey(int scan) {
    switch (scan) {
      case keys::kF1:
        writeStatus(kNarrowStatusLine,
                    std::string(" Loading help files...                   ") + "                 ");
        screen::showHelpPages(menuScreen());
        break;
      case keys::kF2:
        saveMatrixFlow(m_,
                       {33, " Matrix  name? ", menuScreen(), true, kNarrowStatusLine.errorLayout});
        break;
      case keys::kF3:
        newMatrix_ = true;
        break;
      case keys::kF4:
        rationalView();
        break;
      case keys::kF5:
        screen::confirmEnd(27, 14, 7, pictures_.startupRow, menuScreen(), buffers_->endOrder,
                           pictures_.startupScreen);
        break;
      case keys::kF6:
        showColumnView(m_, m_.rows, settings_);
        settings_.rational = false;
        break;
      case keys::kAltI:
      case keys::kAltP:
        if (!cache().printed[kSlotMatrixM])
          printJob(settings_, 1, cache(), [this] { printMatrixOnce(m_, settings_, cache()); });
        break;
      case keys::kAltL:
        printerLineFeed(settings_, 1);
        break;
      case keys::kAltR:
        printReport();
        break;
      case keys::kAltT:
        cache().clear();
        matrix::transpose(m_);
        drawMatrixWindow(true);
        saveMenuScreen();
        break;
      default:
        break;
    }
  }

  // Alt+R: the whole analysis of M, as `mcalc --report` writes it, to the printer; a box says
  // so while it is computed and printed. It marks nothing as printed.
  void printReport() {
    screen::showNotice(27, 14, "Printing...");
    platform::present();
    printJob(settings_, 1, cache(), [this] {
      const auto report = analyseForReport(m_, "M");
      platform::printerWrite(reportText(*report, settings_.lineWidth));
    });
  }

  // F4: a small M is redrawn in rational on the menu and stays so; for a large one the flag
  // is armed for the next F6 and the result screens opened meanwhile.
  void rationalView() {
    writeStatus(kNarrowStatusLine,
                std::string(" Formating matrix elements...            ") + "                 ");
    settings_.rational = true;
    if (largeLayout(m_)) return;
    drawMatrixWindow(false);
    settings_.rational = false;
    selectStatusLine(kNarrowStatusLine);
    platform::write(std::string(" F1: Help  F2: Save    F3: New matrix    ") + "F4: Rat.  F5: End");
    saveMenuScreen();
  }

  Matrix& m_;
  const Pictures& pictures_;
  std::unique_ptr<MenuBuffers> buffers_;
  DisplaySettings settings_;
  bool newMatrix_ = false;
  bool redraw_ = false;
  const ScreenContext ctx_;
};

}  // namespace

void mainMenu(Matrix& m, const Pictures& pictures) {
  const auto menu = std::make_unique<Menu>(m, pictures);
  menu->run();
}

}  // namespace shell
