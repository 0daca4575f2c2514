// screen/snap.cpp: the integer snap with the tolerance of the configuration, for callers
// outside the inner loops (those hoist the tolerance and use the inline form of number_text.h),
// and the two-sided rule for tolerances above 1/2.
#include <cmath>

#include "screen/config.h"
#include "screen/number_text.h"

namespace screen {

void snapToInteger(Real& x) {
  snapToInteger(x, config().snapTolerance);
}

// With f = |x - trunc x|: f < s gives trunc x, else 1 - f < s the next integer away from 0.
// Adding and removing 2^63 rounds a to an integer in whatever rounding mode is in force; one
// correction step makes it trunc(a). An integral x is its own trunc (-0 included).
Real snappedWide(Real x, Real s) {
  constexpr Real kTwo63 = 9223372036854775808.0L;
  const Real a = std::fabs(x);
  if (!(a < kTwo63)) return x;  // integral already, or NaN, or an infinity
  Real t = (a + kTwo63) - kTwo63;
  if (t > a) t = t - 1;
  const Real f = a - t;  // exact: t holds the integer bits of a
  if (f < s) return f == 0 ? x : x < 0 ? -t : t;
  if (1 - f < s) return x < 0 ? -(t + 1) : t + 1;
  return x;
}

}  // namespace screen
