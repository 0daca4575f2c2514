// matrix/internal.h: what the module's files share with each other and with their tests: the
// row parser of keyboard entry, the state of random generation, the picker of the load dialog
// and the tolerance setter; work space for a copy of a matrix's cells that is not zero-filled,
// and the echelon form on bare cells. A whole Matrix record is 6.7 KB: zero-filling and
// copying all of it cost more than the arithmetic of the small orders.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/matrix.h"
#include "matrix/algorithms.h"
#include "matrix/config.h"

namespace matrix {

// Tests only; startup() reads the tolerances. Also resets random generation.
void setTolerances(const Tolerances& t);

// Converts one typed row into `cols` values; missing tokens give 0, extra tokens are ignored.
// Returns false, with a one-line message in `error`, when a token has a zero denominator, a
// power with a base that is not positive, or a number or result beyond the range of Real
// (a well-formed number too large for Real reads as an infinity and is refused here).
bool parseRow(std::string_view line, int cols, std::array<Real, kMaxCols>& values,
              std::string& error);

// The random range k of the next generation (starts at 5, lives for the run).
int randomRange();
// Back to the state of a fresh start: range 5, no generation yet (matrix::startup).
void resetRandomGenerator();

// The picker: the first 8 characters of the chosen catalog entry, or the empty text on Esc or
// when MAT is missing (error 3). Leaves window (42, 17, 70, 19) set with the cursor at (5, 2).
std::string pickFromCatalog();

}  // namespace matrix

namespace matrix::internal {

using Cells = decltype(Matrix::cells);

inline Real& at(Cells& c, int i, int j) {
  return c[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
}
inline const Real& at(const Cells& c, int i, int j) {
  return c[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
}

// Left uninitialised: only the cells an algorithm has written are read.
struct Work {
  Cells cells;
  Real& cell(int i, int j) { return at(cells, i, j); }
  const Real& cell(int i, int j) const { return at(cells, i, j); }
};

// Rows 1..rows of `from` into `to` (0 <= rows <= 20), all 21 cells of each, in one block copy:
// cell by cell, every 80-bit value would pass through the x87 stack.
void copyRows(const Cells& from, Cells& to, int rows);

// echelonForm on cells 1..rows x 1..cols (at most 20 x 21).
void echelonCells(Cells& c, int rows, int cols, PivotRule rule);

}  // namespace matrix::internal
