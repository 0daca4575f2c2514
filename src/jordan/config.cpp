// jordan/config.cpp: the Jordan module's chain tolerance, LINALG.ERR record 3, read once at
// start-up.
#include "jordan/config.h"

#include "base/data_files.h"

namespace jordan {
namespace {
Real chainTolerance = 1e-6L;
}

Real epsChain() {
  return chainTolerance;
}
void setEpsChain(Real value) {
  chainTolerance = value;
}

void startup() {
  Real value = 1e-6L;
  base::readRealRecords("LINALG.ERR", {nullptr, nullptr, &value});
  chainTolerance = value;
}

}  // namespace jordan
