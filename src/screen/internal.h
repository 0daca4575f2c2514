// screen/internal.h: what the screen module's files share with its tests and with the tests of
// the modules above it: the setter of the configuration, which startup() fills from the files.
#pragma once

#include "screen/config.h"

namespace screen {

// Replaces the configuration and switches colour on the console according to colourFlag.
void setConfig(const Config& c);

}  // namespace screen
