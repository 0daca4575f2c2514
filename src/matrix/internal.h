// matrix/internal.h: what the algorithms share with the solver inside the matrix module: work
// space for a copy of a matrix's cells that is not zero-filled, and the echelon form on bare
// cells. A whole Matrix record is 6.7 KB: zero-filling and copying all of it cost more than the
// arithmetic of the small orders.
#pragma once

#include "base/matrix.h"
#include "matrix/algorithms.h"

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
