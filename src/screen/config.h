// screen/config.h: the screen module's tolerances and configuration bytes, read once at
// start-up from MATRICES.ERR (records 4 and 5) and ZOR.DTA (bytes 1, 2 and 4).
#pragma once

#include <cstdint>

#include "base/real.h"

namespace screen {

struct Config {
  Real fractionTolerance = 1e-10L;
  Real snapTolerance = 1e-8L;
  std::uint8_t decimals = 4;
  bool colourFlag = true;
  std::uint8_t maxDenominator = 200;
};

const Config& config();

// Start-up step: defaults, then the files of the current directory; enables colour on the
// console according to colourFlag.
void startup();

}  // namespace screen
