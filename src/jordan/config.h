// jordan/config.h: the Jordan module's tolerance, LINALG.ERR record 3: a component of A^k v
// within epsChain counts as zero while the basis related to the Jordan form is built.
#pragma once

#include "base/real.h"

namespace jordan {

struct Tolerances {
  Real epsChain = 1e-6L;
};

const Tolerances& tolerances();
void startup();  // LINALG.ERR records 1-3, keeps record 3

}  // namespace jordan
