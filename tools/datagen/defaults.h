// datagen/defaults.h: the configuration file ZOR.DTA and the tolerance files MATRICES.ERR,
// LINALG.ERR and EQUATION.ERR, compiled from one readable table of their default records.
// The record counts are checked: a file shorter than what the program reads stops it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "datagen/diagnostics.h"

namespace datagen {

using FileSet = std::map<std::string, std::vector<std::uint8_t>>;

// Lines "NAME kind record record ...", kind "byte" (one byte per record) or "real" (10-byte
// x87 records); '#' starts a comment. Adds one file per line to `files`.
bool compileDefaults(std::string_view fileName, std::string_view source, FileSet& files,
                     Diagnostics& diag);

}  // namespace datagen
