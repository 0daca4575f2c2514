// tests/exact/linear_support.h: matrices of known structure over Q for the linear-algebra
// tests, built and checked in GMP, independently of the code under test: block Jordan
// matrices of companion blocks, random rational similarities, products, exact ranks and the
// reduced echelon form, and the ExactMatrix filled straight from the rational cells.
#pragma once

#include <gmpxx.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "exact/internal.h"

namespace exact_test {

using QMat = std::vector<std::vector<mpq_class>>;  // 0-based
using QPoly = std::vector<mpq_class>;              // coefficient k of x^k, monic

inline QMat zeroMat(int rows, int cols) {
  return QMat(rows, std::vector<mpq_class>(cols));
}

inline QMat identityMat(int n) {
  QMat m = zeroMat(n, n);
  for (int i = 0; i < n; ++i) m[i][i] = 1;
  return m;
}

inline QMat mul(const QMat& a, const QMat& b) {
  const int r = static_cast<int>(a.size()), k = static_cast<int>(b.size());
  const int c = k == 0 ? 0 : static_cast<int>(b[0].size());
  QMat p = zeroMat(r, c);
  for (int i = 0; i < r; ++i)
    for (int l = 0; l < k; ++l) {
      if (a[i][l] == 0) continue;
      for (int j = 0; j < c; ++j) p[i][j] += a[i][l] * b[l][j];
    }
  return p;
}

inline QMat shifted(QMat m, const mpq_class& lambda) {
  for (std::size_t i = 0; i < m.size(); ++i) m[i][i] -= lambda;
  return m;
}

inline QMat power(const QMat& a, int t) {
  QMat p = identityMat(static_cast<int>(a.size()));
  for (int k = 0; k < t; ++k) p = mul(p, a);
  return p;
}

// f(M) by Horner.
inline QMat evaluate(const QPoly& f, const QMat& m) {
  const int n = static_cast<int>(m.size());
  QMat r = zeroMat(n, n);
  for (int k = static_cast<int>(f.size()) - 1; k >= 0; --k) {
    r = mul(r, m);
    for (int i = 0; i < n; ++i) r[i][i] += f[k];
  }
  return r;
}

// Reduced row echelon form in place; returns the pivot columns.
inline std::vector<int> rref(QMat& m) {
  std::vector<int> pivots;
  const int rows = static_cast<int>(m.size());
  const int cols = rows == 0 ? 0 : static_cast<int>(m[0].size());
  int r = 0;
  for (int c = 0; c < cols && r < rows; ++c) {
    int p = r;
    while (p < rows && m[p][c] == 0) ++p;
    if (p == rows) continue;
    std::swap(m[p], m[r]);
    const mpq_class inv = 1 / m[r][c];
    for (int j = 0; j < cols; ++j) m[r][j] *= inv;
    for (int i = 0; i < rows; ++i) {
      if (i == r || m[i][c] == 0) continue;
      const mpq_class f = m[i][c];
      for (int j = 0; j < cols; ++j) m[i][j] -= f * m[r][j];
    }
    pivots.push_back(c);
    ++r;
  }
  return pivots;
}

inline int rank(QMat m) {
  return static_cast<int>(rref(m).size());
}

// The null space of a in the solver's form: free unknowns 1 in turn, pivots solved.
inline QMat solverNullSpace(QMat a) {
  const int n = a.empty() ? 0 : static_cast<int>(a[0].size());
  const std::vector<int> pivots = rref(a);
  QMat basis;
  for (int t = 0; t < n; ++t) {
    if (std::find(pivots.begin(), pivots.end(), t) != pivots.end()) continue;
    std::vector<mpq_class> x(n);
    x[t] = 1;
    for (std::size_t r = 0; r < pivots.size(); ++r) x[pivots[r]] = -a[r][t];
    basis.push_back(x);
  }
  return basis;
}

// One block of a structure: the Jordan block of `size` for an irreducible monic factor f,
// built as size companion blocks of f on the diagonal with identities above them.
struct Block {
  QPoly f;
  int size = 1;
};

inline int orderOf(const std::vector<Block>& blocks) {
  int n = 0;
  for (const Block& b : blocks) n += (static_cast<int>(b.f.size()) - 1) * b.size;
  return n;
}

inline QMat blockMatrix(const std::vector<Block>& blocks) {
  const int n = orderOf(blocks);
  QMat m = zeroMat(n, n);
  int pos = 0;
  for (const Block& b : blocks) {
    const int d = static_cast<int>(b.f.size()) - 1;
    for (int k = 0; k < b.size; ++k) {
      const int p = pos + k * d;
      // Companion of f: ones below the diagonal, -f_i in the last column.
      for (int i = 1; i < d; ++i) m[p + i][p + i - 1] = 1;
      for (int i = 0; i < d; ++i) m[p + i][p + d - 1] = -b.f[i];
      if (k + 1 < b.size)
        for (int i = 0; i < d; ++i) m[p + i][p + d + i] = 1;
    }
    pos += d * b.size;
  }
  return m;
}

// m = E m E^-1 for `steps` random elementary E = I + c e_i e_j^T, c from `multipliers`;
// with +-1 only, an integer m stays integral. Steps that would take a cell beyond `limit` in
// absolute value are skipped (limit 0: no limit).
inline void similarity(QMat& m, std::mt19937& rng, int steps,
                       const std::vector<mpq_class>& multipliers, const mpq_class& limit = 0) {
  const int n = static_cast<int>(m.size());
  if (n < 2) return;
  std::uniform_int_distribution<int> index(0, n - 1);
  std::uniform_int_distribution<std::size_t> pick(0, multipliers.size() - 1);
  for (int s = 0; s < steps; ++s) {
    const int i = index(rng), j = index(rng);
    if (i == j) continue;
    const mpq_class c = multipliers[pick(rng)];
    QMat t = m;
    for (int k = 0; k < n; ++k) t[i][k] += c * t[j][k];
    for (int k = 0; k < n; ++k) t[k][j] -= c * t[k][i];
    bool inside = true;
    if (limit != 0)
      for (const auto& row : t)
        for (const mpq_class& x : row) inside = inside && abs(x) <= limit;
    if (inside) m = t;
  }
}

inline void toFmpz(const mpz_class& z, fmpz_t out) {
  fmpz_set_mpz(out, z.get_mpz_t());
}

// M' = a / den with den the least common denominator; shift 0.
inline void toExact(const QMat& m, exact::internal::ExactMatrix& out) {
  const int n = static_cast<int>(m.size());
  out.n = n;
  out.shift = 0;
  mpz_class den = 1;
  for (const auto& row : m)
    for (const mpq_class& x : row) mpz_lcm(den.get_mpz_t(), den.get_mpz_t(), x.get_den_mpz_t());
  toFmpz(den, out.den.v);
  fmpz_mat_zero(out.a.v);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const mpq_class scaled = m[i][j] * den;
      toFmpz(scaled.get_num(), fmpz_mat_entry(out.a.v, i, j));
    }
}

