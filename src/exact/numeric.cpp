// Numeric eigenvectors and Jordan chains of an irrational real root, of the dimensions exact
// arithmetic found. The ranks are given, so no tolerance decides a dimension: elimination with
// complete pivoting stops after the known rank, and what is left is taken as zero. Tolerances
// only choose among valid bases (which unknowns are free, which tops start the chains), and the
// vectors are put in the linear-system solver's form (free unknowns 1) where that form is
// well-conditioned. Eigenvectors get one step of refinement with residuals in double length.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "exact/internal.h"

namespace exact::internal {
namespace {

constexpr int kWide = 2 * kMaxOrder;  // [A | -B] has up to 40 columns
using Row = std::array<Real, kWide>;

// Exchanges two rows by their bytes (the same values; a row of long doubles swapped through the
// floating-point unit costs four 80-bit loads and stores a cell), nothing for a row with itself.
inline void swapRows(Row& a, Row& b) {
  if (&a == &b) return;
  unsigned char t[sizeof(Row)];
  std::memcpy(t, &a, sizeof(Row));
  std::memcpy(&a, &b, sizeof(Row));
  std::memcpy(&b, t, sizeof(Row));
}

// Up to 20 vectors of up to 40 components.
struct Basis {
  std::array<Row, kMaxOrder> v{};
  int count = 0;
  int len = 0;
};

struct Work {
  std::array<Row, kMaxOrder> c{};
  int rows = 0, cols = 0;
};

// A component below this, relative to its vector, is taken as zero when choosing the solver's
// free unknowns; a component that is zero in exact arithmetic comes out near the rounding
// level times the condition. Erring high only picks another valid basis.
constexpr Real kNegligible = 0x1p-30L;
// A top (or a pivot of the independence check) is accepted at this distance, relative to its
// norm, from the span it must leave.
constexpr Real kChoice = 0x1p-20L;
constexpr Real kIndependence = 0x1p-40L;

// a + b = s + e and a * b = p + e exactly (Dekker's split of the 64-bit significand).
struct Pair {
  Real hi, lo;
};
Pair twoSum(Real a, Real b) {
  const Real s = a + b;
  const Real bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
Pair split(Real a) {
  constexpr Real kSplitter = 0x1p32L + 1;
  const Real c = kSplitter * a;
  const Real hi = c - (c - a);
  return {hi, a - hi};
}
Pair twoProd(Real a, Real b) {
  const Real p = a * b;
  const Pair as = split(a), bs = split(b);
  return {p, ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo};
}

// Component i of (M - lambda I) x, summed in double length.
Real residual(const Matrix& m, Real lambda, const Row& x, int i, int n) {
  Real s = 0, err = 0;
  const auto add = [&](Real a, Real b) {
    const Pair p = twoProd(a, b);
    const Pair t = twoSum(s, p.hi);
    s = t.hi;
    err += t.lo + p.lo;
  };
  for (int j = 0; j < n; ++j) add(m.cells[i][j], x[j]);
  add(-lambda, x[i]);
  return s + err;
}

// The larger of a (not a number) and |x|, as std::fmax gives it, without its library call (a
// number never compares above a NaN x, so a NaN cell leaves a as fmax does).
inline Real largerOf(Real a, Real x) {
  const Real v = std::fabs(x);
  return v > a ? v : a;
}

Real maxNorm(const Row& x, int len) {
  Real r = 0;
  for (int j = 0; j < len; ++j) r = largerOf(r, x[j]);
  return r;
}

Real dot(const Row& a, const Row& b, int len) {
  Real s = 0;
  for (int j = 0; j < len; ++j) s += a[j] * b[j];
  return s;
}

// x minus its projection on the orthonormal vectors (twice, for orthogonality).
void project(const Basis& q, Row& x, int len) {
  for (int pass = 0; pass < 2; ++pass)
    for (int k = 0; k < q.count; ++k) {
      const Real c = dot(q.v[k], x, len);
      for (int j = 0; j < len; ++j) x[j] -= c * q.v[k][j];
    }
}

// Adds x / |x| to the orthonormal vectors; false when x is (numerically) in their span.
bool addOrthonormal(Basis& q, Row x, int len) {
  const Real before = std::sqrt(dot(x, x, len));
  if (!(before > 0) || q.count >= kMaxOrder) return false;
  project(q, x, len);
  const Real after = std::sqrt(dot(x, x, len));
  if (!(after > kIndependence * before)) return false;
  for (int j = 0; j < len; ++j) x[j] /= after;
  q.v[q.count++] = x;
  return true;
}

// Adds `need` of the vectors of raw (their first q.len components) to q, each time the one
// farthest, relative to its norm, from the span so far.
bool extendOrthonormal(Basis& q, const Basis& raw, int need) {
  const int len = q.len;
  std::array<bool, kMaxOrder> used{};
  for (int it = 0; it < need; ++it) {
    int best = -1;
    Real bestDistance = 0;
    Row bestVector{};
    for (int k = 0; k < raw.count; ++k) {
      if (used[k]) continue;
      Row x{};
      for (int j = 0; j < len; ++j) x[j] = raw.v[k][j];
      const Real before = std::sqrt(dot(x, x, len));
      if (!(before > 0)) continue;
      project(q, x, len);
      const Real d = std::sqrt(dot(x, x, len)) / before;
      if (d > bestDistance) best = k, bestDistance = d, bestVector = x;
    }
    if (best < 0 || !(bestDistance > kIndependence) || q.count >= kMaxOrder) return false;
    used[best] = true;
    const Real norm = std::sqrt(dot(bestVector, bestVector, len));
    for (int j = 0; j < len; ++j) bestVector[j] /= norm;
    q.v[q.count++] = bestVector;
  }
  return true;
}

// `nullity` vectors of the null space of a, the rank taken as cols - nullity: elimination with
// complete pivoting for that many steps, the rest taken as zero. Each vector has a 1 at one of
// the remaining (free) columns and 0 at the others; `freeCols` lists those columns.
bool forcedNullSpace(Work a, int nullity, Basis& out, std::array<int, kWide>& freeCols) {
  const int rows = a.rows, cols = a.cols;
  out.count = 0;
  out.len = cols;
  if (nullity < 1 || nullity > cols || nullity > kMaxOrder) return false;
  int rank = cols - nullity;
  if (rank > rows) return false;
  std::array<int, kWide> perm{};  // perm[k]: the original column at position k
  for (int j = 0; j < cols; ++j) perm[j] = j;
  // The largest entry of rows and columns k.. (the first in row order), searched at k = 0 and
  // then during each step's update, which has every entry of the next search in hand in the
  // same order.
  int pi = 0, pj = 0;
  Real best = -1;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      const Real v = std::fabs(a.c[i][perm[j]]);
      if (v > best) best = v, pi = i, pj = j;
    }
  for (int k = 0; k < rank; ++k) {
    if (!(best > 0)) {
      if (!(best == 0)) return false;  // not a number
      rank = k;  // a lower rank: more null vectors than asked; the first ones serve
      break;
    }
    swapRows(a.c[k], a.c[pi]);
    std::swap(perm[k], perm[pj]);
    const int pc = perm[k];
    const Row& pivotRow = a.c[k];
    pi = pj = k + 1;
    best = -1;
    for (int i = k + 1; i < rows; ++i) {
      Row& r = a.c[i];
      const Real l = r[pc] / pivotRow[pc];
      if (l == 0) {
        for (int j = k + 1; j < cols; ++j) {
          const Real v = std::fabs(r[perm[j]]);
          if (v > best) best = v, pi = i, pj = j;
        }
        continue;
      }
      for (int j = k + 1; j < cols; ++j) {
        const auto c = perm[j];
        const Real x = r[c] - l * pivotRow[c];
        r[c] = x;
        const Real v = std::fabs(x);
        if (v > best) best = v, pi = i, pj = j;
      }
      r[pc] = 0;
    }
  }
  for (int f = 0; f < nullity; ++f) {
    const int fc = perm[rank + f];
    freeCols[f] = fc;
    Row& x = out.v[f];
    x.fill(0);
    x[fc] = 1;
    for (int k = rank - 1; k >= 0; --k) {
      const Row& r = a.c[k];
      Real s = r[fc];
      for (int j = k + 1; j < rank; ++j) {
        const auto c = perm[j];
        s += r[c] * x[c];
      }
      const auto pc = perm[k];
      x[pc] = -s / r[pc];
    }
    for (int j = 0; j < cols; ++j)
      if (!std::isfinite(x[j])) return false;
  }
  out.count = nullity;
  return true;
}

// The free unknowns the solver's reduced echelon form of A would have, read off a basis of
// ker A: column j is free exactly when some null vector has its last non-zero component at j.
// Found by eliminating from the last column leftwards. False when no such set is found.
bool solverFreeSet(const Basis& b, int n, std::array<int, kMaxOrder>& freeCols) {
  Basis w = b;
  std::array<bool, kMaxOrder> used{};
  const int k = b.count;
  for (int i = 0; i < k; ++i) {
    const Real s = maxNorm(w.v[i], n);
    if (!(s > 0)) return false;
    for (int j = 0; j < n; ++j) w.v[i][j] /= s;
  }
  int found = 0;
  for (int j = n - 1; j >= 0 && found < k; --j) {
    int best = -1;
    Real bestValue = 0;
    for (int i = 0; i < k; ++i) {
      const Real v = std::fabs(w.v[i][j]);
      if (!used[i] && v > bestValue) best = i, bestValue = v;
    }
    if (best < 0 || !(bestValue > kNegligible)) continue;
    used[best] = true;
    freeCols[k - 1 - found] = j;
    ++found;
    const Row& p = w.v[best];
    for (int i = 0; i < k; ++i) {
      if (used[i]) continue;
      Row& r = w.v[i];
      const Real l = r[j] / p[j];
      for (int c = 0; c < n; ++c) r[c] -= l * p[c];
      r[j] = 0;
      const Real s = maxNorm(r, n);
      if (!(s > 0)) return false;
      for (int c = 0; c < n; ++c) r[c] /= s;
    }
  }
  return found == k;
}

// The combinations of the vectors of b that are 1 at freeCols[i] and 0 at the other free
// columns (Gauss-Jordan on the free columns, partial pivoting). False when singular there.
bool toSolverForm(const Basis& b, int n, const std::array<int, kMaxOrder>& freeCols, Basis& out) {
  Basis w = b;
  const int k = b.count;
  for (int f = 0; f < k; ++f) {
    const auto fc = freeCols[f];
    int best = f;
    for (int i = f + 1; i < k; ++i)
      if (std::fabs(w.v[i][fc]) > std::fabs(w.v[best][fc])) best = i;
    swapRows(w.v[f], w.v[best]);
    Row& p = w.v[f];
    const Real pivot = p[fc];
    if (!(std::fabs(pivot) > kIndependence * maxNorm(p, n))) return false;
    for (int c = 0; c < n; ++c) p[c] /= pivot;
    for (int i = 0; i < k; ++i) {
      if (i == f) continue;
      Row& r = w.v[i];
      const Real l = r[fc];
      if (l == 0) continue;
      for (int c = 0; c < n; ++c) r[c] -= l * p[c];
    }
  }
  for (int i = 0; i < k; ++i)
    for (int f = 0; f < k; ++f) w.v[i][freeCols[f]] = i == f ? 1 : 0;
  out = w;
  out.len = n;
  return true;
}

// Solver-form null vectors of A = M - lambda I for the given free columns: the other unknowns
// solved from the columns they own (row pivoting), then one step of refinement with the
// residual in double length. False when those columns are numerically dependent: a pivot not
// above kIndependence times the largest cell when `strict`, else a zero pivot (the rank is
// known exactly, so a tiny pivot of an ill-conditioned matrix is still a pivot).
bool solveFreeColumns(const Matrix& m, Real lambda, int n, int dim,
                      const std::array<int, kMaxOrder>& freeCols, Basis& out, bool strict = true) {
  std::array<bool, kMaxOrder> isFree{};
  for (int f = 0; f < dim; ++f) isFree[freeCols[f]] = true;
  std::array<int, kMaxOrder> pivotCols{};
  int r = 0;
  for (int j = 0; j < n; ++j)
    if (!isFree[j]) pivotCols[r++] = j;

  // LU with row pivoting of the n x r matrix of the pivot columns of A.
  std::array<Row, kMaxOrder> lu{};
  Real scale = 0;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < r; ++k) {
      const int j = pivotCols[k];
      Real v = m.cells[i][j];
      if (i == j) v -= lambda;
      lu[i][k] = v;
      scale = largerOf(scale, v);
    }
  std::array<int, kMaxOrder> rowOrder{};
  for (int i = 0; i < n; ++i) rowOrder[i] = i;
  // Column by column: each entry of column k takes the updates of the steps before k in their
  // order (s -= l_im u_mk for m ascending, each rounded as a step of the row-by-row form would
  // round it) and is stored once, where the row-by-row form stored it after every step. Rows
  // swap whole, their multipliers and untouched later columns with them, so every entry meets
  // the same operations in the same order.
  for (int k = 0; k < r; ++k) {
    for (int i = 0; i < n; ++i) {
      const Row& row = lu[i];
      Real x = row[k];
      const int steps = i < k ? i : k;
      for (int t = 0; t < steps; ++t) x -= row[t] * lu[t][k];
      lu[i][k] = x;
    }
    int best = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(lu[i][k]) > std::fabs(lu[best][k])) best = i;
    swapRows(lu[k], lu[best]);
    std::swap(rowOrder[k], rowOrder[best]);
    const Real pivot = lu[k][k];
    if (!(std::fabs(pivot) > (strict ? kIndependence * scale : 0))) return false;
    for (int i = k + 1; i < n; ++i) lu[i][k] /= pivot;
  }
  // Solves the r pivot rows for y from the right-hand side b (indexed by the original rows).
  const auto solve = [&](const Row& b, Row& y) {
    Row z{};
    for (int k = 0; k < r; ++k) z[k] = b[rowOrder[k]];
    for (int k = 0; k < r; ++k)
      for (int i = k + 1; i < r; ++i) z[i] -= lu[i][k] * z[k];
    for (int k = r - 1; k >= 0; --k) {
      Real s = z[k];
      for (int c = k + 1; c < r; ++c) s -= lu[k][c] * y[c];
      y[k] = s / lu[k][k];
    }
  };
  out.count = dim;
  out.len = n;
  for (int f = 0; f < dim; ++f) {
    Row& x = out.v[f];
    x.fill(0);
    const int t = freeCols[f];
    x[t] = 1;
    Row b{}, y{};
    for (int i = 0; i < n; ++i) {
      b[i] = -m.cells[i][t];
      if (i == t) b[i] += lambda;
    }
    solve(b, y);
    for (int k = 0; k < r; ++k) x[pivotCols[k]] = y[k];
    Row res{}, d{};
    for (int i = 0; i < n; ++i) res[i] = -residual(m, lambda, x, i, n);
    solve(res, d);
    bool finite = true;
    for (int k = 0; k < r; ++k) finite = finite && std::isfinite(d[k]);
    if (finite)
      for (int k = 0; k < r; ++k) x[pivotCols[k]] += d[k];
    for (int j = 0; j < n; ++j)
      if (!std::isfinite(x[j])) return false;
  }
  return true;
}

