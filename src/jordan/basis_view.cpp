// The listing of the basis related to the Jordan form: one "(x1, x2, ...)" per vector, centred
// in the line width, broken onto further lines when it is wider, with one field width for all
// components. On the screen a long listing pauses after every 6 lines.
#include <string>

#include "jordan/jordan.h"
#include "platform/platform.h"
#include "screen/dialogs.h"
#include "screen/number_text.h"

namespace jordan {
namespace {

constexpr int kPageLines = 6;
constexpr int kScientificWidth = 10;          // scientificText
constexpr int kScientificRationalWidth = 12;  // numberText with width 0

// Any count: a printer line may be up to 255 columns wide.
std::string spaces(int n) {
  return std::string(n > 0 ? static_cast<std::size_t>(n) : 0, ' ');
}

}  // namespace

void showJordanBasis(const Matrix& p, const DisplaySettings& settings) {
  const screen::Layout layout = screen::columnLayout(p);
  int w = layout.w;
  const int d = layout.d;
  if (settings.rational) w = screen::trimColumns(p, w, d);
  // Width 0 means scientific text, which has a width of its own.
  const int field = w > 0 ? w : settings.rational ? kScientificRationalWidth : kScientificWidth;

  const int rows = p.rowCount();
  const int cols = p.cols > kMaxOrder ? kMaxOrder : p.cols;
  const int lineWidth = settings.lineWidth;
  const bool toScreen = settings.toScreen;
  const int lineLen = cols * (field + 1);
  const int indent = lineLen >= lineWidth ? 1 : (lineWidth - lineLen) / 2;
  const bool paged = toScreen && settings.mode == 1 && rows >= kPageLines;

  int lines = 0;
  std::string line;
  // Ends the current line; on the screen it counts towards the page.
  const auto endLine = [&](bool counted) {
    platform::emit(toScreen, line);
    platform::emitLineEnd(toScreen);
    line.clear();
    if (!counted || !toScreen) return;
    ++lines;
    if (paged && lines % kPageLines == 0) screen::nextPage(" Basis related to Jordan form ");
  };

  for (int r = 1; r <= rows; ++r) {
    line = spaces(indent) + "(";
    int col = indent + 1;
    for (int j = 1; j <= cols; ++j) {
      if (col + field + 1 > lineWidth) {
        col = indent + 1;
        endLine(true);
        line = spaces(col);
      }
      const Real x = p.cell(r, j);
      if (settings.rational)
        line += screen::numberText(x, w, d);
      else if (w > 0)
        line += screen::decimalText(x, w, d);
      else
        line += screen::scientificText(x);
      col += field + 1;
      if (j < cols) line += ",";
    }
    line += ")";
    endLine(r < rows);
  }
}

}  // namespace jordan
