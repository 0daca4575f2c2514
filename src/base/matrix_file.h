// base/matrix_file.h: the one reader and writer of matrix files (NAME.MAT, one 4202-byte Matrix
// record) and the rule that turns a typed matrix name into the file name. Failures are status
// values: nothing here shows a message or ends the program, so each program reports in its way.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "base/matrix.h"

namespace base {

enum class MatrixFileStatus {
  ok,
  notFound,  // does not open: missing, unreadable, or not a regular file (FIFO, device, dir)
  tooShort,  // opens, but less than one whole record can be read from it
};

// Reads the first record of an open stream (a longer file is read as its first record only).
// m is written only when the whole record was read.
MatrixFileStatus readMatrixRecord(std::FILE* f, Matrix& m);
MatrixFileStatus readMatrixFile(const std::string& path, Matrix& m);

// Writes all 4202 bytes of m through a temporary file renamed over `path`. False when it cannot
// be written; `path` then stays exactly as it was. An existing file that this user may not write
// (no write bit, or another user's) is not replaced, nor is anything there that is not a
// regular file.
bool writeMatrixFile(const std::string& path, const Matrix& m);

// A record the calculator can work with: square, of order 2 to 20, and allCellsFinite.
bool isWorkingMatrix(const Matrix& m);

// The file name of a matrix name: cut at the first '.', at most 8 characters, blanks at the end
// dropped, ".MAT" appended. The empty text when what is left cannot name a file of the current
// directory: nothing left, or a character that is no file-name character, or one of Esc, '*'
// and '?' (the prompt's back-out answer and the picker's wildcards).
std::string matrixFileName(std::string_view name);

}  // namespace base