bool usable(const Matrix& m, Real lambda) {
  const int n = m.rows;
  if (n < 1 || n > kMaxOrder || m.cols < n || !std::isfinite(lambda)) return false;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (!std::isfinite(m.cells[i][j])) return false;
  return true;
}

Work shifted(const Matrix& m, Real lambda) {
  Work a;
  a.rows = a.cols = m.rows;
  for (int i = 0; i < m.rows; ++i)
    for (int j = 0; j < m.rows; ++j) a.c[i][j] = m.cells[i][j];
  for (int i = 0; i < m.rows; ++i) a.c[i][i] -= lambda;
  return a;
}

Row image(const Work& a, const Row& x) {
  Row y{};
  for (int i = 0; i < a.rows; ++i) {
    Real s = 0;
    for (int j = 0; j < a.cols; ++j) s += a.c[i][j] * x[j];
    y[i] = s;
  }
  return y;
}

// The rows of p from `first` on are independent: complete pivoting on them, each scaled to
// max norm 1, with every pivot above kIndependence.
bool independentRows(const Matrix& p, int first, int count, int n) {
  Work w;
  w.rows = count;
  w.cols = n;
  for (int i = 0; i < count; ++i) {
    Row& r = w.c[i];
    for (int j = 0; j < n; ++j) r[j] = p.cells[first + i][j];
    const Real s = maxNorm(r, n);
    if (!(s > 0)) return false;
    for (int j = 0; j < n; ++j) r[j] /= s;
  }
  for (int k = 0; k < count; ++k) {
    int pi = k, pj = 0;
    Real best = -1;
    for (int i = k; i < count; ++i)
      for (int j = 0; j < n; ++j) {
        const Real v = std::fabs(w.c[i][j]);
        if (v > best) best = v, pi = i, pj = j;
      }
    if (!(best > kIndependence)) return false;
    swapRows(w.c[k], w.c[pi]);
    const Row& pr = w.c[k];
    for (int i = k + 1; i < count; ++i) {
      Row& r = w.c[i];
      const Real l = r[pj] / pr[pj];
      for (int j = 0; j < n; ++j) r[j] -= l * pr[j];
      r[pj] = 0;
    }
  }
  return true;
}

}  // namespace

