// matrix/algorithms.cpp: the elementary algorithms. They run near the memory bound of 80-bit
// x87 arithmetic (an 80-bit load or store costs more than a multiply-add), so the inner loops
// keep values in registers, snap inline with the tolerance read once per call, and work on
// bare cells rather than on copies of the whole 6.7 KB record. The operations and their order
// are those of the plain formulation, so every result keeps its bits.
#include "matrix/algorithms.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "exact/exact.h"
#include "matrix/config.h"
#include "matrix/internal.h"
#include "screen/config.h"
#include "screen/number_text.h"

namespace matrix {
namespace {

using internal::at;
using internal::Cells;
using internal::Work;

bool isSquare(const Matrix& m) {
  return m.rows == m.cols && m.rows >= 1 && m.rows <= kMaxOrder;
}

// Byte copies, 16 bytes per cell: through the x87 stack each cell would cost two 80-bit loads
// and two 80-bit stores.
void swapRows(Cells& c, int p, int r, int fromCol, int toCol) {
  unsigned char* a = reinterpret_cast<unsigned char*>(&at(c, p, fromCol));
  unsigned char* b = reinterpret_cast<unsigned char*>(&at(c, r, fromCol));
  for (int j = fromCol; j <= toCol; ++j, a += sizeof(Real), b += sizeof(Real)) {
    unsigned char t[sizeof(Real)];
    std::memcpy(t, a, sizeof t);
    std::memcpy(a, b, sizeof t);
    std::memcpy(b, t, sizeof t);
  }
}

// Rows whose cells all lie within zeroRowTolerance of 0; a NaN cell makes a row non-zero.
int countZeroRows(const Cells& c, int rows, int cols) {
  const Real tol = tolerances().zeroRowTolerance;
  int count = 0;
  for (int i = 1; i <= rows; ++i) {
    bool zero = true;
    for (int j = 1; j <= cols && zero; ++j) zero = std::fabs(at(c, i, j)) <= tol;
    if (zero) ++count;
  }
  return count;
}

// Row of the largest |cell(i, k)| for i = k..n, the topmost one among equals.
int largestBelow(const Cells& c, int k, int n) {
  int q = k;
  for (int i = k + 1; i <= n; ++i)
    if (std::fabs(at(c, q, k)) < std::fabs(at(c, i, k))) q = i;
  return q;
}

// Topmost row i = k..n with cell(i, k) != 0, or k when the column is zero from k down. A
// pivot within tol of 0 is taken only when no entry below is larger than tol: a tiny entry on
// top must not hide a sound pivot below it.
int topmostPivot(const Cells& c, int k, int n, Real tol) {
  int p = k;
  for (int i = n; i >= k; --i)
    if (at(c, i, k) != 0) p = i;
  if (std::fabs(at(c, p, k)) <= tol) {
    const int q = largestBelow(c, k, n);
    if (std::fabs(at(c, q, k)) > tol) p = q;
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

// Product rows i and i + 1 (two = true) or row i alone, columns 1..cols, into out. Columns go
// two at a time: a 2 x 2 block of sums takes four loads per step of k for four products, where
// a row of four sums takes five. Each sum still adds its products in increasing k, from 0.
void productRows(const Cells& a, const Cells& b, int i, bool two, int inner, int cols,
                 Real (&out)[2][kMaxCols]) {
  int j = 1;
  if (two) {
    for (; j + 1 <= cols; j += 2) {
      Real s00 = 0, s01 = 0, s10 = 0, s11 = 0;
      for (int k = 1; k <= inner; ++k) {
        const Real a0 = at(a, i, k), a1 = at(a, i + 1, k);
        const Real b0 = at(b, k, j), b1 = at(b, k, j + 1);
        s00 = s00 + a0 * b0;
        s01 = s01 + a0 * b1;
        s10 = s10 + a1 * b0;
        s11 = s11 + a1 * b1;
      }
      out[0][j - 1] = s00;
      out[0][j] = s01;
      out[1][j - 1] = s10;
      out[1][j] = s11;
    }
    if (j <= cols) {
      Real s0 = 0, s1 = 0;
      for (int k = 1; k <= inner; ++k) {
        const Real bk = at(b, k, j);
        s0 = s0 + at(a, i, k) * bk;
        s1 = s1 + at(a, i + 1, k) * bk;
      }
      out[0][j - 1] = s0;
      out[1][j - 1] = s1;
    }
    return;
  }
  for (; j + 1 <= cols; j += 2) {
    Real s0 = 0, s1 = 0;
    for (int k = 1; k <= inner; ++k) {
      const Real aik = at(a, i, k);
      s0 = s0 + aik * at(b, k, j);
      s1 = s1 + aik * at(b, k, j + 1);
    }
    out[0][j - 1] = s0;
    out[0][j] = s1;
  }
  if (j <= cols) {
    Real s0 = 0;
    for (int k = 1; k <= inner; ++k) s0 = s0 + at(a, i, k) * at(b, k, j);
    out[0][j - 1] = s0;
  }
}

// The pivot row of column col for rows r..rows, searched from the bottom up, and the number of
// zero cells there. Largest: the topmost of the largest |cell|; First: the topmost non-zero
// cell.
int pivotRowPlain(const Cells& c, int r, int rows, int col, PivotRule rule, int& zeros) {
  int p = r;
  zeros = 0;
  for (int i = rows; i >= r; --i) {
    const Real x = at(c, i, col);
    if (x == 0) {
      ++zeros;
    } else if (rule == PivotRule::First || std::fabs(at(c, p, col)) < std::fabs(x)) {
      p = i;
    }
  }
  return p;
}

// The same search on the bits of the cells. For the encodings arithmetic produces (zeros,
// subnormals, normals, infinities) |x| < |y| exactly when (exponent, significand) of x is
// below that of y, so the search takes no 80-bit loads and selects instead of branching:
// which cell is larger changes from matrix to matrix and was mispredicted often. A NaN, or an
// encoding the x87 does not produce, sends the column to the comparisons of pivotRowPlain.
int pivotRow(const Cells& c, int r, int rows, int col, PivotRule rule, int& zeros) {
  constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
  const auto bits = [&](int i, std::uint64_t& significand, unsigned& exponent) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&at(c, i, col));
    std::uint16_t top;
    std::memcpy(&significand, b, 8);
    std::memcpy(&top, b + 8, 2);
    exponent = top & 0x7fffu;
  };
  std::uint64_t bestSig;
  unsigned bestExp;
  bits(r, bestSig, bestExp);
  int p = r, zeroCount = 0;
  bool plain = false;
  for (int i = rows; i >= r; --i) {
    std::uint64_t sig;
    unsigned e;
    bits(i, sig, e);
    const bool integerBit = (sig & kIntegerBit) != 0;
    plain |= integerBit != (e != 0) || (e == 0x7fffu && sig != kIntegerBit);
    const bool zero = (sig | e) == 0;
    const bool larger = (e > bestExp) | ((e == bestExp) & (sig > bestSig));
    const bool take = rule == PivotRule::First ? !zero : larger;
    zeroCount += zero;
    p = take ? i : p;
    bestSig = take ? sig : bestSig;
    bestExp = take ? e : bestExp;
  }
  if (plain) return pivotRowPlain(c, r, rows, col, rule, zeros);
  zeros = zeroCount;
  return p;
}

// Which cells the snap may change, decided on their bits by integer operations: those run
// beside the x87, whose additions, absolute value and comparison of the snap cost more than the
// row update itself. may(x) is false only where screen::snapped(x, s) is x bit for bit. The
// snap changes only a value that is not an integer and lies within s of one; an encoding the
// x87 does not produce comes through it unchanged (its arithmetic gives NaN). For 2^-60 < s <
// 1/4 an |x| from 1/2 to 2^63 may change when its fraction f, in units of 2^-64, is non-zero
// and within ceil(s 2^64) of 0 or 2^64; an |x| below 1/2 when its exponent is at most that of
// s (0 too, which the snap keeps). Under another s every value but an integer from 1/2 to 2^63
// is left to the snap.
struct SnapFilter {
  unsigned lowExponent = 0x7fff;  // |x| < 1/2 may snap with its exponent at most this
  std::uint64_t threshold = 0;    // ceil(s 2^64)

