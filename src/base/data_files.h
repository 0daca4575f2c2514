// base/data_files.h: the start-up reading step of every module for the tolerance files
// (10-byte Real records) and ZOR.DTA (byte records). A file that does not open leaves the
// defaults in force; one that opens but holds fewer records than read stops the program.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "base/real.h"

namespace base {

// Reads records 1, 2, ... of the file into the destinations in order; a null destination is a
// record read only to reach the later ones. Returns false when the file does not open.
bool readRealRecords(const char* fileName, std::initializer_list<Real*> dest);
bool readByteRecords(const char* fileName, std::initializer_list<std::uint8_t*> dest);

// colourFlag must be 0 or 1; anything else stops start-up with a range-error report.
void checkColourFlag(std::uint8_t value);

// The configuration bytes of ZOR.DTA with their defaults, for the modules that read them.
struct Configuration {
  std::uint8_t decimals = 4;
  std::uint8_t colourFlag = 1;
  std::uint8_t printerWidth = 80;
  std::uint8_t maxDenominator = 200;
};

}  // namespace base