int numericEigenspace(const Matrix& m, Real lambda, int dimension, Vectors& vectors) {
  if (!usable(m, lambda)) return 0;
  const int n = m.rows;
  if (dimension < 1 || dimension > n) return 0;
  Basis kernel, solved;
  std::array<int, kWide> pivotFree{};
  if (!forcedNullSpace(shifted(m, lambda), dimension, kernel, pivotFree)) return 0;
  // The solver's free unknowns where they are well-conditioned, else those complete pivoting
  // left free (always well-conditioned).
  std::array<int, kMaxOrder> freeCols{};
  bool ok = solverFreeSet(kernel, n, freeCols) &&
            solveFreeColumns(m, lambda, n, dimension, freeCols, solved);
  if (!ok) {
    for (int f = 0; f < dimension; ++f) freeCols[f] = pivotFree[f];
    for (int f = 1; f < dimension; ++f)  // ascending, as the solver numbers them
      for (int g = f; g > 0 && freeCols[g - 1] > freeCols[g]; --g)
        std::swap(freeCols[g - 1], freeCols[g]);
    ok = solveFreeColumns(m, lambda, n, dimension, freeCols, solved) ||
         solveFreeColumns(m, lambda, n, dimension, freeCols, solved, false);
  }
  if (!ok) return 0;
  for (int k = 0; k < dimension; ++k)
    for (int j = 0; j < n; ++j) vectors[k][j] = solved.v[k][j];
  return dimension;
}

