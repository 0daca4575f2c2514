// matrix/solver.h: m linear equations in n unknowns given as one augmented matrix (coefficients
// in columns 1..n, right-hand side in column n + 1): whether there is no, one or many
// solutions, one particular solution and a basis of the homogeneous solutions. Built on the
// echelon form (rule largest); every later decision is an exact comparison with 0.
#pragma once

#include <array>

#include "base/matrix.h"
#include "base/real.h"

namespace matrix {

struct LinearSolution {
  std::array<Real, kMaxCols> x{};  // particular solution in x[1..n]; x[0] is unused
  Matrix basis;                    // one homogeneous solution per free unknown, one per row
  bool homogeneous = false;        // every right-hand side is exactly 0
  bool inconsistent = false;       // no solution; the other flags are false, x and basis empty
  bool unique = false;             // no free unknown; basis.rows = 0
  bool overdetermined = false;     // more equations than unknowns
};

// Works on a copy of a. Systems outside 1..20 equations and 1..20 unknowns (cols 2..21) are
// refused without being read: they come back as inconsistent, with basis.rows = 0.
LinearSolution solveLinearSystem(const Matrix& a);

}  // namespace matrix
