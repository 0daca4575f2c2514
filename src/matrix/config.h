// matrix/config.h: the matrix module's tolerances, MATRICES.ERR records 1-3, read once at
// start-up, which also resets random generation to the state of a fresh start.
#pragma once

#include "base/real.h"

namespace matrix {

struct Tolerances {
  Real inverseTolerance = 1e-10L;
  Real determinantTolerance = 1e-10L;
  Real zeroRowTolerance = 1e-10L;
};

const Tolerances& tolerances();

// Start-up step: MATRICES.ERR records 1-3 and ZOR.DTA byte 1 (read, kept by the screen module).
void startup();

}  // namespace matrix