// K_s = ker A^s from K_(s-1): x is in K_s exactly when A x = B c for a basis B of K_(s-1),
// so K_s is the x part of the null space of [A | -B], whose nullity is dim K_s. Working on A
// rather than on its powers keeps every step as well-conditioned as A itself. The tops follow
// the exact construction: per size, the first solver-form vectors of K_s that leave
// K_(s-1) + (the level-s vectors of the chains chosen so far).
bool numericJordanChains(const Matrix& m, Real lambda, int e,
                         const std::array<std::uint8_t, kMaxOrder + 1>& blockCount,
                         const std::array<std::uint8_t, kMaxOrder + 1>& nullity, Matrix& p) {
  if (!usable(m, lambda)) return false;
  const int n = m.rows;
  const int first = p.rows;
  int total = 0;
  for (int s = 1; s <= kMaxOrder; ++s) {
    const int count = blockCount[s];
    if (count > 0 && s > e) return false;
    total += s * count;
  }
  if (e < 1 || e > n || total < 1 || first + total > kMaxOrder) return false;
  for (int s = 1; s <= e; ++s)
    if (nullity[s] <= nullity[s - 1] || nullity[s] > n) return false;

  const Work a = shifted(m, lambda);
  // One orthonormal basis q whose first nullity[s] vectors span K_s.
  Basis q;
  q.len = n;
  std::array<int, kWide> freeUnused{};
  for (int s = 1; s <= e; ++s) {
    Work w = a;
    w.cols = n + q.count;
    for (int k = 0; k < q.count; ++k)
      for (int i = 0; i < n; ++i) w.c[i][n + k] = -q.v[k][i];
    Basis raw;
    if (!forcedNullSpace(w, nullity[s], raw, freeUnused)) return false;
    raw.len = n;  // the x parts
    if (!extendOrthonormal(q, raw, nullity[s] - q.count)) return false;
  }

  std::array<Row, kMaxOrder> tops{};  // the chosen tops, in order
  std::array<int, kMaxOrder> topSize{};
  int chosen = 0;
  int row = first;
  for (int s = e; s >= 1; --s) {
    const int wanted = blockCount[s];
    if (wanted == 0) continue;
    // W = K_(s-1) + the level-s vectors A^(k-s) v of the longer chains.
    Basis span = q;
    span.count = nullity[s - 1];
    for (int c = 0; c < chosen; ++c) {
      Row x = tops[c];
      for (int k = s; k < topSize[c]; ++k) x = image(a, x);
      if (!addOrthonormal(span, x, n)) return false;
    }
    Basis ks = q;
    ks.count = nullity[s];
    Basis candidates;
    std::array<int, kMaxOrder> freeCols{};
    if (!(solverFreeSet(ks, n, freeCols) && toSolverForm(ks, n, freeCols, candidates)))
      candidates = ks;
    // The first candidates clearly outside W; then, if too few, the farthest ones.
    std::array<bool, kMaxOrder> taken{};
    int found = 0;
    const auto distance = [&](int k) {
      Row x = candidates.v[k];
      const Real before = std::sqrt(dot(x, x, n));
      project(span, x, n);
      return before > 0 ? std::sqrt(dot(x, x, n)) / before : Real(0);
    };
    const auto take = [&](int k) {
      taken[k] = true;
      const Row& v = candidates.v[k];
      addOrthonormal(span, v, n);
      tops[chosen] = v;
      topSize[chosen++] = s;
      // The eigenvector A^(s-1) v first, the top v last.
      Row x = v;
      for (int i = s - 1; i >= 0; --i) {
        for (int j = 0; j < n; ++j) p.cells[row + i][j] = x[j];
        if (i > 0) x = image(a, x);
      }
      row += s;
      ++found;
    };
    for (int k = 0; k < candidates.count && found < wanted; ++k)
      if (distance(k) > kChoice) take(k);
    while (found < wanted) {
      int best = -1;
      Real bestDistance = kIndependence;
      for (int k = 0; k < candidates.count; ++k) {
        if (taken[k]) continue;
        const Real d = distance(k);
        if (d > bestDistance) best = k, bestDistance = d;
      }
      if (best < 0) return false;
      take(best);
    }
  }
  if (!independentRows(p, first, total, n)) return false;
  p.rows = static_cast<std::uint8_t>(first + total);
  p.cols = static_cast<std::uint8_t>(n);
  return true;
}

}  // namespace exact::internal
