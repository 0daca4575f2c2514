// equation/config.h: the root finder's six tolerances, EQUATION.ERR records 1-6, read once at
// start-up, and its search limits, normal and extended.
#pragma once

#include <cstdint>

#include "base/real.h"

namespace equation {

// The module's tolerances, EQUATION.ERR records 1-6 in this order.
struct Tolerances {
  Real epsDiscriminant = 1e-10L;  // |discriminant| at most this counts as 0
  Real epsQuadFactor = 1e-10L;    // largest remainder term of an accepted quadratic factor
  Real epsRoot = 1e-10L;          // largest |Q(r)| of an accepted candidate root
  Real epsInteger = 1e-6L;        // largest distance from an integer of an integral value
  Real epsFine = 1e-16L;          // zero coefficient for powerPattern; Bairstow convergence
  Real epsJacobian = 1e-10L;      // Bairstow Jacobian at most this forces a restart
};

const Tolerances& tolerances();
void startup();  // reads EQUATION.ERR records 1-6

// The four search limits, normal or extended.
struct Limits {
  std::uint8_t intLimit;       // integer candidates 0..intLimit
  std::uint16_t divisorLimit;  // largest proper divisor listed by rationalRoots
  std::uint16_t gaussLimit;    // largest real or imaginary part tried by gaussianRoots
  std::uint8_t restartLimit;   // Bairstow restarts before giving up
};
Limits limits(bool extendedLimits);

}  // namespace equation
