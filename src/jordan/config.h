// jordan/config.h: the Jordan module's tolerance, LINALG.ERR record 3: a component of A^k v
// within epsChain counts as zero while the basis related to the Jordan form is built.
#pragma once

#include "base/real.h"

namespace jordan {

Real epsChain();
void setEpsChain(Real value);  // start-up and tests only
void startup();                // LINALG.ERR records 1-3, keeps record 3

}  // namespace jordan
