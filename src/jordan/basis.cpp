// The basis related to the Jordan form. For each real eigenvalue lambda and block size s the
// chain tops come from the null space of A^s (A = M - lambda I), keeping the vectors of exact
// height s; each block takes the first candidate that keeps all rows found so far independent
// and adds its chain A v, A^2 v, ... When the chain of a smaller block falls into the span of
// the earlier rows, two pool cursors move on and the eigenvalue is built again; the cursors
// only ever advance, so the number of restarts is bounded by the pool sizes.
#include <algorithm>
#include <array>
#include <cmath>

#include "jordan/internal.h"
#include "jordan/jordan.h"
#include "matrix/algorithms.h"
#include "matrix/solver.h"

namespace jordan {
namespace {

using internal::isSquare;

// The powers A^1, A^2, ... of one matrix, each built once when first asked for, by the same
// successive products from the identity as matrixPower.
class Powers {
 public:
  explicit Powers(const Matrix& a) : a_(a) {}
  const Matrix& a() const { return a_; }
  const Matrix& power(int k) {
    for (; built_ < k; ++built_) {
      Matrix& target = table_[static_cast<std::size_t>(built_)];
      if (built_ == 0)
        matrix::multiply(base::identity(a_.rows), a_, target);
      else
        matrix::multiply(table_[static_cast<std::size_t>(built_ - 1)], a_, target);
    }
    return table_[static_cast<std::size_t>(k - 1)];
  }

 private:
  const Matrix a_;
  std::array<Matrix, kMaxOrder> table_{};
  int built_ = 0;
};

// Component r of b v (1-based r), summed in increasing j.
Real component(const Matrix& b, const Vector& v, int r, int n) {
  Real sum = 0;
  for (int j = 1; j <= n; ++j) sum = sum + b.cell(r, j) * v[static_cast<std::size_t>(j - 1)];
  return sum;
}

// Every component of b v within epsChain of 0; the components are formed in order and the
// first one beyond the tolerance (or not a number) ends the test.
bool annihilates(const Matrix& b, const Vector& v, int n, Real eps) {
  for (int r = 1; r <= n; ++r)
    if (!(std::fabs(component(b, v, r, n)) <= eps)) return false;
  return true;
}

// chainHeight(A, v) = limit, with the powers above the limit never formed: the height is the
// first power that annihilates v.
bool heightIs(Powers& powers, const Vector& v, int limit) {
  const int n = powers.a().rows;
  const Real eps = epsChain();
  for (int k = 1; k <= limit && k <= n; ++k)
    if (annihilates(powers.power(k), v, n, eps)) return k == limit;
  return false;
}

Vector rowOf(const Matrix& m, int row) {
  Vector v{};
  for (int j = 1; j <= m.cols && j <= kMaxOrder; ++j)
    v[static_cast<std::size_t>(j - 1)] = m.cell(row, j);
  return v;
}

void setRow(Matrix& m, int row, const Vector& v) {
  for (int j = 1; j <= m.cols && j <= kMaxOrder; ++j)
    m.cell(row, j) = v[static_cast<std::size_t>(j - 1)];
}

bool independentRows(const Matrix& p) {
  return matrix::zeroRowCount(p) == 0;
}

// The candidate chain tops for blocks of size s: the null-space vectors of A^s, in the
// solver's order, whose height is exactly s.
int chainTops(Powers& powers, int s, Matrix& pool) {
  const int n = powers.a().rows;
  Matrix system = powers.power(s);
  system.cols = static_cast<std::uint8_t>(n + 1);
  for (int i = 1; i <= n; ++i) system.cell(i, n + 1) = 0;
  const matrix::LinearSolution solution = matrix::solveLinearSystem(system);
  int count = 0;
  pool.rows = 0;
  pool.cols = static_cast<std::uint8_t>(n);
  if (solution.inconsistent) return 0;
  for (int k = 1; k <= solution.basis.rowCount(); ++k) {
    const Vector v = rowOf(solution.basis, k);
    if (!heightIs(powers, v, s)) continue;
    ++count;
    setRow(pool, count, v);
  }
  pool.rows = static_cast<std::uint8_t>(count);
  return count;
}

// Cursors into the pools: one for the largest block size, one shared by the smaller sizes.
struct Cursors {
  int nextTop = 1, countTop = 0;
  int nextLow = 1, countLow = 0;

