// Matrices of every order and kind for the fuzz runs, built from a Choices source so that one
// seed or one fuzzer input always makes the same ones.
#include "e2e/program_fuzz/generators.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace program_fuzz {
namespace {

Grid zeros(int n) {
  return Grid(static_cast<std::size_t>(n), std::vector<Real>(static_cast<std::size_t>(n), 0));
}

Grid multiply(const Grid& a, const Grid& b) {
  const std::size_t n = a.size();
  Grid c = zeros(static_cast<int>(n));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < n; ++k)
      for (std::size_t j = 0; j < n; ++j) c[i][j] += a[i][k] * b[k][j];
  return c;
}

// A Jordan-type matrix: real blocks J_k(λ) and, with `complexBlocks`, rotation-scaling blocks
// [a -b; b a] (repeated ones chained by identities), on the diagonal.
Grid jordanLike(int n, Choices& c, bool complexBlocks) {
  Grid j = zeros(n);
  static const int values[] = {0, 1, -1, 2, -2, 3, 5};
  int i = 0;
  while (i < n) {
    if (complexBlocks && i + 1 < n && c.percent(40)) {
      const Real a = values[c.below(7)], b = static_cast<Real>(c.between(1, 3));
      const int pairs = (i + 3 < n && c.percent(30)) ? 2 : 1;
      for (int p = 0; p < pairs; ++p) {
        const auto k = static_cast<std::size_t>(i + 2 * p);
        j[k][k] = a, j[k][k + 1] = -b, j[k + 1][k] = b, j[k + 1][k + 1] = a;
        if (p > 0) j[k - 2][k] = 1, j[k - 1][k + 1] = 1;
      }
      i += 2 * pairs;
      continue;
    }
    const Real lambda = values[c.below(c.percent(50) ? 3 : 7)];
    const int size = std::min(n - i, c.between(1, 4));
    for (int k = 0; k < size; ++k) {
      const auto d = static_cast<std::size_t>(i + k);
      j[d][d] = lambda;
      if (k > 0) j[d - 1][d] = 1;
    }
    i += size;
  }
  return j;
}

// S J S^-1 with S unimodular (a product of elementary integer row operations), so that the
// result is an integer matrix with exactly the Jordan structure of J.
Grid similarInteger(const Grid& j, Choices& c) {
  const int n = static_cast<int>(j.size());
  Grid s = zeros(n), si = zeros(n);
  for (int i = 0; i < n; ++i) s[i][i] = si[i][i] = 1;
  const int steps = c.between(n, 2 * n);
  for (int t = 0; t < steps; ++t) {
    const int a = c.between(0, n - 1), b = c.between(0, n - 1);
    if (a == b) continue;
    const Real f = c.percent(50) ? 1 : -1;
    // s := E s with E = I + f e_a e_b^T; s^-1 := s^-1 E^-1.
    for (int k = 0; k < n; ++k) s[a][k] += f * s[b][k];
    for (int k = 0; k < n; ++k) si[k][b] -= f * si[k][a];
  }
  return multiply(multiply(s, j), si);
}

Real randomReal(Choices& c) {
  const Real mant = static_cast<Real>(c.between(-99999, 99999)) / 10000;
  return mant;
}

// ±10^k or ±10^-k for k in lo..hi. Every choice is drawn in a statement of its own: operands of
// one expression are evaluated in an order the compiler picks, and a run must be the same run
// whichever compiler built it.
Real powerOfTen(Choices& c, int lo, int hi, bool small) {
  const int k = c.between(lo, hi);
  const bool negative = c.percent(50);
  const Real x = std::pow(10.0L, static_cast<Real>(small ? -k : k));
  return negative ? -x : x;
}

Real extremeReal(Choices& c) {
  switch (c.weighted({3, 3, 2, 2, 1, 1, 1, 1})) {
    case 0:
      return powerOfTen(c, 100, 4900, false);
    case 1:
      return powerOfTen(c, 100, 4900, true);
    case 2:
      return randomReal(c);
    case 3:
      return 0;
    case 4:
      return LDBL_MAX * (c.percent(50) ? -1 : 1);
    case 5:
      return LDBL_MIN;
    case 6:
      return LDBL_TRUE_MIN * static_cast<Real>(c.between(1, 1000));  // subnormal
    default:
      return -0.0L;
  }
}

}  // namespace

