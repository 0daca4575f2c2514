// The block structure and the Jordan matrix. The block counts of an eigenvalue come from the
// nullities N(t) of (M - lambda I)^t: exact ones (those of f(M)^t over Q divided by the degree of
// the factor f, for complex pairs too), or on the numeric path counted zero rows, where complex
// pairs are decided from multiplicity and exponent alone. Nullities from a badly conditioned
// matrix can contradict each other; such a structure is refused rather than shown.
#include <array>
#include <cmath>

#include "exact/exact.h"
#include "jordan/internal.h"
#include "jordan/jordan.h"
#include "matrix/algorithms.h"

namespace jordan {
namespace {

using internal::isSquare;

// The list accounts for exactly the n eigenvalues of m, each with a finite value, a
// multiplicity and an exponent in 1..multiplicity.
bool listDescribes(const Matrix& m, const EigenvalueList& l, const Exponents& exponents) {
  if (l.incomplete || l.rootCount() != m.rows) return false;
  for (int i = 0; i < l.realCount; ++i) {
    const spectral::RealEigenvalue& r = l.real[i];
    if (!std::isfinite(r.value) || r.multiplicity < 1) return false;
    if (exponents[i] < 1 || exponents[i] > r.multiplicity) return false;
  }
  for (int j = 0; j < l.complexCount; ++j) {
    const spectral::ComplexEigenvalue& c = l.complex[j];
    if (!std::isfinite(c.re) || !std::isfinite(c.im) || !(c.im > 0) || c.multiplicity < 1)
      return false;
    const int e = exponents[l.realCount + j];
    if (e < 1 || e > c.multiplicity) return false;
  }
  return true;
}

// Block counts of one real eigenvalue from N(0) = 0, N(1), ..., N(e); false when they cannot
// belong to a Jordan structure of multiplicity mult: every step must raise the nullity, no count
// may be negative, and the blocks must fill the multiplicity (their sizes add up to N(e)).
bool blockCounts(const std::array<int, kMaxOrder + 1>& n, int e, int mult, JordanEntry& entry) {
  if (n[e] != mult) return false;
  for (int t = 1; t <= e; ++t)
    if (n[t] <= n[t - 1]) return false;
  entry.blockCount[static_cast<std::size_t>(e)] = static_cast<std::uint8_t>(n[e] - n[e - 1]);
  for (int t = 1; t < e; ++t) {
    const int count = 2 * n[t] - n[t + 1] - n[t - 1];
    if (count < 0) return false;
    entry.blockCount[static_cast<std::size_t>(t)] = static_cast<std::uint8_t>(count);
  }
  return true;
}

}  // namespace

Refusal analyseJordanBlocks(const Matrix& m, const EigenvalueList& l, const Exponents& exponents,
                            JordanStructure& s) {
  if (!isSquare(m) || l.realCount > spectral::kMaxReal || l.complexCount > spectral::kMaxComplex ||
      l.count() > kMaxOrder)
    return Refusal::inconsistent;
  const exact::Analysis* x = l.exact ? exact::analysisOf(m) : nullptr;
  for (int j = 0; j < l.complexCount && !x; ++j)
    if (l.complex[j].multiplicity - exponents[l.realCount + j] >= 2) return Refusal::complexPair;
  if (!listDescribes(m, l, exponents) || !base::allCellsFinite(m)) return Refusal::inconsistent;

  JordanStructure result;
  result.count = l.realCount;
  const int n = m.rows;
  if (x) {
    // Exact nullities: those of f(M)^t divided by the degree of f.
    result.exact = true;
    for (int i = 0; i < l.realCount; ++i) {
      const spectral::RealEigenvalue& r = l.real[i];
      const int d = x->factor(r.factor).degree;
      JordanEntry& entry = result.entries[i];
      entry.value = r.value;
      entry.root = r.root;
      std::array<int, kMaxOrder + 1> nullity{};
      for (int t = 1; t <= exponents[i]; ++t) nullity[t] = x->nullity(r.factor, t) / d;
      if (!blockCounts(nullity, exponents[i], r.multiplicity, entry)) return Refusal::inconsistent;
      entry.geometric = static_cast<std::uint8_t>(nullity[1]);
      result.totalGeometric = static_cast<std::uint8_t>(result.totalGeometric + nullity[1]);
    }
    result.complexCount = l.complexCount;
    for (int j = 0; j < l.complexCount; ++j) {
      const spectral::ComplexEigenvalue& c = l.complex[j];
      const int e = exponents[l.realCount + j];
      const int d = x->factor(c.factor).degree;
      std::array<int, kMaxOrder + 1> nullity{};
      for (int t = 1; t <= e; ++t) nullity[t] = x->nullity(c.factor, t) / d;
      JordanEntry counts;
      if (!blockCounts(nullity, e, c.multiplicity, counts)) return Refusal::inconsistent;
      ComplexJordanEntry& entry = result.complexEntries[j];
      entry.re = c.re;
      entry.im = c.im;
      entry.root = c.root;
      entry.blockCount = counts.blockCount;
    }
    s = result;
    return Refusal::none;
  }
  for (int i = 0; i < l.realCount; ++i) {
    const Real lambda = l.real[i].value;
    const int e = exponents[i];
    JordanEntry& entry = result.entries[i];
    entry.value = lambda;

    // N(t) for t = 1..e by successive products A^t = A^(t-1) * A starting from the identity,
    // the same powers and the same zero-row count as shiftedNullity, each power built once.
    Matrix a = m;
    for (int k = 1; k <= n; ++k) a.cell(k, k) = a.cell(k, k) - lambda;
    Matrix power = base::identity(n);
    std::array<int, kMaxOrder + 1> nullity{};
    for (int t = 1; t <= e; ++t) {
      matrix::multiply(power, a, power);
      nullity[t] = matrix::zeroRowCount(power);
    }
    if (!blockCounts(nullity, e, l.real[i].multiplicity, entry)) return Refusal::inconsistent;
    entry.geometric = static_cast<std::uint8_t>(nullity[1]);
    result.totalGeometric = static_cast<std::uint8_t>(result.totalGeometric + nullity[1]);
  }
  result.complexCount = l.complexCount;  // their blocks follow from multiplicity and exponent
  s = result;
  return Refusal::none;
}

void writeComplexBlock(Matrix& j, int start, int k, Real a, Real b) {
  if (start < 1 || k < 1 || start + 2 * k - 1 > kMaxOrder) return;
  const int p = start;
  for (int t = 1; t <= 2 * k; ++t) {
    j.cell(p + t - 1, p + t - 1) = a;
    if (t < 2 * k - 1) j.cell(p + t - 1, p + t + 1) = 1;
    if (t % 2 == 1)
      j.cell(p + t, p + t - 1) = b;
    else
      j.cell(p + t - 2, p + t - 1) = -b;
  }
}

Matrix buildJordanMatrix(const JordanStructure& s, int n, const EigenvalueList& l,
                         const Exponents& exponents) {
  Matrix j;
  if (n < 1 || n > kMaxOrder) return j;
  j.rows = static_cast<std::uint8_t>(n);
  j.cols = static_cast<std::uint8_t>(n);

  int pos = 0;
  const int realCount = s.count < kMaxOrder ? s.count : kMaxOrder;
  for (int i = 0; i < realCount; ++i) {
    const JordanEntry& entry = s.entries[i];
    for (int size = exponents[i]; size >= 1 && size <= kMaxOrder; --size) {
      for (int b = 0; b < entry.blockCount[static_cast<std::size_t>(size)]; ++b) {
        // An accepted structure fills exactly n rows; anything else stops at the edge.
        if (pos + size > n) return j;
        for (int t = 1; t <= size; ++t) {
          j.cell(pos + t, pos + t) = entry.value;
          if (t < size) j.cell(pos + t, pos + t + 1) = 1;
        }
        pos += size;
      }
    }
  }

  if (l.complexCount == 0 || l.realCount > spectral::kMaxReal ||
      l.complexCount > spectral::kMaxComplex || l.count() > kMaxOrder)
    return j;
  // The complex part starts after the real multiplicities, whatever the real blocks filled.
  int start = 1;
  for (int i = 0; i < l.realCount; ++i) start += l.real[i].multiplicity;
  for (int c = 0; c < l.complexCount; ++c) {
    const spectral::ComplexEigenvalue& pair = l.complex[c];
    const int m = pair.multiplicity;
    const int e = exponents[l.realCount + c];
    if (start + 2 * m - 1 > n) return j;
    if (s.exact && c < s.complexCount) {
      // Blocks from exact nullities, largest first.
      const ComplexJordanEntry& entry = s.complexEntries[static_cast<std::size_t>(c)];
      for (int size = e; size >= 1; --size)
        for (int b = 0; b < entry.blockCount[static_cast<std::size_t>(size)]; ++b) {
          if (start + 2 * size - 1 > n) return j;
          writeComplexBlock(j, start, size, pair.re, pair.im);
          start += 2 * size;
        }
      continue;
    }
    if (m - e >= 2) return j;
    if (m == e) {
      writeComplexBlock(j, start, e, pair.re, pair.im);
      start += 2 * e;
    } else if (m == e + 1) {
      writeComplexBlock(j, start, e, pair.re, pair.im);
      start += 2 * e;
      writeComplexBlock(j, start, 1, pair.re, pair.im);
      start += 2;
    }
  }
  return j;
}

}  // namespace jordan