  explicit SnapFilter(Real s) {
    if (!(s > 0x1p-60L && s < 0.25L)) return;
    std::uint16_t top;
    std::memcpy(&top, reinterpret_cast<const unsigned char*>(&s) + 8, 2);
    lowExponent = top & 0x7fffu;
    threshold = static_cast<std::uint64_t>(std::ceil(std::ldexp(s, 64)));
  }

  // Integer flags combined into one test, not branches: whether |x| is below 1/2 changes from
  // cell to cell.
  bool may(const Real& x) const {
    std::uint64_t m;
    std::uint16_t top;
    std::memcpy(&m, &x, 8);
    std::memcpy(&top, reinterpret_cast<const unsigned char*>(&x) + 8, 2);
    const std::uint64_t e = top & 0x7fffu;
    const std::uint64_t k = e - 16382;  // bits of m above the binary point, when below 64
    // Outside 1/2..2^63, f = 1 (within the threshold) where |x| may snap, else 0: a mask,
    // not a branch, as whether |x| is below 1/2 changes from cell to cell.
    const std::uint64_t inRange = std::uint64_t{0} - (k < 64);
    const std::uint64_t f = ((m << (k & 63)) & inRange) | ((e <= lowExponent) & ~inRange);
    // n - 1 wraps for an integer (n = 0).
    const std::uint64_t n = f < -f ? f : -f;
    return n - 1 < threshold - 1;
  }

