#include "screen/number_text.h"
#include "spectral/internal.h"

namespace spectral::internal {

DisplayLayout displayLayout(Real x, bool rational) {
  const screen::Layout layout = screen::valueLayout(x);
  DisplayLayout r{layout.w, layout.d, rational};
  if (rational) r.w = screen::trimValue(x, layout.w, layout.d);
  return r;
}

std::string displayText(Real shown, const DisplayLayout& layout) {
  if (layout.rational) return screen::numberText(shown, layout.w, layout.d);
  if (layout.w == 0) return screen::scientificText(shown);
  return screen::decimalText(shown, layout.w, layout.d);
}

}  // namespace spectral::internal
