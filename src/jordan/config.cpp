// jordan/config.cpp: the Jordan module's chain tolerance, LINALG.ERR record 3, read once at
// start-up.
#include "jordan/config.h"

#include "base/data_files.h"
#include "jordan/internal.h"

namespace jordan {
namespace {
Tolerances state;
}

const Tolerances& tolerances() {
  return state;
}
void setTolerances(const Tolerances& t) {
  state = t;
}

void startup() {
  Tolerances t;
  base::readRealRecords("LINALG.ERR", {nullptr, nullptr, &t.epsChain});
  state = t;
}

}  // namespace jordan
