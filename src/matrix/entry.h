// matrix/entry.h: filling a matrix whose shape is already set: typing its rows at the
// keyboard (fractions, powers, decimal commas) or generating small random integers.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/matrix.h"

namespace matrix {

// Strict reading of a number text: optional sign or blank, digits with at most one point,
// optional exponent; anything else reads as 0. A well-formed number too large for Real reads
// as an infinity (with its sign), one too small as 0; never a negative zero.
Real readNumber(std::string_view text);

// Converts one typed row into `cols` values; missing tokens give 0, extra tokens are ignored.
// Returns false, with a one-line message in `error`, when a token has a zero denominator, a
// power with a base that is not positive, or a number or result beyond the range of Real
// (a well-formed number too large for Real reads as an infinity and is refused here).
bool parseRow(std::string_view line, int cols, std::array<Real, kMaxCols>& values,
              std::string& error);

void enterByKeyboard(Matrix& m);
void fillAtRandom(Matrix& m);

// The random range k of the next generation (starts at 5, lives for the run).
int randomRange();
// Back to the state of a fresh start: range 5, no generation yet (matrix::startup).
void resetRandomGenerator();

}  // namespace matrix
