// screen/snap.cpp: the integer snap with the tolerance of the configuration, for callers
// outside the inner loops (those hoist the tolerance and use the inline form of number_text.h).
#include "screen/config.h"
#include "screen/number_text.h"

namespace screen {

void snapToInteger(Real& x) {
  snapToInteger(x, config().snapTolerance);
}

}  // namespace screen