Grid makeMatrix(Kind kind, int n, Choices& c) {
  Grid g = zeros(n);
  const auto N = static_cast<std::size_t>(n);
  switch (kind) {
    case Kind::smallIntegers:
      for (auto& r : g)
        for (Real& x : r) x = c.between(-9, 9);
      break;
    case Kind::sparse:
      for (auto& r : g)
        for (Real& x : r) x = c.percent(20) ? c.between(-5, 5) : 0;
      break;
    case Kind::scalar: {
      const Real v = c.between(-3, 3);
      for (std::size_t i = 0; i < N; ++i) g[i][i] = v;
      break;
    }
    case Kind::zero:
      break;
    case Kind::repeatedDiagonal:
      for (std::size_t i = 0; i < N; ++i) g[i][i] = c.between(-1, 1);
      g = similarInteger(g, c);
      break;
    case Kind::defective:
      g = similarInteger(jordanLike(n, c, false), c);
      break;
    case Kind::complexPairs:
      g = similarInteger(jordanLike(n, c, true), c);
      break;
    case Kind::triangularRepeated:
      for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i; j < N; ++j) g[i][j] = i == j ? 2 : c.between(-3, 3);
      break;
    case Kind::nilpotent:
      for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j) g[i][j] = c.between(-2, 2);
      g = similarInteger(g, c);
      break;
    case Kind::rankOne: {
      std::vector<Real> u(N), w(N);
      for (std::size_t i = 0; i < N; ++i) u[i] = c.between(-3, 3), w[i] = c.between(-3, 3);
      for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j) g[i][j] = u[i] * w[j];
      break;
    }
    case Kind::hilbert:
      for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j) g[i][j] = 1.0L / static_cast<Real>(i + j + 1);
      break;
    case Kind::permutation: {
      std::vector<std::size_t> p(N);
      for (std::size_t i = 0; i < N; ++i) p[i] = i;
      for (std::size_t i = N - 1; i > 0; --i)
        std::swap(p[i], p[c.below(static_cast<unsigned>(i + 1))]);
      for (std::size_t i = 0; i < N; ++i) g[i][p[i]] = 1;
      break;
    }
    case Kind::decimals:
      for (auto& r : g)
        for (Real& x : r) x = randomReal(c);
      break;
    case Kind::huge:
      for (auto& r : g)
        for (Real& x : r) x = c.percent(70) ? powerOfTen(c, 300, 4900, false) : c.between(-9, 9);
      break;
    case Kind::tiny:
      for (auto& r : g)
        for (Real& x : r) x = c.percent(70) ? powerOfTen(c, 300, 4940, true) : c.between(-9, 9);
      break;
    case Kind::mixedMagnitudes:
    case Kind::count:
      for (auto& r : g)
        for (Real& x : r) x = extremeReal(c);
      break;
  }
  return g;
}

Kind chooseKind(Choices& c) {
  return static_cast<Kind>(c.below(static_cast<unsigned>(Kind::count)));
}

std::string typedNumber(Real x) {
  char buf[64];
  if (x == std::floor(x) && std::fabs(x) < 1e15L)
    std::snprintf(buf, sizeof buf, "%.0Lf", x);
  else
    std::snprintf(buf, sizeof buf, "%.6Lg", x);
  return buf;
}

std::string oddToken(Choices& c) {
  static const char* const good[] = {"1/3",    "-2/7",  "2^10", "2^-1",  "-2^3",  "2,5",     "1e-3",
                                     "+4",     ".5",    "5.",   "3/4",   "1e300", "-1e-300", "0.0",
                                     "1e4932", "2^0.5", "1E2",  "00012", "-0"};
  static const char* const bad[] = {"1/0",   "0^2",    "-0^2",   "1e99999",   "1e-99999x", "abc",
                                    "--3",   "1/2/3",  "2^^3",   "1e",        ".",         "-",
                                    "1,5,5", "1e4933", "9^9999", "1/1e-4940", "*",         "1..2"};
  if (c.percent(75)) return good[c.below(sizeof good / sizeof *good)];
  return bad[c.below(sizeof bad / sizeof *bad)];
}

}  // namespace program_fuzz
