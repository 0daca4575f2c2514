// shell/integer_text.h: the integer syntax of typed orders, command-line orders and the power
// n: leading blanks, an optional sign, then decimal digits or "$" and hexadecimal digits.
// The range checks are the callers'; this only tells an integer from anything else.
#pragma once

#include <string_view>

namespace shell {

// True when the whole text is an integer. A value too large for any range the callers accept
// comes back saturated at +-2^40 (still an integer, so the callers report it as out of range).
bool parseIntegerText(std::string_view text, long& value);

}  // namespace shell
