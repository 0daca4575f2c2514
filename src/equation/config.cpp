// equation/config.cpp: the root finder's six tolerances (EQUATION.ERR), read once at start-up,
// and its iteration limits, normal and extended.
#include "equation/config.h"

#include "base/data_files.h"
#include "equation/internal.h"

namespace equation {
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
  base::readRealRecords("EQUATION.ERR", {&t.epsDiscriminant, &t.epsQuadFactor, &t.epsRoot,
                                         &t.epsInteger, &t.epsFine, &t.epsJacobian});
  state = t;
}

Limits limits(bool extendedLimits) {
  if (extendedLimits) return Limits{100, 10000, 200, 80};
  return Limits{50, 1000, 50, 10};
}

}  // namespace equation