  void settle(Real& x, Real s) const {
    if (may(x)) x = screen::snapped(x, s);
  }
};

// Rows i and i + 1 (two) or row i alone minus f0 and f1 times pivot row r, columns from..to.
// The cells of rows i and i + 1 are snapped as they are loaded (they hold the unsnapped results
// of the previous update, or the matrix as given); the results are stored unsnapped. Two rows
// a pass load each pivot-row cell once for both.
void subtractPivotRow(Cells& c, int r, int i, bool two, Real f0, Real f1, int from, int to, Real s,
                      const SnapFilter filter) {
  const Real* pr = &at(c, r, 1);
  Real* a = &at(c, i, 1);
  if (two) {
    Real* b = &at(c, i + 1, 1);
    for (int j = from - 1; j < to; ++j) {
      Real x0 = a[j], x1 = b[j];
      if (filter.may(a[j])) x0 = screen::snapped(x0, s);
      if (filter.may(b[j])) x1 = screen::snapped(x1, s);
      const Real v = pr[j];
      a[j] = x0 - f0 * v;
      b[j] = x1 - f1 * v;
    }
    return;
  }
  for (int j = from - 1; j < to; ++j) {
    Real x0 = a[j];
    if (filter.may(a[j])) x0 = screen::snapped(x0, s);
    a[j] = x0 - f0 * pr[j];
  }
}

// The row updates below pivot q = cell(r, col), two rows at a time. Column col is snapped in
// rows r..rows and row r in columns col..cols; the rows below are snapped right of column col
// as they are loaded. Their results in column col are snapped at once, those right of it when
// they are loaded next.
void eliminateBelow(Cells& c, int r, int rows, int col, int cols, Real q, Real s,
                    const SnapFilter& filter) {
  for (int i = r + 1; i <= rows; i += 2) {
    const bool two = i + 1 <= rows;
    const Real f0 = at(c, i, col) / q;
    const Real f1 = two ? at(c, i + 1, col) / q : 0;
    at(c, i, col) = screen::snapped(at(c, i, col) - f0 * q, s);
    if (two) at(c, i + 1, col) = screen::snapped(at(c, i + 1, col) - f1 * q, s);
    subtractPivotRow(c, r, i, two, f0, f1, col + 1, cols, s, filter);
  }
}

}  // namespace

void internal::copyRows(const Cells& from, Cells& to, int rows) {
  std::memcpy(to.data(), from.data(), static_cast<std::size_t>(rows) * sizeof from[0]);
}

void internal::echelonCells(Cells& c, int rows, int cols, PivotRule rule) {
  const Real s = screen::config().snapTolerance;
  const SnapFilter filter(s);
  // The plain formulation snaps every cell first and then each result of an update. Here a
  // cell is snapped when it is next used instead, to the same value: the cells of rows
  // r..rows, columns col..cols may still wait for their snap; column col is snapped for the
  // pivot search, and the pivot row before it is used or left behind.
  int r = 1;
  for (int col = 1; r <= rows && col <= cols; ++col) {
    for (int i = r; i <= rows; ++i) filter.settle(at(c, i, col), s);
    int zeros = 0;
    const int p = pivotRow(c, r, rows, col, rule, zeros);
    // Cells left of col are zero in both rows.
    if (p != r) swapRows(c, p, r, col, cols);

    const Real q = at(c, r, col);
    if (zeros <= rows - r)
      for (int j = col + 1; j <= cols; ++j) filter.settle(at(c, r, j), s);
    // q can only be 0 here when NaN cells took part in the pivot search.
    if (zeros < rows - r && q != 0) eliminateBelow(c, r, rows, col, cols, q, s, filter);
    if (zeros <= rows - r) ++r;
  }
}

void echelonForm(Matrix& m, PivotRule rule) {
  internal::echelonCells(m.cells, m.rowCount(), m.colCount(), rule);
}

void triangularForm(Matrix& m, PivotRule rule) {
  const int rows = m.rowCount(), cols = m.colCount();
  // The largest |cell| (NaN cells left out), compared inline: fmax is a call per cell.
  Real largest = 0;
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) {
      const Real x = std::fabs(m.cell(i, j));
      if (x > largest) largest = x;
    }
  if (!(largest > 0 && largest < std::ldexp(1.0L, -16))) {
    echelonForm(m, rule);
    return;
  }
  int e = 0;
  std::frexp(largest, &e);
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) m.cell(i, j) = std::ldexp(m.cell(i, j), -e);
  echelonForm(m, rule);
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) m.cell(i, j) = std::ldexp(m.cell(i, j), e);
}

