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
// The same reading; false when the text is no number (out is then 0).
bool readNumberText(std::string_view text, Real& out);

// One row of a matrix given as text (the report's standard input): every blank-separated token
// of the line in the keyboard's row syntax, at most 20 of them, into values[0..count-1]. False,
// with a one-line message in `error`, for a token the keyboard would refuse and also for one
// that is no number (which the keyboard reads as 0).
bool parseTextRow(std::string_view line, std::array<Real, kMaxCols>& values, int& count,
                  std::string& error);

void enterByKeyboard(Matrix& m);
void fillAtRandom(Matrix& m);

}  // namespace matrix
