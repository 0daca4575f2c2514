// Matrix display: the bracket frame of a small matrix, centred decimal or rational rows for the
// screen and the printer alike, the column-by-column browser for larger ones, and the frame of
// a small result screen, whose title and key bar the caller supplies.
#include "matrix/display.h"

#include <cstdio>
#include <string>

#include "platform/keys.h"
#include "platform/platform.h"
#include "screen/glyphs.h"
#include "screen/number_text.h"

namespace matrix {
namespace {

using namespace screen::glyph;

// Code page 437 arrows.
constexpr char kArrowRight = static_cast<char>(26);
constexpr char kArrowLeft = static_cast<char>(27);

// The column view moves its status row right once the frame reaches row 22.
constexpr int kWideStatusRows = 17;

std::string blanks(int n) {
  return std::string(n > 0 ? static_cast<std::size_t>(n) : 0, ' ');
}

std::string padRight(std::string s, std::size_t length) {
  if (s.size() < length) s.append(length - s.size(), ' ');
  return s;
}

const std::string& formattingStatus(bool wide) {
  static const std::string wideText = padRight(" Formating column elements...", 56);
  static const std::string narrowText = padRight(" Formating column elements...", 39);
  return wide ? wideText : narrowText;
}

const std::string& keyHelp(bool wide) {
  static const std::string wideText = std::string("   ") + kArrowRight + " Next column        " +
                                      kArrowLeft + " Previous column     ESC: Back ";
  static const std::string narrowText =
      std::string(" ") + kArrowRight + " Next col.  " + kArrowLeft + " Prev. col.   ESC: Back ";
  return wide ? wideText : narrowText;
}

// The status row of the column view, left selected for the next write.
void writeColumnStatus(int rows, bool formatting) {
  const bool wide = rows <= kWideStatusRows;
  platform::setWindow(wide ? 11 : 28, 22, 69, 22);
  platform::gotoXY(1, 1);
  platform::write(formatting ? formattingStatus(wide) : keyHelp(wide));
}

std::string twoColumns(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%2d", v);
  return buf;
}

// Reads keys until Esc or an extended key.
platform::Key readCommandKey() {
  for (;;) {
    const platform::Key key = platform::readWholeKey();
    if (key.extended || key.isChar(platform::keys::kEsc)) return key;
  }
}

}  // namespace

void showMatrix(const Matrix& m, const DisplaySettings& settings) {
  const screen::Layout layout = screen::columnLayout(m);
  int w = layout.w;
  const int d = layout.d;
  if (settings.rational) w = screen::trimColumns(m, w, d);

  const int rows = m.rowCount();
  const int cols = m.colCount();
  const bool small = m.rows == m.cols && m.rows <= 5;
  const bool toScreen = settings.toScreen;

  if (toScreen && !small && settings.mode == 1) {
    if (w > 10) w = 0;
    columnView(m, settings, w, d);
    return;
  }

  int margin = 1;
  if (cols * w + 2 < settings.lineWidth)
    margin = (settings.lineWidth - cols * w) / 2;
  else
    w = 0;

  bool framed = small;
  if (w == 0 && toScreen) {
    framed = false;
    if (rows <= 5) platform::lineEnd();
    if (rows <= 3) platform::lineEnd();
    switch (rows) {
      case 2:
        margin = 18;
        break;
      case 3:
        margin = 13;
        break;
      case 4:
        margin = 7;
        break;
      case 5:
        margin = 2;
        break;
      default:
        break;
    }
  }

  // The bracket frame only ever appears on the screen; the printer gets the bare lines.
  const bool bracket = framed && toScreen && settings.mode == 1;
  const std::string inside = blanks(rows * w + 2);
  if (bracket) {
    platform::gotoXY(margin, rows < 4 ? 2 : 1);
    platform::write(kTopLeft + inside + kTopRight);
    platform::lineEnd();
  }
  for (int i = 1; i <= rows; ++i) {
    std::string line = bracket ? blanks(margin - 1) + kVertical : blanks(margin);
    for (int j = 1; j <= cols; ++j) {
      const Real x = m.cell(i, j);
      if (settings.rational)
        line += screen::numberText(x, w, d);
      else if (w > 0)
        line += screen::decimalText(x, w, d);
      else
        line += screen::scientificText(x) + " ";
    }
    if (bracket) line += std::string("  ") + kVertical;
    platform::emit(toScreen, line);
    platform::emitLineEnd(toScreen);
  }
  if (bracket) platform::write(blanks(margin - 1) + kBottomLeft + inside + kBottomRight);
}

// Browses the columns of M in a frame at the top left. The order is the row count; a matrix
// that is not square shows its rows 1..rows of each of its columns, so no cell outside
// rows x cols is read.
void columnView(const Matrix& m, const DisplaySettings& settings, int w, int d) {
  const int n = m.rows;
  if (n > kMaxOrder) return;
  const int cols = m.colCount();
  const int bottom = n + 5;

  platform::setWindow(1, 1, 25, bottom);
  platform::setColours(7, 0);
  int k = 1;
  for (;;) {
    const std::string rule(6, kHorizontal);
    platform::gotoXY(1, 1);
    platform::write(kTopLeft + rule + " Column " + twoColumns(k) + " " + rule + kTopRight);
    const std::string side = kVertical + blanks(23) + kVertical;
    for (int r = 1; r <= n + 2; ++r) {
      platform::gotoXY(1, r + 1);
      platform::write(side);
    }
    const std::string shortRule(3, kHorizontal);
    platform::gotoXY(1, n + 4);
    platform::write(kBottomLeft + shortRule + " Order = " + twoColumns(n) + " x " +
                    twoColumns(cols) + " " + shortRule + kBottomRight);

    writeColumnStatus(n, true);
    platform::setWindow(1, 1, 25, bottom);
    if (k <= cols) {
      for (int i = 1; i <= n; ++i) {
        const Real x = m.cell(i, k);
        platform::gotoXY(10, i + 2);
        if (settings.rational)
          platform::write(screen::numberText(x, w, d));
        else if (w > 0)
          platform::write(screen::decimalText(x, w, d));
        else
          platform::write(screen::scientificText(x));
      }
    }
    writeColumnStatus(n, false);
    platform::setWindow(1, 1, 25, bottom);

    const platform::Key key = readCommandKey();
    if (key.isChar(platform::keys::kEsc)) return;
    if (key.isScan(platform::keys::kLeft)) {
      if (k > 1)
        --k;
      else
        platform::write('\a');
    } else if (key.isScan(platform::keys::kRight)) {
      if (k < cols)
        ++k;
      else
        platform::write('\a');
    }
  }
}

void showResultFrame(const Matrix& m, const DisplaySettings& settings, std::string_view title,
                     std::string_view keyBar, const screen::ScreenImage& background) {
  screen::showImage(background);
  if (!title.empty()) {
    platform::setWindow(10, 5, 71, 21);
    platform::setColours(1, 7);
    platform::gotoXY((62 - static_cast<int>(title.size())) / 2, 9);
    platform::write(title);
  }
  platform::setWindow(11, 6, 69, 20);
  platform::setColours(2, 0);
  platform::gotoXY(1, 1);
  showMatrix(m, settings);
  platform::setWindow(10, 22, 71, 22);
  platform::setColours(7, 0);
  platform::gotoXY(1, 1);
  platform::write(keyBar);
  platform::setWindow(11, 14, 69, 20);
  platform::setColours(2, 7);
}

}  // namespace matrix
