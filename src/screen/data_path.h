// screen/data_path.h: where the program's own pictures, cell orders and help pages are found.
// The current directory comes first, as it always did; then the data directory of the
// installation, so that an installed mcalc runs in any directory of matrix files. Every other
// file (matrices, MAT, INDICE, reports, ZOR.DTA, the tolerance files) stays in the current
// directory and is never looked up here.
#pragma once

#include <cstdio>
#include <string>

namespace screen {

// The installed data directory: the data directory's place relative to the program's own
// binary (so an installation moved to another prefix still finds its data), or the directory
// fixed at build time when the binary's location cannot be read. Fixed for the whole run.
const std::string& dataDirectory();

// Opens the data file `name` for binary reading: `name` in the current directory when it is a
// regular file there, else `dataDir`/`name` when that one is. nullptr when neither is (missing,
// unreadable, FIFO, device, directory); `opened` then is `name`, otherwise the path that opened.
// `*error`, when given, is 0 or why it did not open (base::openRegularFile): why the current
// directory's file did not, when one is there, else why the data directory's did not.
std::FILE* openDataFile(const std::string& name, const std::string& dataDir, std::string& opened,
                        int* error = nullptr);
// In dataDirectory().
std::FILE* openDataFile(const std::string& name, std::string& opened, int* error = nullptr);

}  // namespace screen
