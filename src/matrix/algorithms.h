// matrix/algorithms.h: the dense-matrix algorithms every result rests on: echelon form, rank
// (zero-row count), determinant, inverse, product, integer power, similar matrix P^-1 M P,
// nullity of (M - lambda I)^k, transpose. Zero decisions are exact comparisons on snapped values or
// MATRICES.ERR tolerances; nothing allocates, and rows and cols are clipped to the record's 20 x 21
// whatever they hold.
#pragma once

#include "base/matrix.h"
#include "base/real.h"

namespace matrix {

enum class PivotRule {
  Largest,  // the entry of largest absolute value (row r keeps ties, else the lowest tie)
  First,    // the topmost non-zero entry
};

// Row echelon form in place, any shape; every row is kept, zero rows end up at the bottom.
// Cells are snapped to integers before and during the elimination.
void echelonForm(Matrix& m, PivotRule rule);

// The triangular form that the screens and reports show: echelonForm, run on M scaled by a
// power of two to a largest cell in [1/2, 1) where M's largest cell is below 2^-16, then scaled
// back. The snap's tolerance is absolute: at 1e-12 it took every cell for 0. A power of two
// changes no pivot and no multiplier. Larger matrices keep echelonForm's result: scaled down,
// their small integer cells would come near 0 and be snapped away.
void triangularForm(Matrix& m, PivotRule rule);

// Rows of the echelon form (rule largest) whose cells all lie within zeroRowTolerance of 0.
int zeroRowCount(const Matrix& m);

// The rows (clipped to the record) less zeroRowCount.
int rank(const Matrix& m);

// zeroRowCount(m) == 0.
bool isRegular(const Matrix& m);

// The functions below need a square matrix: rows == cols, order 1 to 20. For any other record
// determinant is 0, inverse and matrixPower set ok = false and leave the matrix unchanged, and
// shiftedNullity is 0.

// Elimination with the topmost non-zero entry as pivot and no snapping. A pivot within
// determinantTolerance of 0 is replaced by the largest entry below it; only when that one is
// also within the tolerance is the determinant 0.
Real determinant(const Matrix& m);

// Gauss-Jordan inversion in place; integer snapping during the elimination keeps integral
// inverses integral (the last row is only scaled, so it may keep a rounding error). ok = false when
// a cell is not finite (a unchanged), or when a diagonal pivot is within inverseTolerance of 0 or
// the result overflows; the contents of a are then partly reduced, so callers that still need the
// matrix pass a copy.
void inverse(Matrix& a, bool& ok);

// The inverse that the screens and reports show: `inverse`, kept wherever it holds (every cell
// of M X - I within 1e-8). Its tolerances are absolute, so at scales far from 1 it fails (cells
// of 1e12: inverse entries of 1e-12 snapped to 0; cells of 1e-12: every pivot below
// inverseTolerance, "singular"); there the same elimination runs on M with its rows and columns
// scaled by powers of two to unit size (M^-1 = C (R M C)^-1 R, exact), and where that does not
// hold either, exact arithmetic decides: M^-1 over Q rounded cell by cell, or no inverse when M
// is singular. Beyond the exact path's reach the better of the two eliminations stays. ok and a
// as for `inverse`.
void checkedInverse(Matrix& a, bool& ok);

// r = a * b, summed in increasing k. Non-conformable factors (a.cols != b.rows, or a shape
// beyond the record) leave r unchanged. r may be the same record as a or b.
void multiply(const Matrix& a, const Matrix& b, Matrix& r);

// a = a^n by |n| successive products, n in -128..127; n = 0 gives the identity, n < 0 the
// power of the inverse. ok = false, a unchanged, when a is not square, n is out of range or
// n < 0 and a has no inverse.
void matrixPower(Matrix& a, int n, bool& ok);

// r = P^-1 M P: p inverted by `inverse`, then (P^-1 M) P by `multiply`. ok = false, r unchanged,
// when m is not square, p is not of m's order or p has no inverse. r may be m or p.
void similarMatrix(const Matrix& m, const Matrix& p, Matrix& r, bool& ok);

// Zero rows (within zeroRowTolerance) of the echelon form of (m - lambda I)^k, k in 0..255:
// dim ker (m - lambda I)^k. 0 for k out of range.
int shiftedNullity(const Matrix& m, Real lambda, int k);

// rows and cols exchanged, cell(i, j) = old cell(j, i). A record with more than 20 columns
// (an augmented system) or more than 20 rows has no transpose in the record and is left
// unchanged.
void transpose(Matrix& m);

}  // namespace matrix
