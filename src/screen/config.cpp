// screen/config.cpp: the screen module's tolerances (MATRICES.ERR records 4-5) and
// configuration bytes (ZOR.DTA bytes 1, 2, 4), read once at start-up; the colour flag also
// switches colour on the console.
#include "screen/config.h"

#include "base/data_files.h"
#include "platform/platform.h"
#include "screen/internal.h"

namespace screen {
namespace {
Config state;
}

const Config& config() {
  return state;
}

void setConfig(const Config& c) {
  state = c;
  platform::setColourEnabled(state.colourFlag);
}

void startup() {
  Config c;
  base::readRealRecords("MATRICES.ERR",
                        {nullptr, nullptr, nullptr, &c.fractionTolerance, &c.snapTolerance});
  base::Configuration z;
  if (base::readByteRecords("ZOR.DTA", {&z.decimals, &z.colourFlag, nullptr, &z.maxDenominator}))
    base::checkColourFlag(z.colourFlag);
  c.decimals = z.decimals;
  c.colourFlag = z.colourFlag == 1;
  c.maxDenominator = z.maxDenominator;
  setConfig(c);
}

}  // namespace screen
