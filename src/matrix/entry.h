// matrix/entry.h: filling a matrix whose shape is already set: typing its rows at the
// keyboard (fractions, powers, decimal commas) or generating small random integers.
#pragma once

#include <string_view>

#include "base/matrix.h"

namespace matrix {

// Strict reading of a number text: optional sign or blank, digits with at most one point,
// optional exponent; anything else reads as 0. A well-formed number too large for Real reads
// as an infinity (with its sign), one too small as 0; never a negative zero.
Real readNumber(std::string_view text);

void enterByKeyboard(Matrix& m);
void fillAtRandom(Matrix& m);

}  // namespace matrix
