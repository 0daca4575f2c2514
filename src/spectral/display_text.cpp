// How the polynomial and eigenvalue views write one number: the width and decimals its size
// asks for, in decimal or rational text, and scientific text beyond the size limit.
#include "screen/number_text.h"
#include "spectral/internal.h"

namespace spectral::internal {

DisplayLayout displayLayout(Real x, bool rational) {
  const screen::Layout layout = screen::valueLayout(x);
  DisplayLayout r{layout.w, layout.d, rational};
  if (rational) r.w = screen::trimValue(x, layout.w, layout.d);
  return r;
}

// A value beyond the size limit has the same scientific text in both formats: the two blanks
// that the rational text of a matrix cell carries as column spacing would stand inside a
// factor, "(x -  1.0E+0030  )", or before the variable of a term.
std::string displayText(Real shown, const DisplayLayout& layout) {
  if (layout.w == 0) return screen::scientificText(shown);
  if (layout.rational) return screen::numberText(shown, layout.w, layout.d);
  return screen::decimalText(shown, layout.w, layout.d);
}

}  // namespace spectral::internal
