// matrix/config.cpp: the matrix module's tolerances, MATRICES.ERR records 1-3, read once at
// start-up; ZOR.DTA byte 1 is read too and left to the screen module, which keeps it.
#include "matrix/config.h"

#include "base/data_files.h"
#include "matrix/internal.h"

namespace matrix {
namespace {
Tolerances state;
}

const Tolerances& tolerances() {
  return state;
}
void setTolerances(const Tolerances& t) {
  state = t;
  resetRandomGenerator();
}

void startup() {
  Tolerances t;
  base::readRealRecords("MATRICES.ERR",
                        {&t.inverseTolerance, &t.determinantTolerance, &t.zeroRowTolerance});
  std::uint8_t decimals = 4;
  base::readByteRecords("ZOR.DTA", {&decimals});
  state = t;
  resetRandomGenerator();
}

}  // namespace matrix
