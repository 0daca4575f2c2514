// tests/jordan/structures.h: matrices of known Jordan structure for the tests and the
// benchmark: a Jordan matrix built from a list of blocks, its eigenvalue list and exponents, and
// the similar matrix P J P^-1 for a unimodular integer P, so integer blocks give an integer M.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "base/matrix.h"
#include "jordan/jordan.h"
#include "matrix/algorithms.h"
#include "spectral/spectral.h"

namespace jordan_test {

// im == 0: a real Jordan block of `size` for re. im > 0: the real block of re +- im i with
// `size` chained 2 x 2 blocks (2 * size rows).
struct Block {
  Real re = 0;
  Real im = 0;
  int size = 1;
};

inline int orderOf(const std::vector<Block>& blocks) {
  int n = 0;
  for (const Block& b : blocks) n += b.im > 0 ? 2 * b.size : b.size;
  return n;
}

// The direct sum of the blocks in the order given: upper real blocks (1 above the diagonal),
// and for a pair [[a, -b], [b, a]] on the diagonal with identity blocks above.
inline Matrix jordanMatrix(const std::vector<Block>& blocks) {
  Matrix j;
  j.rows = j.cols = static_cast<std::uint8_t>(orderOf(blocks));
  int pos = 0;
  for (const Block& b : blocks) {
    if (b.im > 0) {
      for (int k = 0; k < b.size; ++k) {
        const int p = pos + 2 * k + 1;
        j.cell(p, p) = j.cell(p + 1, p + 1) = b.re;
        j.cell(p, p + 1) = -b.im;
        j.cell(p + 1, p) = b.im;
        if (k + 1 < b.size) j.cell(p, p + 2) = j.cell(p + 1, p + 3) = 1;
      }
      pos += 2 * b.size;
    } else {
      for (int t = 1; t <= b.size; ++t) {
        j.cell(pos + t, pos + t) = b.re;
        if (t < b.size) j.cell(pos + t, pos + t + 1) = 1;
      }
      pos += b.size;
    }
  }
  return j;
}

// Distinct eigenvalues in order of first appearance, real ones first in the list as the
// spectral module orders them; multiplicity = sum of the sizes, exponent = the largest size.
inline void eigenvaluesOf(const std::vector<Block>& blocks, spectral::EigenvalueList& l,
                          spectral::Exponents& exponents) {
  l = spectral::EigenvalueList{};
  std::array<int, spectral::kMaxReal> realExp{};
  std::array<int, spectral::kMaxComplex> complexExp{};
  for (const Block& b : blocks) {
    if (b.im > 0) {
      int k = 0;
      while (k < l.complexCount && !(l.complex[k].re == b.re && l.complex[k].im == b.im)) ++k;
      if (k == l.complexCount) l.complex[l.complexCount++] = {b.re, b.im, 0};
      l.complex[k].multiplicity = static_cast<std::uint8_t>(l.complex[k].multiplicity + b.size);
      complexExp[k] = std::max(complexExp[k], b.size);
    } else {
      int k = 0;
      while (k < l.realCount && l.real[k].value != b.re) ++k;
      if (k == l.realCount) l.real[l.realCount++] = {b.re, 0};
      l.real[k].multiplicity = static_cast<std::uint8_t>(l.real[k].multiplicity + b.size);
      realExp[k] = std::max(realExp[k], b.size);
    }
  }
  exponents.fill(0);
  for (int k = 0; k < l.realCount; ++k) exponents[k] = static_cast<std::uint8_t>(realExp[k]);
  for (int k = 0; k < l.complexCount; ++k)
    exponents[l.realCount + k] = static_cast<std::uint8_t>(complexExp[k]);
}

// Number of blocks of each size for the real eigenvalue lambda.
inline std::array<int, kMaxOrder + 1> realBlockCounts(const std::vector<Block>& blocks,
                                                      Real lambda) {
  std::array<int, kMaxOrder + 1> counts{};
  for (const Block& b : blocks)
    if (b.im == 0 && b.re == lambda) ++counts[static_cast<std::size_t>(b.size)];
  return counts;
}

inline Real maxAbs(const Matrix& m) {
  Real worst = 0;
  for (int i = 1; i <= m.rows; ++i)
    for (int j = 1; j <= m.cols; ++j) worst = std::max(worst, std::fabs(m.cell(i, j)));
  return worst;
}

// A unimodular integer P and its exact inverse, from random elementary operations
// column j += c column i (and the inverse's row i -= c row j), keeping every entry of both
// within `bound`.
inline void unimodular(int n, std::mt19937& gen, int steps, Real bound, Matrix& p, Matrix& inv) {
  p = inv = base::identity(n);
  std::uniform_int_distribution<int> index(1, n);
  std::uniform_int_distribution<int> factor(-2, 2);
  for (int step = 0; step < steps; ++step) {
    const int i = index(gen), j = index(gen), c = factor(gen);
    if (i == j || c == 0) continue;
    Matrix q = p, r = inv;
    for (int k = 1; k <= n; ++k) q.cell(k, j) += c * q.cell(k, i);
    for (int k = 1; k <= n; ++k) r.cell(i, k) -= c * r.cell(j, k);
    if (maxAbs(q) > bound || maxAbs(r) > bound) continue;
    p = q;
    inv = r;
  }
}

// P J P^-1 for a fresh unimodular P; exact when J is integral.
inline Matrix similarTo(const Matrix& j, std::mt19937& gen, Real bound = 6) {
  Matrix p, inv, m;
  unimodular(j.rows, gen, 8 * j.rows, bound, p, inv);
  matrix::multiply(p, j, m);
  matrix::multiply(m, inv, m);
  return m;
}

// Random Jordan structures of order 16..20 (real blocks of -3..3 and pairs of Gaussian
// integers, sizes 1..3, `shift(g)` added to every block's eigenvalue) under unimodular
// similarities: `count` matrices.
template <class Shift>
std::vector<Matrix> randomStructures(std::mt19937& g, std::size_t count, Shift shift) {
  std::vector<Matrix> out;
  while (out.size() < count) {
    std::vector<Block> blocks;
    const int target = 16 + static_cast<int>(g() % 5);
    int n = 0;
    while (n < target) {
      const int size = 1 + static_cast<int>(g() % 3);
      Block b;
      if (g() % 3 == 0 && n + 2 * size <= target) {
        b = {static_cast<Real>(static_cast<int>(g() % 5) - 2), static_cast<Real>(1 + g() % 3),
             size};
        n += 2 * size;
      } else {
        b = {static_cast<Real>(static_cast<int>(g() % 7) - 3), 0, n + size <= target ? size : 1};
        n += b.size;
      }
      b.re += shift(g);
      blocks.push_back(b);
    }
    out.push_back(similarTo(jordanMatrix(blocks), g));
  }
  return out;
}

// Cells divided by 10 and 1e-9 added to the first: nearly defective, the blocks it reaches split
// into clusters of roots.
inline void inTenthsNearlyDefective(Matrix& m) {
  for (int i = 1; i <= m.rows; ++i)
    for (int j = 1; j <= m.rows; ++j) m.cell(i, j) /= 10;
  m.cell(1, 1) += 1e-9L;
}

// Largest |M Q - Q J| with Q the transpose of the basis (its vectors as columns).
inline Real residual(const Matrix& m, const Matrix& basis, const Matrix& j) {
  Matrix q = basis, left, right;
  matrix::transpose(q);
  matrix::multiply(m, q, left);
  matrix::multiply(q, j, right);
  Real worst = 0;
  for (int r = 1; r <= m.rows; ++r) {
    for (int c = 1; c <= m.rows; ++c) {
      const Real d = std::fabs(left.cell(r, c) - right.cell(r, c));
      if (std::isnan(d)) return INFINITY;
      worst = std::max(worst, d);
    }
  }
  return worst;
}

}  // namespace jordan_test
