#include "matrix/algorithms.h"

#include <cmath>
#include <utility>

#include "matrix/config.h"
#include "screen/number_text.h"

namespace matrix {
namespace {

bool isSquare(const Matrix& m) {
  return m.rows == m.cols && m.rows >= 1 && m.rows <= kMaxOrder;
}

void swapRows(Matrix& m, int p, int r, int fromCol, int toCol) {
  for (int j = fromCol; j <= toCol; ++j) std::swap(m.cell(p, j), m.cell(r, j));
}

// Rows whose cells all lie within zeroRowTolerance of 0; a NaN cell makes a row non-zero.
int countZeroRows(const Matrix& m) {
  const Real tol = tolerances().zeroRowTolerance;
  const int rows = m.rowCount(), cols = m.colCount();
  int count = 0;
  for (int i = 1; i <= rows; ++i) {
    bool zero = true;
    for (int j = 1; j <= cols && zero; ++j) zero = std::fabs(m.cell(i, j)) <= tol;
    if (zero) ++count;
  }
  return count;
}

// Row of the largest |cell(i, k)| for i = k..n, the topmost one among equals.
int largestBelow(const Matrix& m, int k, int n) {
  int q = k;
  for (int i = k + 1; i <= n; ++i)
    if (std::fabs(m.cell(q, k)) < std::fabs(m.cell(i, k))) q = i;
  return q;
}

// Topmost row i = k..n with cell(i, k) != 0, or k when the column is zero from k down. A
// pivot within tol of 0 is taken only when no entry below is larger than tol: a tiny entry on
// top must not hide a sound pivot below it.
int topmostPivot(const Matrix& m, int k, int n, Real tol) {
  int p = k;
  for (int i = n; i >= k; --i)
    if (m.cell(i, k) != 0) p = i;
  if (std::fabs(m.cell(p, k)) <= tol) {
    const int q = largestBelow(m, k, n);
    if (std::fabs(m.cell(q, k)) > tol) p = q;
  }
  return p;
}

// a = a^count, count >= 0, by count successive products starting from the identity.
void repeatedProduct(Matrix& a, int count) {
  const Matrix factor = a;
  Matrix p = base::identity(a.rows);
  for (int i = 0; i < count; ++i) multiply(p, factor, p);
  a = p;
}

}  // namespace

void echelonForm(Matrix& m, PivotRule rule) {
  const int rows = m.rowCount(), cols = m.colCount();
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) screen::snapToInteger(m.cell(i, j));

  int r = 1;
  for (int col = 1; r <= rows && col <= cols; ++col) {
    int p = r, zeros = 0;
    for (int i = rows; i >= r; --i) {
      const Real x = m.cell(i, col);
      if (x == 0) {
        ++zeros;
      } else if (rule == PivotRule::First || std::fabs(m.cell(p, col)) < std::fabs(x)) {
        p = i;
      }
    }
    // Cells left of col are zero in both rows.
    if (p != r) swapRows(m, p, r, col, cols);

    const Real q = m.cell(r, col);
    // q can only be 0 here when NaN cells took part in the pivot search.
    if (zeros < rows - r && q != 0) {
      for (int i = r + 1; i <= rows; ++i) {
        const Real f = m.cell(i, col) / q;
        for (int j = col; j <= cols; ++j) {
          m.cell(i, j) = m.cell(i, j) - f * m.cell(r, j);
          screen::snapToInteger(m.cell(i, j));
        }
      }
    }
    if (zeros <= rows - r) ++r;
  }
}

int zeroRowCount(const Matrix& m) {
  Matrix e = m;
  echelonForm(e, PivotRule::Largest);
  return countZeroRows(e);
}

bool isRegular(const Matrix& m) {
  return zeroRowCount(m) == 0;
}

Real determinant(const Matrix& m) {
  if (!isSquare(m)) return 0;
  Matrix a = m;
  const int n = a.rows;
  const Real tol = tolerances().determinantTolerance;
  int swaps = 0;
  for (int k = 1; k <= n - 1; ++k) {
    const int p = topmostPivot(a, k, n, tol);
    if (std::fabs(a.cell(p, k)) <= tol) return 0;
    if (p != k) {
      ++swaps;
      swapRows(a, p, k, k, n);
    }
    for (int i = k + 1; i <= n; ++i) {
      const Real f = a.cell(i, k) / a.cell(k, k);
      for (int j = k; j <= n; ++j) a.cell(i, j) = a.cell(i, j) - f * a.cell(k, j);
    }
  }
  Real d = 1;
  for (int i = 1; i <= n; ++i) d = d * a.cell(i, i);
  return swaps % 2 == 1 ? -d : d;
}

