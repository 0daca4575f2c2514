// datagen/run_dir.h: everything the working directory of the program holds, compiled from
// the sources under data/: pictures, help pages, cell orders, data files and sample matrices.
// All of it is built and checked in memory first; nothing is written when anything fails.
#pragma once

#include <filesystem>

#include "datagen/defaults.h"
#include "datagen/diagnostics.h"

namespace datagen {

// Layout of the data directory: defaults.txt, screens/SCREEN0..5.txt, help/INFO1..13.txt,
// matrices/NAME.txt (other files are ignored).
bool buildRunFiles(const std::filesystem::path& dataDir, FileSet& files, Diagnostics& diag);

bool writeRunFiles(const std::filesystem::path& runDir, const FileSet& files, Diagnostics& diag);

}  // namespace datagen
