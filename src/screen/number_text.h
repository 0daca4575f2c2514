// screen/number_text.h: every Real shown or printed becomes text here: fixed-point decimal,
// two-digit scientific, and the rational text (integer, 1/k or m/k) with its fallbacks; the
// width rules for one value or a whole matrix; and the integer snap of the algorithms.
#pragma once

#include <string>

#include "base/matrix.h"
#include "base/real.h"

namespace screen {

// Largest magnitude written in decimal or rational text.
constexpr Real kSizeLimit = 2147483647.0L;

struct Layout {
  int w = 0;  // field width; 0 means scientific text
  int d = 0;  // decimals
};

std::string decimalText(Real x, int w, int d);
std::string scientificText(Real x);
std::string numberText(Real x, int w, int d);
Layout valueLayout(Real x);
int trimValue(Real x, int w, int d);
Layout columnLayout(const Matrix& m);
int trimColumns(const Matrix& m, int w, int d);

// A value closer than snapTolerance to an integer becomes that integer.
void snapToInteger(Real& x);
inline Real snapped(Real x) {
  snapToInteger(x);
  return x;
}

}  // namespace screen
