#include <cmath>

#include "screen/config.h"
#include "screen/number_text.h"

namespace screen {

void snapToInteger(Real& x) {
  const Real s = config().snapTolerance;
  const Real t = std::trunc(x);
  const Real f = std::fabs(x - t);
  if (f < s)
    x = t;
  else if (1 - f < s)
    x = x >= 0 ? t + 1 : t - 1;
}

}  // namespace screen