int zeroRowCount(const Matrix& m) {
  const int rows = m.rowCount(), cols = m.colCount();
  Work e;
  internal::copyRows(m.cells, e.cells, rows);
  internal::echelonCells(e.cells, rows, cols, PivotRule::Largest);
  return countZeroRows(e.cells, rows, cols);
}

int rank(const Matrix& m) {
  return m.rowCount() - zeroRowCount(m);
}

bool isRegular(const Matrix& m) {
  return zeroRowCount(m) == 0;
}

Real determinant(const Matrix& m) {
  if (!isSquare(m)) return 0;
  const int n = m.rows;
  Work w;
  internal::copyRows(m.cells, w.cells, n);
  Cells& a = w.cells;
  const Real tol = tolerances().determinantTolerance;
  int swaps = 0;
  for (int k = 1; k <= n - 1; ++k) {
    const int p = topmostPivot(a, k, n, tol);
    if (std::fabs(at(a, p, k)) <= tol) return 0;
    if (p != k) {
      ++swaps;
      swapRows(a, p, k, k, n);
    }
    for (int i = k + 1; i <= n; ++i) {
      const Real f = at(a, i, k) / at(a, k, k);
      for (int j = k; j <= n; ++j) at(a, i, j) = at(a, i, j) - f * at(a, k, j);
    }
  }
  Real d = 1;
  for (int i = 1; i <= n; ++i) d = d * at(a, i, i);
  return swaps % 2 == 1 ? -d : d;
}

