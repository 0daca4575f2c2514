// matrix/file_dialogs.cpp: the load, save and picker flows. The bytes on disk are base's business
// (matrix_file.h, catalog_format.h); this file owns only the dialogs around them. A loaded
// record is checked before it replaces M, so a damaged or foreign file costs an error box, never
// the session.
#include "matrix/file_dialogs.h"

#include <algorithm>
#include <memory>

#include "base/catalog_format.h"
#include "base/file_io.h"
#include "base/matrix_file.h"
#include "matrix/internal.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "screen/dialogs.h"

namespace matrix {
namespace {

constexpr std::size_t kMaxTypedName = 255;

// The picker's frame (window 1, 1, 24, 24) and list area (3, 3, 22, 23).
constexpr int kListRows = 20;
// The frame, 23 columns in code page 437: ┌─ title ─┐, │ blanks │, └─ Use ↑ ↓ ENTER ESC ─┘.
constexpr std::string_view kPickerTop = "\xDA\xC4 Matrizes no disco \xC4\xBF";
constexpr std::string_view kPickerMiddle = "\xB3                     \xB3";
constexpr std::string_view kPickerBottom = "\xC0\xC4 Use \x18 \x19 ENTER ESC \xC4\xD9";

bool holdsWildcard(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

int loadErrorLayout(const Matrix& m) {
  return m.rows <= 5 ? 2 : 1;
}

// A catalog comes from outside: its control characters would move the cursor or ring the bell
// when written, so they are shown as '?'.
std::string shown(std::string_view entry) {
  std::string out(entry);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32) c = '?';
  return out;
}

void drawPickerFrame() {
  platform::setWindow(1, 1, 24, 24);
  platform::setColours(7, 0);
  platform::gotoXY(1, 1);
  platform::write(kPickerTop);
  for (int row = 2; row <= 23; ++row) {
    platform::gotoXY(1, row);
    platform::write(kPickerMiddle);
  }
  platform::gotoXY(1, 24);
  platform::write(kPickerBottom);
}

void drawPage(const base::CatalogList& list, int top, int highlighted) {
  platform::clearWindow();
  const int last = std::min(list.count, top + kListRows - 1);
  for (int e = top; e <= last; ++e) {
    platform::gotoXY(1, e - top + 1);
    platform::write("   " + shown(list.entries[static_cast<std::size_t>(e - 1)]));
  }
  platform::gotoXY(4, highlighted);
  platform::setColours(0, 7);
  std::string entry = shown(list.entries[static_cast<std::size_t>(top - 2 + highlighted)]);
  if (entry.size() < 8) entry.insert(0, 8 - entry.size(), ' ');
  platform::write(entry);
  platform::setColours(7, 0);
}

// The asked mode of load and save: an empty name is asked for at the cursor, and that line is
// cleared again at the steps where the flows say so.
struct AskedName {
  bool asked = false;
  int x0 = 1, y0 = 1;

  std::string ask(std::string_view name, std::string_view question) {
    if (!name.empty()) return std::string(name);
    asked = true;
    x0 = platform::whereX();
    y0 = platform::whereY();
    platform::write(question);
    return platform::readLine(kMaxTypedName);
  }
  void clearLine() const {
    if (!asked) return;
    platform::gotoXY(x0, y0);
    platform::clearToEol();
  }
};

}  // namespace

std::string pickFromCatalog() {
  // Some 100 short strings: allocated for the picker's run only, like every screen's buffers.
  auto list = std::make_unique<base::CatalogList>();
  int error = 0;
  if (!base::readCatalogFile("MAT", *list, &error)) {
    // Missing is "File not found (MAT)"; a MAT that is there but does not open says why.
    bool failed = false;
    if (base::isMissingFile(error))
      screen::showError(3, 1, failed);
    else
      screen::showStatusMessage("*** ERROR: MAT: " + base::openErrorText(error) + " ***", 1);
    return {};
  }
  drawPickerFrame();
  platform::setWindow(3, 3, 22, 23);
  int sel = 1;
  drawPage(*list, 1, 1);
  std::string result;
  for (;;) {
    const platform::Key key = platform::readWholeKey();
    if (key.extended) {
      if (key.code == platform::keys::kUp && sel > 1) --sel;
      if (key.code == platform::keys::kDown && sel < list->count) ++sel;
      if (sel > kListRows)
        drawPage(*list, sel - (kListRows - 1), kListRows);
      else
        drawPage(*list, 1, sel);
    } else if (key.code == platform::keys::kEnter) {
      result = list->entries[static_cast<std::size_t>(sel - 1)].substr(0, 8);
      break;
    } else if (key.code == platform::keys::kEsc) {
      break;
    }
  }
  platform::setWindow(42, 17, 70, 19);
  platform::gotoXY(5, 2);
  return result;
}

void loadMatrix(Matrix& m, std::string_view name, bool& failed) {
  AskedName asked;
  std::string s = asked.ask(name, "Nome da matrix? ");
  if (holdsWildcard(s)) {
    auto scratch = std::make_unique<screen::ScreenImage>();
    while (holdsWildcard(s)) {
      screen::saveScreen(*scratch);
      s = pickFromCatalog();
      if (s.empty()) {
        screen::showImage(*scratch);
        s = screen::promptText(42, 17, " Matrix name? ");
      }
    }
  }
  if (asked.asked) screen::clearFullScreen();

  // The whole record is read and checked before anything is shown, so a refused file leaves
  // both M and the screen as they were, apart from the error box.
  const std::string fileName = base::matrixFileName(s);
  auto loaded = std::make_unique<Matrix>();
  if (fileName.empty() || base::readMatrixFile(fileName, *loaded) != base::MatrixFileStatus::ok ||
      !base::isWorkingMatrix(*loaded)) {
    screen::showError(2, loadErrorLayout(m), failed);
    return;
  }
  asked.clearLine();
  platform::write(asked.asked ? "Loading the matrix from disk..." : "Loading...");
  m = *loaded;
  asked.clearLine();
}

void saveMatrix(const Matrix& m, int mode, std::string_view name,
                const screen::ScreenImage& restoreImage) {
  AskedName asked;
  const std::string fileName = base::matrixFileName(asked.ask(name, "Matrix name? "));
  asked.clearLine();
  if (!fileName.empty()) platform::write("Saving...");
  if (fileName.empty() || !base::writeMatrixFile(fileName, m)) {
    screen::showImage(restoreImage);
    const int layout = mode == 2 ? 1 : (m.rows <= 5 ? 2 : 1);
    bool failed = false;
    screen::showError(1, layout, failed);
    return;
  }
  asked.clearLine();
}

}  // namespace matrix
