// catalog/catalog.h: mcatalog, the catalog builder. It reads the listing INDICE of the current
// directory, opens every matrix file named there for its rows and cols, and writes the catalog
// MAT that the picker of mcalc lists. It uses only the record and catalog formats of base.
#pragma once

#include <cstdio>

namespace catalog {

// Run-time error codes of the reports (the exit code of a failed run).
constexpr int kFileNotFound = 2;
constexpr int kDiskReadError = 100;
constexpr int kDiskWriteError = 101;

// The whole program: progress on `console`, a failure as one run-time error report on `errors`.
// Returns the exit code: 0 when MAT was written or INDICE is missing, the error code otherwise;
// on any failure an existing MAT stays exactly as it was.
int buildCatalog(std::FILE* console, std::FILE* errors);

}  // namespace catalog
