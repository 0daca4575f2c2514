// The eigenvalue module's tolerances, read at start-up from LINALG.ERR:
// roots closer than epsEigenvalue are one eigenvalue; a product with every element within
// epsAnnihilate counts as the zero matrix in the minimal-polynomial test.
#pragma once

#include "base/real.h"

namespace spectral {

struct Tolerances {
  Real epsEigenvalue = 1e-8L;
  Real epsAnnihilate = 1e-4L;
};

const Tolerances& tolerances();
void startup();  // LINALG.ERR records 1-2

}
