// screen/number_text.h: every Real shown or printed becomes text here: fixed-point decimal,
// two-digit scientific, and the rational text (integer, 1/k or m/k) with its fallbacks; the
// width rules for one value or a whole matrix; and the integer snap of the algorithms.
#pragma once

#include <cmath>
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

// Widths and decimals count from 0 to 255: larger ones act as 255, negative ones as 0. A text
// is padded on the left with blanks to w characters and never cut when it is longer. NaN and
// infinities are written "NaN", "Inf" and "-Inf" (never as a number).

// x rounded to d decimals (a half away from zero, on its 18 significant digits), '-' in front
// when negative, no point when d = 0. A value whose integer part would not fit in 255
// characters is written as its scientificText.
std::string decimalText(Real x, int w, int d);

// Ten characters: sign or blank, two significant digits and a four-digit exponent, such as
// " 1.2E+0006" or "-4.2E-0004".
std::string scientificText(Real x);

// The rational text: the integer, 1/k, or m/k with the smallest k from 2 to maxDenominator that
// x lies within fractionTolerance of, tried in that order. A fraction longer than w, or a value
// near none of them, gives decimalText(x, w, d) instead. w = 0 gives scientificText(x) and two
// blanks.
std::string numberText(Real x, int w, int d);

// Width and decimals for one value: w = 0 (scientific) beyond kSizeLimit; d = 0 for an
// integral value, else the configured decimals.
Layout valueLayout(Real x);

// One value on its own, as the result screens write it: in the layout valueLayout gives it,
// decimal or, with `rational`, as numberText in the trimmed width; beyond kSizeLimit the
// scientificText in both formats.
std::string valueText(Real x, bool rational);

// w narrowed so that numberText(x, w, d) keeps two leading blanks; w unchanged beyond
// kSizeLimit or for w <= 0.
int trimValue(Real x, int w, int d);

// One width and one decimals count for all cells 1..rows x 1..cols of m: w = 0 when a cell lies
// beyond kSizeLimit (or is not finite), d = 0 when every cell is integral.
Layout columnLayout(const Matrix& m);

// The same narrowing as trimValue over all cells of m, to the fewest leading blanks of any cell
// (at most 100 count); unchanged when a cell lies beyond kSizeLimit or has exactly one blank.
int trimColumns(const Matrix& m, int w, int d);

// A value closer than snapTolerance to an integer becomes that integer: with f = |x - trunc x|,
// f < snapTolerance gives trunc x, else 1 - f < snapTolerance gives the next integer away from
// 0. Reads the configuration on every call; loops hoist the tolerance and use the inline form.
void snapToInteger(Real& x);
inline Real snapped(Real x) {
  snapToInteger(x);
  return x;
}

// The same snap with the tolerance s passed in, inline for the inner loops of the eliminations.
// For s <= 1/2 (s <= 0 snaps nothing) the rule is the same as "the nearest integer r, kept when
// |x - r| < s": for |x| < 2^62, x + 1.5 * 2^63 lies in [2^63, 2^64), where no bits are left
// for a fraction, so adding and removing the constant rounds x to the nearest integer, and
// |x - r| is f or 1 - f, exactly as the rule computes them. Beyond 2^62 every Real is a
// multiple of 1/2, so d is 0 (r = x) or at least 1/2 (x stays); an infinity or NaN gives d =
// NaN and keeps x. -(-r - 0 x) is r with the sign of x where r is 0. No branch depends on the
// sign or the fraction, whose jumps on a different matrix each call were mispredicted about as
// often as taken; the one left, whether x snaps, goes the same way for most cells. This form
// relies on the default rounding to nearest. A wider tolerance (or NaN) takes the two-sided
// rule: a branch on s alone, the same for every cell of a call.
Real snappedWide(Real x, Real s);

inline Real snapped(Real x, Real s) {
  constexpr Real kRound = 13835058055282163712.0L;  // 1.5 * 2^63
  if (!(s <= 0.5L)) return snappedWide(x, s);
  const Real r = (x + kRound) - kRound;
  const Real d = std::fabs(x - r);
  const Real y = -(-r - x * 0);
  return d < s ? y : x;
}

inline void snapToInteger(Real& x, Real s) {
  x = snapped(x, s);
}

}  // namespace screen
