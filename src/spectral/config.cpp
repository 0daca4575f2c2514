// The eigenvalue module's two tolerances, LINALG.ERR records 1-2, read once at start-up: how
// close two roots are to count as one eigenvalue, and the minimal-polynomial test.
#include "spectral/config.h"

#include "base/data_files.h"
#include "spectral/internal.h"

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

void startup() {
  Tolerances t;
  base::readRealRecords("LINALG.ERR", {&t.epsEigenvalue, &t.epsAnnihilate});
  state = t;
}

}
