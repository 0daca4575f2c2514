// The basis along the null spaces ker A, ker A^2, ..., ker A^e of each real eigenvalue
// (A = M - lambda I), for the matrices on which the pool choice finds none. From the largest
// block size down: at size s the chains chosen for larger blocks reach ker A^s with
// A^(h-s) v; the new tops are the null-space vectors of A^s that stay independent of
// ker A^(s-1) together with those images. Each choice extends a basis of ker A^s modulo
// ker A^(s-1), so a basis is found whenever the rank decisions agree with the structure. The
// result counts only after the basis test and M Q = Q J hold.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "jordan/internal.h"
#include "jordan/jordan.h"

namespace jordan::internal {
namespace {

// |M Q - Q J| relative to max|M| * max|Q|, each taken as at least 1.
constexpr Real kResidualTolerance = 1e-9L;

Real largestCell(const Matrix& m) {
  Real worst = 0;
  for (int i = 1; i <= m.rowCount(); ++i)
    for (int j = 1; j <= m.colCount(); ++j) worst = std::max(worst, std::fabs(m.cell(i, j)));
  return worst;
}

// The chains of one eigenvalue appended to the rows of p, in block order, each from its
// eigenvector to its top. False when the rank decisions leave fewer tops than blocks.
bool appendChains(const Matrix& m, const JordanEntry& entry, int e, Matrix& p) {
  const int n = m.rows;
  Powers powers(shifted(m, entry.value));
  // Row marks of the chains so far: rows base + 1 .. base + h hold A^(h-1) v, ..., A v, v.
  std::array<int, kMaxOrder> chainBase{};
  int chainCount = 0;
  Matrix spanned;  // ker A^(s-1), then the images of the larger chains, then the new tops
  Matrix kernel;

  for (int s = e; s >= 1; --s) {
    const int blocks = entry.blockCount[static_cast<std::size_t>(s)];
    if (blocks == 0) continue;
    spanned = Matrix{};
    spanned.cols = static_cast<std::uint8_t>(n);
    if (s > 1) nullSpace(powers, s - 1, spanned);
    // Every chain so far is longer than s: its vector of height s is row base + s.
    for (int c = 0; c < chainCount; ++c) {
      if (spanned.rows >= n) return false;
      spanned.rows = static_cast<std::uint8_t>(spanned.rows + 1);
      setRow(spanned, spanned.rows, rowOf(p, chainBase[static_cast<std::size_t>(c)] + s));
    }
    if (spanned.rows > 0 && !independentRows(spanned)) return false;

    nullSpace(powers, s, kernel);
    int found = 0;
    for (int k = 1; k <= kernel.rowCount() && found < blocks && spanned.rows < n; ++k) {
      const int at = spanned.rows + 1;
      spanned.rows = static_cast<std::uint8_t>(at);
      setRow(spanned, at, rowOf(kernel, k));
      if (!independentRows(spanned)) {
        spanned.rows = static_cast<std::uint8_t>(at - 1);
        continue;
      }
      const int base = p.rows;
      if (base + s > n || chainCount >= kMaxOrder) return false;
      p.rows = static_cast<std::uint8_t>(base + s);
      Vector v = rowOf(kernel, k);
      for (int j = s; j >= 1; --j) {
        setRow(p, base + j, v);
        if (j > 1) v = image(powers.a(), v, n);
      }
      // Exactly, such a chain is independent of every row before it; rounding can make a long
      // one fail the basis test, and then the next candidate is tried.
      if (!independentRows(p)) {
        p.rows = static_cast<std::uint8_t>(base);
        spanned.rows = static_cast<std::uint8_t>(at - 1);
        continue;
      }
      chainBase[static_cast<std::size_t>(chainCount++)] = base;
      ++found;
    }
    if (found < blocks) return false;
  }
  return true;
}

// M q = lambda q + (the previous vector of the chain) for every row q of p, the columns of
// M Q = Q J.
bool jordanRelationHolds(const Matrix& m, const JordanStructure& s, const Exponents& exponents,
                         const Matrix& p) {
  const int n = m.rows;
  const Real tolerance =
      kResidualTolerance * std::max<Real>(1, largestCell(m)) * std::max<Real>(1, largestCell(p));
  int row = 0;
  for (int i = 0; i < s.count; ++i) {
    const JordanEntry& entry = s.entries[static_cast<std::size_t>(i)];
    for (int size = exponents[static_cast<std::size_t>(i)]; size >= 1; --size) {
      for (int b = 0; b < entry.blockCount[static_cast<std::size_t>(size)]; ++b) {
        for (int j = 1; j <= size; ++j) {
          ++row;
          if (row > p.rows) return false;
          const Vector q = rowOf(p, row);
          const Vector mq = image(m, q, n);
          for (int r = 0; r < n; ++r) {
            const auto k = static_cast<std::size_t>(r);
            Real expected = entry.value * q[k];
            if (j > 1) expected = expected + p.cell(row - 1, r + 1);
            if (!(std::fabs(mq[k] - expected) <= tolerance)) return false;
          }
        }
      }
    }
  }
  return row == p.rows;
}

}  // namespace

void filtrationBasis(const Matrix& m, const JordanStructure& s, const Exponents& exponents,
                     Matrix& p, bool& ok) {
  const auto build = [&](const JordanEntry& entry, int e) { return appendChains(m, entry, e, p); };
  ok = eachEigenvalue(m, s, exponents, p, build) && isBasis(p, m.rows) &&
       jordanRelationHolds(m, s, exponents, p);
}

}  // namespace jordan::internal