  // Moves on after a dependent chain; false when every combination has been tried.
  bool advance() {
    if (nextLow < countLow) {
      ++nextLow;
    } else if (nextTop < countTop) {
      nextLow = 1;
      ++nextTop;
    } else {
      return false;
    }
    return true;
  }
};

enum class Pass { done, restart, failed };

// One pass over the block sizes of one eigenvalue, filling the rows after `first`; `base` ends
// as the last row filled.
Pass buildChains(Powers& powers, const JordanEntry& entry, int e, int first, Cursors& cursors,
                 Matrix& p, int& base) {
  const int n = powers.a().rows;
  Matrix pool;
  base = first;
  for (int s = e; s >= 1; --s) {
    const int blocks = entry.blockCount[static_cast<std::size_t>(s)];
    if (blocks == 0) continue;
    const int count = chainTops(powers, s, pool);
    if (blocks > count) return Pass::failed;
    int next;
    if (s == e) {
      cursors.countTop = count;
      next = cursors.nextTop;
    } else {
      cursors.countLow = count;
      next = cursors.nextLow;
    }

    int row = base;
    for (int b = 1; b <= blocks; ++b) {
      if (row + s > n) return Pass::failed;
      ++row;
      p.rows = static_cast<std::uint8_t>(row);
      bool placed = false;
      for (int idx = b + next - 1; idx <= count && !placed; ++idx) {
        setRow(p, row, rowOf(pool, idx));
        placed = independentRows(p);
      }
      if (!placed) return Pass::failed;
      while ((row - base) % s != 0) {
        ++row;
        p.rows = static_cast<std::uint8_t>(row);
        const Vector previous = rowOf(p, row - 1);
        Vector image{};
        for (int r = 1; r <= n; ++r)
          image[static_cast<std::size_t>(r - 1)] = component(powers.a(), previous, r, n);
        setRow(p, row, image);
      }
      // The eigenvector first, the top last.
      for (int lo = base + 1, hi = base + s; lo < hi; ++lo, --hi)
        for (int j = 1; j <= n; ++j) std::swap(p.cell(lo, j), p.cell(hi, j));
      base = row;
      // A dependence among the chains of the largest size is left to the next top vector's
      // test or to the final check.
      if (s < e && !independentRows(p)) return cursors.advance() ? Pass::restart : Pass::failed;
    }
  }
  return Pass::done;
}

}  // namespace

std::int8_t chainHeight(const Matrix& a, const Vector& v) {
  if (!isSquare(a)) return -1;
  const int n = a.rows;
  const Real eps = epsChain();
  Matrix b = a;
  for (int k = 1; k <= n; ++k) {
    if (annihilates(b, v, n, eps)) return static_cast<std::int8_t>(k);
    matrix::multiply(b, a, b);
  }
  return -1;
}

void buildJordanBasis(const Matrix& m, const JordanStructure& s, const Exponents& exponents,
                      Matrix& p, bool& ok) {
  ok = false;
  p = Matrix{};
  if (!isSquare(m) || s.count > kMaxOrder) return;
  const int n = m.rows;
  p.cols = static_cast<std::uint8_t>(n);

  int filled = 0;  // rows of the eigenvalues before the current one
  for (int i = 0; i < s.count; ++i) {
    const JordanEntry& entry = s.entries[static_cast<std::size_t>(i)];
    const int e = exponents[static_cast<std::size_t>(i)];
    if (e < 1 || e > n || !std::isfinite(entry.value)) return;
    Matrix a = m;
    for (int k = 1; k <= n; ++k) a.cell(k, k) = a.cell(k, k) - entry.value;
    Powers powers(a);
    Cursors cursors;
    int base = filled;
    Pass pass;
    while ((pass = buildChains(powers, entry, e, filled, cursors, p, base)) == Pass::restart)
      p.rows = static_cast<std::uint8_t>(filled);
    if (pass == Pass::failed) return;
    filled = base;
  }
  // Fewer than n rows (complex eigenvalues, or a structure that does not fill n) is no basis,
  // nor are rows that overflowed.
  ok = p.rows == n && internal::finiteCells(p) && independentRows(p);
}

}  // namespace jordan
