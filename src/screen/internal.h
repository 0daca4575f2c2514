// screen/internal.h: what the screen module's files share with its tests and with the tests of
// the modules above it: the setter of the configuration, which startup() fills from the files,
// and the two ways number texts get their digits.
#pragma once

#include "base/real.h"
#include "screen/config.h"

namespace screen {

// Replaces the configuration and switches colour on the console according to colourFlag.
void setConfig(const Config& c);

namespace internal {

// The 18 significant digits of a finite a > 0 and the power of ten of the first, rounded to
// nearest with ties to even: by integer arithmetic (false where it does not apply, beyond 2^64
// and below about 2^-60) and by printf. Number texts take the first where it applies.
bool exactDigits(Real a, char (&digits)[18], int& exp10);
bool printedDigits(Real a, char (&digits)[18], int& exp10);

}  // namespace internal

}  // namespace screen
