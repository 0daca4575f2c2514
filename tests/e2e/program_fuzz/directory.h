// tests/e2e/program_fuzz/directory.h: the working directory of a run. A copy of the built run
// directory (pictures, help pages, cell orders, data files, samples, INDICE, MAT) plus generated
// matrix files of every shape the loader accepts, files it must refuse and special files (FIFO,
// directory, links, read-only), under a plan of odd data files; after the run, what became of
// each file.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/program_fuzz/program_fuzz.h"

namespace program_fuzz {

struct DirectoryPlan {
  bool monochrome = false;      // ZOR.DTA colour flag 0
  bool oddConfig = false;       // ZOR.DTA with other decimals, width and denominator
  bool noTolerances = false;    // the three .ERR files removed: built-in defaults
  int catalog = 0;              // 0 listing every file, 1 missing, 2 garbage, 3 130 lines
  bool specialReports = false;  // POLYNOM.CAR a FIFO, EIGENVAL.UES a directory
  long fileSizeLimit = 0;       // bytes a write may reach during the run (a full disk); 0 none
};
DirectoryPlan choosePlan(Choices& choices);

// Matrix files of the directory that the user may type as names: name and order (0 for the
// files the loader must refuse).
struct MatrixName {
  std::string name;
  int order;
};

// Makes the working directory (copy of the run directory plus the plan's files) and returns
// the names the user may type. The directory must exist and be empty.
std::vector<MatrixName> prepareDirectory(const std::filesystem::path& runDir,
                                         const std::filesystem::path& workDir,
                                         const DirectoryPlan& plan, Choices& choices);

// Every entry of a directory: type, bytes (of a file; the target of a link) and mode.
struct Snapshot {
  struct Entry {
    char type;  // 'f' regular, 'p' FIFO, 'd' directory, 'l' symbolic link, '?' other
    std::string content;
    unsigned mode = 0;
  };
  std::map<std::string, Entry> entries;
};
Snapshot takeSnapshot(const std::filesystem::path& dir);

// What became of the directory: nothing lost, nothing half-written, no temporary file left.
// Adds a line to `problems` for each fault and the name of each new file to `newFiles`.
void checkDirectory(const Snapshot& before, const Snapshot& after,
                    std::vector<std::string>& problems, std::vector<std::string>& newFiles);

}  // namespace program_fuzz
