// Start-up of mcalc and its main loop: the module start-up steps in their fixed order, the
// pictures loaded once, the command-line shortcut, the title sequence, and the passes that
// define M and hand it to the main menu.
#include "shell/program.h"

#include <memory>

#include "base/data_files.h"
#include "base/matrix.h"
#include "equation/config.h"
#include "jordan/config.h"
#include "matrix/config.h"
#include "matrix/entry.h"
#include "matrix/file_dialogs.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "screen/config.h"
#include "screen/dialogs.h"
#include "screen/images.h"
#include "shell/integer_text.h"
#include "shell/main_menu.h"
#include "shell/pictures.h"
#include "shell/services.h"
#include "spectral/config.h"

namespace shell {
namespace {

// The orders typed in the definition dialog or given on the command line: 2..20.
bool validOrder(long n) {
  return n >= 2 && n <= 20;
}

// The shell's own reading of ZOR.DTA: byte 2 decides the title shading.
bool readTitleShading() {
  std::uint8_t decimals = 4, colourFlag = 1, printerWidth = 80;
  if (!base::readByteRecords("ZOR.DTA", {&decimals, &colourFlag, &printerWidth})) return true;
  base::checkColourFlag(colourFlag);
  return colourFlag == 1;
}

void loadPictures(Pictures& p) {
  static const char* const names[] = {"SCREEN0", "SCREEN1", "SCREEN2",
                                      "SCREEN3", "SCREEN4", "SCREEN5"};
  for (std::size_t i = 0; i < p.screen.size(); ++i) screen::loadScreenImage(names[i], p.screen[i]);
  screen::loadCellOrder("ESFARELA", p.esfarela);
  screen::loadCellOrder("EXPLODE", p.explode);
  screen::loadCellOrder("IMPLODE", p.implode);
}

void titleSequence(const Pictures& p, bool shading) {
  screen::dissolveInOrder(p.screen[0], p.esfarela);
  platform::pause(3000);
  if (shading) {
    screen::shadeBlocks(178);
    platform::pause(5000);
  }
  screen::wipeFromCentre(p.screen[5]);
  platform::waitForAnyKey();
}

// Asks how M is to be defined until the answer is usable: the way and the order or name.
void defineInteractively(const Pictures& p, char& way, int& order, std::string& text) {
  way = '0';
  text.clear();
  bool failed = false;
  do {
    if (way != '1' && way != '2' && way != '3')
      screen::wipeFromCentre(p.screen[3]);
    else
      screen::showImage(p.screen[3]);
    text.clear();
    failed = false;
    screen::defineDialog(way, text, p.startupRow, p.startupScreen, p.esfarela);
    if (way != '2' && text != screen::kEscText) {
      long n = 0;
      if (!parseIntegerText(text, n))
        screen::showError(4, 1, failed);
      else if (!validOrder(n))
        screen::showError(5, 1, failed);
      else
        order = static_cast<int>(n);
    } else {
      failed = !checkFileName(text, kNarrowStatusLine.errorLayout, nullptr);
    }
  } while (text == screen::kEscText || failed);
}

}  // namespace

void startModules() {
  screen::startup();
  matrix::startup();
  equation::startup();
  spectral::startup();
  jordan::startup();
  resultScreensStartup();
}

Shortcut parseCommandLine(const std::vector<std::string>& args) {
  Shortcut s;
  if (args.size() < 2 || args[0].empty()) return s;
  char way = args[0][0];
  if (way == '2') {
    s = Shortcut{true, way, 0, args[1]};
  } else if (way == '1' || way == '3') {
    long n = 0;
    if (parseIntegerText(args[1], n) && validOrder(n))
      s = Shortcut{true, way, static_cast<int>(n), {}};
  }
  return s;
}

void runProgram(const std::vector<std::string>& args) {
  startModules();
  const bool shading = readTitleShading();
  auto pictures = std::make_unique<Pictures>();
  auto m = std::make_unique<Matrix>();
  loadPictures(*pictures);

  bool ask = true;
  Shortcut shortcut = parseCommandLine(args);
  char way = '0';
  int order = 0;
  std::string text;
  if (shortcut.valid) {
    ask = false;
    way = shortcut.way;
    order = shortcut.order;
    text = shortcut.name;
  }

  platform::setWindow(1, 1, platform::kScreenCols, platform::kScreenRows);
  pictures->startupRow = platform::whereY();
  screen::saveScreen(pictures->startupScreen);
  if (ask) titleSequence(*pictures, shading);

  for (;;) {
    if (ask) defineInteractively(*pictures, way, order, text);
    m->rows = m->cols = static_cast<std::uint8_t>(order);
    ask = true;
    bool failed = false;
    switch (way) {
      case '1':
        screen::wipeFromCentre(pictures->screen[4]);
        matrix::enterByKeyboard(*m);
        break;
      case '3':
        matrix::fillAtRandom(*m);
        break;
      default:
        // A load that fails has shown its error box and left M as it was; the dialog follows.
        matrix::loadMatrix(*m, text, failed);
        break;
    }
    if (!failed) mainMenu(*m, *pictures);
  }
}

}  // namespace shell