void inverse(Matrix& m, bool& ok) {
  ok = false;
  if (!isSquare(m)) return;
  const int n = m.rows;
  Cells& a = m.cells;
  const Real tol = tolerances().inverseTolerance;
  const Real s = screen::config().snapTolerance;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      if (!std::isfinite(at(a, i, j))) return;
  Work w;
  Cells& inv = w.cells;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) at(inv, i, j) = i == j ? 1 : 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) screen::snapToInteger(at(a, i, j), s);

  for (int k = 1; k <= n - 1; ++k) {
    const int p = topmostPivot(a, k, n, tol);
    if (at(a, p, k) == 0) continue;  // fails at the scaling of row k
    if (p != k) {
      swapRows(a, p, k, 1, n);
      swapRows(inv, p, k, 1, n);
    }
    for (int i = k + 1; i <= n; ++i) {
      const Real f = at(a, i, k) / at(a, k, k);
      for (int j = 1; j <= n; ++j) {
        at(a, i, j) = screen::snapped(at(a, i, j) - f * at(a, k, j), s);
        at(inv, i, j) = screen::snapped(at(inv, i, j) - f * at(inv, k, j), s);
      }
    }
  }

  for (int i = 1; i <= n; ++i) {
    const Real d = at(a, i, i);
    if (!(std::fabs(d) > tol)) return;  // a NaN pivot fails too
    for (int j = 1; j <= n; ++j) {
      at(a, i, j) = at(a, i, j) / d;
      at(inv, i, j) = at(inv, i, j) / d;
    }
  }

  for (int k = 2; k <= n; ++k)
    for (int i = 1; i <= k - 1; ++i) {
      const Real f = screen::snapped(at(a, i, k), s);
      for (int j = 1; j <= n; ++j) {
        at(a, i, j) = at(a, i, j) - f * at(a, k, j);
        at(inv, i, j) = screen::snapped(at(inv, i, j) - f * at(inv, k, j), s);
      }
    }

  // Overflow in the elimination is no inverse either, even where it left I finite.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      if (!std::isfinite(at(inv, i, j)) || !std::isfinite(at(a, i, j))) return;
  // The result is the whole record of the inverse: the cells beyond n x n are 0 (all bits
  // zero). Block copies and fills keep the 80-bit values off the x87 stack.
  const std::size_t order = static_cast<std::size_t>(n), used = order * sizeof(Real);
  for (std::size_t i = 0; i < kMaxOrder; ++i) {
    if (i < order) std::memcpy(a[i].data(), inv[i].data(), used);
    std::memset(a[i].data() + (i < order ? order : 0), 0, sizeof a[i] - (i < order ? used : 0));
  }
  ok = true;
}

void multiply(const Matrix& a, const Matrix& b, Matrix& r) {
  if (a.cols != b.rows || a.rows > kMaxOrder || b.rows > kMaxOrder || b.cols > kMaxCols) return;
  const int rows = a.rows, inner = a.cols, cols = b.cols;
  // r may be a or b. Rows i and i + 1 of the product need rows i and i + 1 of a and all of b:
  // b is copied when r is b, and each pair of product rows is written only after it is done,
  // when rows from i + 2 on are all that is left to read of a.
  Work copyOfB;
  const Cells* bc = &b.cells;
  if (&r == &b) {
    internal::copyRows(b.cells, copyOfB.cells, inner);
    bc = &copyOfB.cells;
  }
  Real out[2][kMaxCols];
  const std::size_t used = static_cast<std::size_t>(cols) * sizeof(Real);
  for (int i = 1; i <= rows; i += 2) {
    const bool two = i + 1 <= rows;
    productRows(a.cells, *bc, i, two, inner, cols, out);
    std::memcpy(&r.cell(i, 1), out[0], used);
    if (two) std::memcpy(&r.cell(i + 1, 1), out[1], used);
  }
  r.rows = static_cast<std::uint8_t>(rows);
  r.cols = static_cast<std::uint8_t>(cols);
}

namespace {

// The largest |(M X - I)_ij|, infinity where it is not finite.
Real inverseResidual(const Matrix& m, const Matrix& x) {
  const int n = m.rows;
  Real worst = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      Real s = i == j ? -1 : 0;
      for (int k = 1; k <= n; ++k) s += m.cell(i, k) * x.cell(k, j);
      const Real r = std::fabs(s);
      if (!(r <= worst)) worst = std::isfinite(r) ? r : INFINITY;
    }
  return worst;
}