void inverse(Matrix& a, bool& ok) {
  ok = false;
  if (!isSquare(a)) return;
  const int n = a.rows;
  const Real tol = tolerances().inverseTolerance;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      if (!std::isfinite(a.cell(i, j))) return;
  Matrix inv = base::identity(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) screen::snapToInteger(a.cell(i, j));

  for (int k = 1; k <= n - 1; ++k) {
    const int p = topmostPivot(a, k, n, tol);
    if (a.cell(p, k) == 0) continue;  // fails at the scaling of row k
    if (p != k) {
      swapRows(a, p, k, 1, n);
      swapRows(inv, p, k, 1, n);
    }
    for (int i = k + 1; i <= n; ++i) {
      const Real f = a.cell(i, k) / a.cell(k, k);
      for (int j = 1; j <= n; ++j) {
        a.cell(i, j) = a.cell(i, j) - f * a.cell(k, j);
        inv.cell(i, j) = inv.cell(i, j) - f * inv.cell(k, j);
        screen::snapToInteger(a.cell(i, j));
        screen::snapToInteger(inv.cell(i, j));
      }
    }
  }

  for (int i = 1; i <= n; ++i) {
    const Real d = a.cell(i, i);
    if (!(std::fabs(d) > tol)) return;  // a NaN pivot fails too
    for (int j = 1; j <= n; ++j) {
      a.cell(i, j) = a.cell(i, j) / d;
      inv.cell(i, j) = inv.cell(i, j) / d;
    }
  }

  for (int k = 2; k <= n; ++k)
    for (int i = 1; i <= k - 1; ++i) {
      const Real f = screen::snapped(a.cell(i, k));
      for (int j = 1; j <= n; ++j) {
        a.cell(i, j) = a.cell(i, j) - f * a.cell(k, j);
        inv.cell(i, j) = inv.cell(i, j) - f * inv.cell(k, j);
        screen::snapToInteger(inv.cell(i, j));
      }
    }

  // Overflow in the elimination is no inverse either, even where it left I finite.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      if (!std::isfinite(inv.cell(i, j)) || !std::isfinite(a.cell(i, j))) return;
  a = inv;
  ok = true;
}

void multiply(const Matrix& a, const Matrix& b, Matrix& r) {
  if (a.cols != b.rows || a.rows > kMaxOrder || b.rows > kMaxOrder || b.cols > kMaxCols) return;
  const int rows = a.rows, inner = a.cols, cols = b.cols;
  // Every cell of a and b is read before r is written, so r may alias either of them.
  // Four sums at a time stay in registers while k runs, which saves most loads and stores of
  // the 80-bit cells; every sum still adds its products in increasing k, from 0.
  Matrix t;
  for (int i = 1; i <= rows; ++i) {
    int j = 1;
    for (; j + 3 <= cols; j += 4) {
      Real s0 = 0, s1 = 0, s2 = 0, s3 = 0;
      for (int k = 1; k <= inner; ++k) {
        const Real aik = a.cell(i, k);
        const auto& bk = b.cells[static_cast<std::size_t>(k - 1)];
        s0 = s0 + aik * bk[static_cast<std::size_t>(j - 1)];
        s1 = s1 + aik * bk[static_cast<std::size_t>(j)];
        s2 = s2 + aik * bk[static_cast<std::size_t>(j + 1)];
        s3 = s3 + aik * bk[static_cast<std::size_t>(j + 2)];
      }
      t.cell(i, j) = s0;
      t.cell(i, j + 1) = s1;
      t.cell(i, j + 2) = s2;
      t.cell(i, j + 3) = s3;
    }
    for (; j <= cols; ++j) {
      Real s0 = 0;
      for (int k = 1; k <= inner; ++k) s0 = s0 + a.cell(i, k) * b.cell(k, j);
      t.cell(i, j) = s0;
    }
  }
  r.rows = static_cast<std::uint8_t>(rows);
  r.cols = static_cast<std::uint8_t>(cols);
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) r.cell(i, j) = t.cell(i, j);
}

void matrixPower(Matrix& a, int n, bool& ok) {
  ok = false;
  if (!isSquare(a) || n < -128 || n > 127) return;
  Matrix factor = a;
  if (n < 0) {
    inverse(factor, ok);
    if (!ok) return;
  }
  repeatedProduct(factor, n < 0 ? -n : n);
  a = factor;
  ok = true;
}

int shiftedNullity(const Matrix& m, Real lambda, int k) {
  if (!isSquare(m) || k < 0 || k > 255) return 0;
  Matrix s = m;
  for (int i = 1; i <= s.rows; ++i) s.cell(i, i) = s.cell(i, i) - lambda;
  // k is unsigned here: the power is taken directly rather than through the signed exponent
  // of matrixPower.
  repeatedProduct(s, k);
  echelonForm(s, PivotRule::Largest);
  return countZeroRows(s);
}

void transpose(Matrix& m) {
  if (m.rows > kMaxOrder || m.cols > kMaxOrder) return;
  Matrix t;
  t.rows = m.cols;
  t.cols = m.rows;
  for (int i = 1; i <= t.rows; ++i)
    for (int j = 1; j <= t.cols; ++j) t.cell(i, j) = m.cell(j, i);
  m = t;
}

}  // namespace matrix
