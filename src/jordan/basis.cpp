// The basis related to the Jordan form. For each real eigenvalue lambda and block size s the
// chain tops come from the null space of A^s (A = M - lambda I), keeping the vectors of exact
// height s; each block takes the first candidate that keeps all rows found so far independent
// and adds its chain A v, A^2 v, ... When the chain of a smaller block falls into the span of
// the earlier rows, two pool cursors move on and the eigenvalue is built again; the cursors
// only ever advance, so the number of restarts is bounded by the pool sizes.
#include <algorithm>
#include <array>
#include <cmath>

#include "exact/exact.h"
#include "jordan/internal.h"
#include "jordan/jordan.h"
#include "matrix/algorithms.h"
#include "matrix/solver.h"

namespace jordan {
namespace {

using internal::component;
using internal::independentRows;
using internal::isSquare;
using internal::Powers;
using internal::rowOf;
using internal::setRow;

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
  const Real eps = tolerances().epsChain;
  for (int k = 1; k <= limit && k <= n; ++k)
    if (annihilates(powers.power(k), v, n, eps)) return k == limit;
  return false;
}

// The candidate chain tops for blocks of size s: the null-space vectors of A^s, in the
// solver's order, whose height is exactly s.
int chainTops(Powers& powers, int s, Matrix& pool) {
  const int n = powers.a().rows;
  Matrix kernel;
  internal::nullSpace(powers, s, kernel);
  int count = 0;
  pool.rows = 0;
  pool.cols = static_cast<std::uint8_t>(n);
  for (int k = 1; k <= kernel.rowCount(); ++k) {
    const Vector v = rowOf(kernel, k);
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
        setRow(p, row, internal::image(powers.a(), rowOf(p, row - 1), n));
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
  const Real eps = tolerances().epsChain;
  Matrix b = a;
  for (int k = 1; k <= n; ++k) {
    if (annihilates(b, v, n, eps)) return static_cast<std::int8_t>(k);
    matrix::multiply(b, a, b);
  }
  return -1;
}

void internal::nullSpace(Powers& powers, int s, Matrix& kernel) {
  const int n = powers.a().rows;
  Matrix system = powers.power(s);
  system.cols = static_cast<std::uint8_t>(n + 1);
  for (int i = 1; i <= n; ++i) system.cell(i, n + 1) = 0;
  const matrix::LinearSolution solution = matrix::solveLinearSystem(system);
  kernel = solution.basis;
  kernel.cols = static_cast<std::uint8_t>(n);
  if (solution.inconsistent) kernel.rows = 0;
}

namespace {

// The written choice: pool candidates of exact height, cursors and bounded backtracking.
void poolChoiceBasis(const Matrix& m, const JordanStructure& s, const Exponents& exponents,
                     Matrix& p, bool& ok) {
  int filled = 0;  // rows of the eigenvalues before the current one
  const auto build = [&](const JordanEntry& entry, int e) {
    Powers powers(internal::shifted(m, entry.value));
    Cursors cursors;
    int base = filled;
    Pass pass;
    while ((pass = buildChains(powers, entry, e, filled, cursors, p, base)) == Pass::restart)
      p.rows = static_cast<std::uint8_t>(filled);
    filled = base;
    return pass != Pass::failed;
  };
  // Fewer than n rows (complex eigenvalues, or a structure that does not fill n) is no basis,
  // nor are rows that overflowed.
  ok = internal::eachEigenvalue(m, s, exponents, p, build) && internal::isBasis(p, m.rows);
}

}  // namespace

BasisSource buildJordanBasis(const Matrix& m, const JordanStructure& s, const Exponents& exponents,
                             Matrix& p, bool& ok) {
  if (const exact::Analysis* x = s.exact ? exact::analysisOf(m) : nullptr) {
    std::array<int, 2 * kMaxOrder> roots{};
    int count = 0;
    for (int i = 0; i < s.count; ++i) roots[static_cast<std::size_t>(count++)] = s.entries[i].root;
    for (int j = 0; j < s.complexCount; ++j)
      roots[static_cast<std::size_t>(count++)] = s.complexEntries[j].root;
    ok = x->jordanBasis(roots.data(), count, p);
    p.cols = m.cols;
    ok = ok && p.rows == m.rows;
    return ok ? BasisSource::exact : BasisSource::none;
  }
  ok = false;
  if (!basisPossible(s)) return BasisSource::none;
  poolChoiceBasis(m, s, exponents, p, ok);
  if (ok) return BasisSource::poolChoice;
  // The pool choice misses bases that exist (a dependent chain among the largest blocks is
  // never acted on, and the shared low cursor can skip the candidate a block needs); its rows
  // stand wherever it succeeds, and only its failures are built the other way.
  internal::filtrationBasis(m, s, exponents, p, ok);
  return ok ? BasisSource::filtration : BasisSource::none;
}

}  // namespace jordan