constexpr Real kInverseHolds = 1e-8L;

// The inverse of R M C, R and C diagonal powers of two that bring each row of M, then each
// column of R M, to a largest cell in [1/2, 1), turned back into M^-1 = C (R M C)^-1 R.
void scaledInverse(const Matrix& m, Matrix& x, bool& ok) {
  const int n = m.rows;
  std::array<int, kMaxOrder + 1> row{}, col{};
  for (int i = 1; i <= n; ++i) {
    Real largest = 0;
    for (int j = 1; j <= n; ++j) largest = std::fmax(largest, std::fabs(m.cell(i, j)));
    int e = 0;
    if (largest > 0) std::frexp(largest, &e);
    row[i] = -e;
  }
  for (int j = 1; j <= n; ++j) {
    Real largest = 0;
    for (int i = 1; i <= n; ++i)
      largest = std::fmax(largest, std::fabs(std::ldexp(m.cell(i, j), row[i])));
    int e = 0;
    if (largest > 0) std::frexp(largest, &e);
    col[j] = -e;
  }
  x = m;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) x.cell(i, j) = std::ldexp(m.cell(i, j), row[i] + col[j]);
  inverse(x, ok);
  if (!ok) return;
  // (R M C)^-1 = C^-1 M^-1 R^-1: cell (i, j) of M^-1 is 2^(col i + row j) times its cell.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) x.cell(i, j) = std::ldexp(x.cell(i, j), col[i] + row[j]);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) ok = ok && std::isfinite(x.cell(i, j));
}

}  // namespace

void checkedInverse(Matrix& a, bool& ok) {
  const Matrix m = a;
  inverse(a, ok);
  if (!isSquare(m)) return;
  Real residual = ok ? inverseResidual(m, a) : INFINITY;
  if (residual <= kInverseHolds) return;
  bool scaledOk = false;
  Matrix scaled;
  scaledInverse(m, scaled, scaledOk);
  const Real scaledResidual = scaledOk ? inverseResidual(m, scaled) : INFINITY;
  if (scaledResidual <= kInverseHolds) {
    a = scaled;
    ok = true;
    return;
  }
  Matrix exactResult;
  switch (exact::exactInverse(m, exactResult)) {
    case 1:
      a = exactResult;
      ok = true;
      return;
    case 0:
      ok = false;
      return;
    default:
      break;
  }
  // Neither holds and exact arithmetic is out of reach: the better one.
  if (scaledOk && scaledResidual < residual) {
    a = scaled;
    ok = true;
  }
}

void matrixPower(Matrix& a, int n, bool& ok) {
  ok = false;
  if (!isSquare(a) || n < -128 || n > 127) return;
  Matrix factor = a;
  if (n < 0) {
    checkedInverse(factor, ok);
    if (!ok) return;
  }
  repeatedProduct(factor, n < 0 ? -n : n);
  a = factor;
  ok = true;
}

void similarMatrix(const Matrix& m, const Matrix& p, Matrix& r, bool& ok) {
  ok = false;
  if (!isSquare(m) || p.rows != m.rows || p.cols != m.cols) return;
  Matrix q = p;
  checkedInverse(q, ok);
  if (!ok) return;
  multiply(q, m, q);
  multiply(q, p, q);
  r = q;
}

int shiftedNullity(const Matrix& m, Real lambda, int k) {
  if (!isSquare(m) || k < 0 || k > 255) return 0;
  Matrix s = m;
  for (int i = 1; i <= s.rows; ++i) s.cell(i, i) = s.cell(i, i) - lambda;
  // k is unsigned here: the power is taken directly rather than through the signed exponent
  // of matrixPower.
  repeatedProduct(s, k);
  echelonForm(s, PivotRule::Largest);
  return countZeroRows(s.cells, s.rowCount(), s.colCount());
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