// f scaled to a primitive integer polynomial.
inline void toFmpzPoly(const QPoly& f, fmpz_poly_t out) {
  mpz_class den = 1;
  for (const mpq_class& c : f) mpz_lcm(den.get_mpz_t(), den.get_mpz_t(), c.get_den_mpz_t());
  fmpz_poly_zero(out);
  exact::internal::Fmpz c;
  for (std::size_t k = 0; k < f.size(); ++k) {
    const mpq_class scaled = f[k] * den;
    toFmpz(scaled.get_num(), c.v);
    fmpz_poly_set_coeff_fmpz(out, static_cast<long>(k), c.v);
  }
  fmpz_poly_primitive_part(out, out);
}

inline mpq_class toMpq(const fmpq_t q) {
  mpq_class r;
  fmpq_get_mpq(r.get_mpq_t(), q);
  return r;
}

inline QMat fromFmpqMat(const fmpq_mat_t m) {
  QMat r = zeroMat(static_cast<int>(fmpq_mat_nrows(m)), static_cast<int>(fmpq_mat_ncols(m)));
  for (long i = 0; i < fmpq_mat_nrows(m); ++i)
    for (long j = 0; j < fmpq_mat_ncols(m); ++j) r[i][j] = toMpq(fmpq_mat_entry(m, i, j));
  return r;
}

inline QMat transpose(const QMat& m) {
  const int r = static_cast<int>(m.size()), c = r == 0 ? 0 : static_cast<int>(m[0].size());
  QMat t = zeroMat(c, r);
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j) t[j][i] = m[i][j];
  return t;
}

// Cells as Reals; exact for the integer and dyadic cells the numeric tests use.
inline Matrix toReal(const QMat& m) {
  Matrix r;
  r.rows = r.cols = static_cast<std::uint8_t>(m.size());
  for (std::size_t i = 0; i < m.size(); ++i)
    for (std::size_t j = 0; j < m.size(); ++j)
      r.cells[i][j] = static_cast<Real>(m[i][j].get_num().get_si()) /
                      static_cast<Real>(m[i][j].get_den().get_si());
  return r;
}

}  // namespace exact_test
