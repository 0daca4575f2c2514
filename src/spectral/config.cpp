// spectral/config.cpp: the spectral module's tolerances, LINALG.ERR records 1-2, read once at
// start-up.
#include "spectral/config.h"

#include "base/data_files.h"

namespace spectral {
namespace {
Tolerances state;
}

const Tolerances& tolerances() {
  return state;
}
void setTolerances(const Tolerances& t) {
  state = t;
}

void spectralStartup() {
  Tolerances t;
  base::readRealRecords("LINALG.ERR", {&t.epsEigenvalue, &t.epsAnnihilate});
  state = t;
}

}  // namespace spectral
