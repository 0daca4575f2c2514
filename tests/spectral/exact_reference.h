// tests/spectral/exact_reference.h: exact references for the spectral checks, in GMP: the
// characteristic polynomial of a rational matrix by Berkowitz's division-free method, its
// square-free factorisation (so every multiplicity is exact), and all roots of each factor
// by Aberth's iteration at 768 bits (a cluster of ten roots within 1e-17 of each other needs
// about 570 bits before its roots come apart). Also the exact matrix the program reads from its
// cells, correct rounding to Real, exact ranks of f(A)^t, and the spectral structure by groups
// of roots that share a Jordan structure.
#pragma once

#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/matrix.h"
#include "base/real.h"
#include "equation/solver.h"

namespace spectral_test {

using QMatrix = std::vector<std::vector<mpq_class>>;  // 0-based, n x n
using QPoly = std::vector<mpq_class>;                 // coefficient k of x^k

constexpr int kRootBits = 768;

// Exact value of a finite long double.
inline mpq_class exactValue(Real x) {
  // The cast keeps the leading 53 bits and the subtraction gives what it rounded away. That rest
  // is short enough to fit a second double, and GMP converts doubles to rationals without
  // rounding, so hi + lo is x itself.
  const double hi = static_cast<double>(x);
  const double lo = static_cast<double>(x - static_cast<Real>(hi));
  mpq_class q(hi);
  q += mpq_class(lo);
  return q;
}

// Matrix cells count from 1 and QMatrix from 0, hence the shift. Only m.rows is read, so m must be
// square.
inline QMatrix exactMatrix(const Matrix& m) {
  const int n = m.rows;
  QMatrix a(n, std::vector<mpq_class>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[i][j] = exactValue(m.cell(i + 1, j + 1));
  return a;
}

// det(xI - A) by Berkowitz's method.
inline QPoly charPoly(const QMatrix& a) {
  // Round r extends the polynomial of the leading (r-1) x (r-1) block to that of the r x r block.
  // For (1 2; 3 4), round 1 gives q = {1, -1}; round 2 has t = {1, -4, -6} and gives {1, -4 - 1,
  // -6 + 4}, which is x^2 - 5x - 2. An empty matrix gives the constant 1.
  const int n = static_cast<int>(a.size());
  std::vector<mpq_class> q{1};  // highest power first
  for (int r = 1; r <= n; ++r) {
    std::vector<mpq_class> t(r + 1);
    t[0] = 1;
    t[1] = -a[r - 1][r - 1];
    std::vector<mpq_class> v(r - 1), w(r - 1);
    for (int i = 0; i < r - 1; ++i) v[i] = a[i][r - 1];
    // v holds the block's power k - 2 applied to the new column, so t[k] is minus the new row
    // times that vector. The last round needs no further power and leaves early.
    for (int k = 2; k <= r; ++k) {
      mpq_class rv = 0;
      for (int j = 0; j < r - 1; ++j) rv += a[r - 1][j] * v[j];
      t[k] = -rv;
      if (k == r) break;
      for (int i = 0; i < r - 1; ++i) {
        mpq_class s = 0;
        for (int j = 0; j < r - 1; ++j) s += a[i][j] * v[j];
        w[i] = s;
      }
      v.swap(w);
    }
    std::vector<mpq_class> next(r + 1);
    // Multiplies by the lower triangular Toeplitz matrix whose first column is t; q still has r
    // entries here, which bounds j.
    for (int i = 0; i <= r; ++i)
      for (int j = 0; j <= i && j <= r - 1; ++j) next[i] += t[i - j] * q[j];
    q.swap(next);
  }
  // q runs from the highest power down, QPoly from the constant up.
  QPoly p(n + 1);
  for (int k = 0; k <= n; ++k) p[k] = q[n - k];
  return p;
}

// The zero polynomial also reports degree 0, so callers that must tell it from a constant ask
// isZero. The vector must have at least one coefficient.
inline int degreeOf(const QPoly& p) {
  int d = static_cast<int>(p.size()) - 1;
  while (d > 0 && p[d] == 0) --d;
  return d;
}

inline QPoly trimmed(QPoly p) {
  p.resize(degreeOf(p) + 1);
  return p;
}

// After trimming, the last coefficient is zero only for the zero polynomial, which is returned as
// it is.
inline QPoly monic(QPoly p) {
  p = trimmed(p);
  const mpq_class lead = p.back();
  if (lead != 0)
    for (auto& c : p) c /= lead;
  return p;
}

// A constant yields {0} and not an empty vector, because monic reads back() and needs a
// coefficient there.
inline QPoly derivative(const QPoly& p) {
  if (p.size() <= 1) return QPoly{0};
  QPoly d(p.size() - 1);
  for (std::size_t k = 1; k < p.size(); ++k) d[k - 1] = p[k] * static_cast<long>(k);
  return d;
}

inline bool isZero(const QPoly& p) {
  return std::all_of(p.begin(), p.end(), [](const mpq_class& c) { return c == 0; });
}

// Quotient and remainder of a / b, b not zero.
inline void divide(const QPoly& a, const QPoly& b, QPoly& quot, QPoly& rem) {
  // rem is written before b is read, so the two must not be the same object.
  rem = trimmed(a);
  const QPoly bb = trimmed(b);
  const int db = degreeOf(bb);
  // At least one entry, so that a divisor of higher degree leaves the quotient {0}. For (x^2 - 1)
  // / (x - 1), quot has two entries, both become 1, and rem ends as {0}.
  quot.assign(std::max(1, degreeOf(rem) - db + 1), 0);
  while (!isZero(rem) && degreeOf(rem) >= db) {
    const int dr = degreeOf(rem);
    // Rational arithmetic cancels the leading term exactly, so trimming lowers the degree on every
    // pass and the loop must end.
    const mpq_class f = rem[dr] / bb[db];
    quot[dr - db] = f;
    for (int k = 0; k <= db; ++k) rem[dr - db + k] -= f * bb[k];
    rem = trimmed(rem);
    if (dr == 0) break;
  }
}

// Euclid's algorithm; with exact coefficients the test for a zero remainder needs no tolerance.
// Coprime inputs give {1}, and the monic result makes the answer unique.
inline QPoly gcd(QPoly a, QPoly b) {
  a = trimmed(a);
  b = trimmed(b);
  while (!isZero(b)) {
    QPoly q, r;
    divide(a, b, q, r);
    a = b;
    b = r;
  }
  return monic(a);
}

// Yun's square-free factorisation: factors[i] holds the roots of multiplicity i + 1.
inline std::vector<QPoly> squareFree(const QPoly& p) {
  // c keeps each root one time fewer than p, and w holds each distinct root once. For (x - 1)(x -
  // 2)^2, c = x - 2 and w = (x - 1)(x - 2); the first pass stores x - 1, the second x - 2.
  std::vector<QPoly> factors;
  QPoly a = monic(p);
  QPoly b = derivative(a);
  QPoly c = gcd(a, b);
  QPoly q, r;
  divide(a, c, q, r);
  QPoly w = q;
  while (degreeOf(w) > 0 || degreeOf(c) > 0) {
    const QPoly y = gcd(w, c);
    QPoly z;
    divide(w, y, z, r);
    // A multiplicity without roots still stores the constant 1, since the index carries the
    // multiplicity: (x - 1)^2 gives {1}, then x - 1.
    factors.push_back(monic(z));
    w = y;
    QPoly c2;
    divide(c, y, c2, r);
    c = c2;
    if (degreeOf(w) == 0 && degreeOf(c) == 0) break;
  }
  return factors;
}

// Precision is set at construction, because an mpf_class made without it takes GMP's default, far
// below 320 bits.
struct ExactRoot {
  mpf_class re{0, kRootBits}, im{0, kRootBits};
  int multiplicity = 1;
};

// std::complex is specified only for the built-in floating types, so the complex arithmetic is
// written out here. A fresh CF is zero, which the sums in aberthRoots start from.
struct CF {
  mpf_class re{0, kRootBits}, im{0, kRootBits};
};
inline CF mul(const CF& a, const CF& b) {
  CF r;
  r.re = a.re * b.re - a.im * b.im;
  r.im = a.re * b.im + a.im * b.re;
  return r;
}
inline CF sub(const CF& a, const CF& b) {
  CF r;
  r.re = a.re - b.re;
  r.im = a.im - b.im;
  return r;
}
inline CF add(const CF& a, const CF& b) {
  CF r;
  r.re = a.re + b.re;
  r.im = a.im + b.im;
  return r;
}
// Multiplies through by the conjugate of b. b must not be zero, as GMP floats have no infinity to
// return.
inline CF div(const CF& a, const CF& b) {
  mpf_class d(b.re * b.re + b.im * b.im, kRootBits);
  CF r;
  r.re = (a.re * b.re + a.im * b.im) / d;
  r.im = (a.im * b.re - a.re * b.im) / d;
  return r;
}
// Left squared to save the root; callers square their tolerances to match.
inline mpf_class absSquare(const CF& a) {
  return mpf_class(a.re * a.re + a.im * a.im, kRootBits);
}

// All roots of a square-free polynomial: Aberth's iteration in long double to get close, then
// in 320-bit arithmetic until the corrections are below 1e-90 of the root size.
inline std::vector<CF> aberthRoots(const QPoly& pin) {
  // The roots must be distinct: at a multiple root the derivative vanishes too, and f / fp would
  // lose its meaning and its fast convergence.
  const QPoly p = monic(pin);
  const int n = degreeOf(p);
  std::vector<CF> roots;
  if (n == 0) return roots;
  using C = std::complex<long double>;
  std::vector<long double> cl(n + 1);
  for (int k = 0; k <= n; ++k) cl[k] = static_cast<long double>(p[k].get_d());
  long double radius = 0;
  // Sizes the starting circle from the coefficients: x^2 - 5x - 2 gives max(sqrt(2), 5) * 1.1 =
  // 5.5. The floor of 0.5 keeps the points apart when all lower coefficients are zero.
  for (int k = 0; k < n; ++k) radius = std::max(radius, std::pow(std::fabs(cl[k]), 1.0L / (n - k)));
  radius = std::max(radius * 1.1L, 0.5L);
  std::vector<C> z(n);
  // The turn of 0.4 takes the points off the real axis. Two points at plus and minus radius would
  // stay real up to rounding, and could not reach the roots of x^2 + 1.
  for (int k = 0; k < n; ++k) z[k] = std::polar(radius, 2 * M_PIl * k / n + 0.4L);
  for (int it = 0; it < 500; ++it) {
    long double worst = 0;
    for (int k = 0; k < n; ++k) {
      C f = cl[n], fp = 0;
      for (int j = n - 1; j >= 0; --j) {
        // Horner for value and derivative together; fp has to come first because it uses f from
        // before this step.
        fp = fp * z[k] + f;
        f = f * z[k] + cl[j];
      }
      if (std::abs(f) == 0) continue;
      const C ratio = f / fp;
      C s = 0;
      for (int j = 0; j < n; ++j)
        if (j != k) s += 1.0L / (z[k] - z[j]);
      // Newton's step corrected by the pull of the other points, which keeps two of them from
      // settling on one root.
      const C step = ratio / (1.0L - ratio * s);
      if (std::isfinite(step.real()) && std::isfinite(step.imag())) z[k] -= step;
      worst = std::max(worst, std::abs(step) / std::max(1.0L, std::abs(z[k])));
    }
    if (worst < 1e-17L) break;
  }
  std::vector<mpf_class> c(n + 1, mpf_class(0, kRootBits));
  for (int k = 0; k <= n; ++k) c[k] = mpf_class(p[k], kRootBits);
  roots.resize(n);
  for (int k = 0; k < n; ++k) {
    // mpf_class takes no long double, so the value goes in as two doubles, as in exactValue.
    roots[k].re = static_cast<double>(z[k].real());
    roots[k].re += static_cast<double>(z[k].real() -
                                       static_cast<long double>(static_cast<double>(z[k].real())));
    roots[k].im = static_cast<double>(z[k].imag());
    roots[k].im += static_cast<double>(z[k].imag() -
                                       static_cast<long double>(static_cast<double>(z[k].imag())));
  }
  const mpf_class tiny("1e-90", kRootBits);
  // The same iteration on the unrounded coefficients, started close enough that few rounds are
  // needed. Each point is replaced at once, so later points in the round already use it.
  for (int it = 0; it < 300; ++it) {
    bool done = true;
    for (int k = 0; k < n; ++k) {
      CF f, fp;
      f.re = c[n];
      for (int j = n - 1; j >= 0; --j) {
        fp = add(mul(fp, roots[k]), f);
        f = mul(f, roots[k]);
        f.re += c[j];
      }
      if (absSquare(f) == 0) continue;
      const CF ratio = div(f, fp);
      CF s;
      for (int j = 0; j < n; ++j) {
        if (j == k) continue;
        CF one;
        one.re = 1;
        s = add(s, div(one, sub(roots[k], roots[j])));
      }
      CF one;
      one.re = 1;
      const CF step = div(ratio, sub(one, mul(ratio, s)));
      roots[k] = sub(roots[k], step);
      // Below size 1 the limit is absolute, so a root at or near zero can also satisfy it.
      mpf_class size = absSquare(roots[k]);
      if (size < 1) size = 1;
      if (absSquare(step) > tiny * tiny * size) done = false;
    }
    if (done) break;
  }
  return roots;
}

// The roots of det(xI - A) with their exact multiplicities; roots with |im| below 1e-60 of
// their size are made exactly real (a real polynomial's real roots).
inline std::vector<ExactRoot> exactEigenvalues(const QMatrix& a) {
  const std::vector<QPoly> factors = squareFree(charPoly(a));
  std::vector<ExactRoot> out;
  const mpf_class tiny("1e-60", kRootBits);
  for (std::size_t i = 0; i < factors.size(); ++i) {
    // Constant factors only hold the place of an unused multiplicity.
    if (degreeOf(factors[i]) == 0) continue;
    for (const CF& z : aberthRoots(factors[i])) {
      ExactRoot r;
      r.re = z.re;
      r.im = z.im;
      mpf_class size = absSquare(z);
      if (size < 1) size = 1;
      // The cut lies far above the 1e-90 error left by the iteration, so rounding residue on a
      // real root falls under it.
      if (r.im * r.im <= tiny * tiny * size) r.im = 0;
      r.multiplicity = static_cast<int>(i) + 1;
      out.push_back(r);
    }
  }
  return out;
}

// The coefficient equals the exact one, or is its nearest Real where that is not an integer of
// 64 bits.
inline bool sameCoefficient(Real c, const mpq_class& exact) {
  // Must precede exactValue, as a NaN or infinity has no rational value.
  if (!std::isfinite(c)) return false;
  const mpq_class v = exactValue(c);
  if (v == exact) return true;
  const Real ulp = std::nextafter(std::fabs(c), INFINITY) - std::fabs(c);
  // Below 2^64 only equality passes. From there on half a spacing is allowed: at 2^64 the spacing
  // is 2, so an exact value of 2^64 + 1 is accepted.
  if (std::fabs(c) < 0x1p64L) return false;
  mpq_class diff = v - exact;
  if (diff < 0) diff = -diff;
  return diff * 2 <= exactValue(ulp);
}

inline double relativeError(Real re, Real im, const ExactRoot& r) {
  // The subtraction runs in 320 bits and only the final quotient becomes a double, so cancellation
  // costs no digits. Roots smaller than 1 are measured absolutely: 3.003 for 3 and 0.501 for 0.5
  // both give about 0.001.
  mpf_class dr(exactValue(re), kRootBits), di(exactValue(im), kRootBits);
  dr -= r.re;
  di -= r.im;
  mpf_class size(r.re * r.re + r.im * r.im, kRootBits);
  if (size < 1) size = 1;
  mpf_class e(dr * dr + di * di, kRootBits);
  e /= size;
  return std::sqrt(e.get_d());
}

// --- The matrix the program analyses and correctly rounded values.

// The simplest fraction in the open interval (lo, hi), 0 <= lo < hi: the smallest integer there,
// else by the continued fraction of the fractional parts.
inline mpq_class simplestBetween(const mpq_class& lo, const mpq_class& hi) {
  mpz_class fl;
  mpz_fdiv_q(fl.get_mpz_t(), lo.get_num_mpz_t(), lo.get_den_mpz_t());
  if (mpq_class(fl + 1) < hi) return mpq_class(fl + 1);
  const mpq_class a = lo - fl, b = hi - fl;  // 0 <= a < b <= 1
  if (a == 0) {
    const mpq_class inv = 1 / b;
    mpz_class k;
    mpz_fdiv_q(k.get_mpz_t(), inv.get_num_mpz_t(), inv.get_den_mpz_t());
    return mpq_class(fl) + mpq_class(1, 1) / mpq_class(k + 1);
  }
  return mpq_class(fl) + 1 / simplestBetween(1 / b, 1 / a);
}

// The exact value the program gives a finite cell: integers as they are; otherwise the simplest
// fraction p/q that rounds to x when q <= 2^20 and q^2 times the width of x's rounding interval
// is at most 2^-20, else x's binary value.
inline mpq_class programCell(Real x) {
  const mpq_class v = exactValue(x);
  if (x == std::trunc(x)) return v;
  const mpq_class lo = (exactValue(std::nextafter(x, -HUGE_VALL)) + v) / 2;
  const mpq_class hi = (exactValue(std::nextafter(x, HUGE_VALL)) + v) / 2;
  mpq_class f = x > 0 ? simplestBetween(lo, hi) : mpq_class(-simplestBetween(-hi, -lo));
  const mpz_class q = f.get_den();
  const long limit = 1L << 20;
  if (q > limit) return v;
  const mpq_class chance = (hi - lo) * q * q * limit;
  return chance > 1 ? v : f;
}

inline QMatrix programMatrix(const Matrix& m) {
  QMatrix a(m.rows, std::vector<mpq_class>(m.rows));
  for (int i = 0; i < m.rows; ++i)
    for (int j = 0; j < m.rows; ++j) a[i][j] = programCell(m.cell(i + 1, j + 1));
  return a;
}

// The Real nearest to x (ties to even), x within the normal range.
inline Real nearestReal(const mpf_class& x) {
  if (x == 0) return 0;
  long e = 0;
  mpf_get_d_2exp(&e, x.get_mpf_t());  // |x| = d 2^e, d in [0.5, 1)
  mpf_class m(abs(x), std::max<mp_bitcnt_t>(x.get_prec(), 128) + 64);
  if (e < 64)
    mpf_mul_2exp(m.get_mpf_t(), m.get_mpf_t(), static_cast<mp_bitcnt_t>(64 - e));
  else
    mpf_div_2exp(m.get_mpf_t(), m.get_mpf_t(), static_cast<mp_bitcnt_t>(e - 64));
  mpz_class i(m);  // truncated: 2^63 <= i < 2^64
  const mpf_class rest = m - mpf_class(i);
  if (rest > 0.5 || (rest == 0.5 && mpz_odd_p(i.get_mpz_t()))) ++i;
  const Real r = i == mpz_class(1) << 64
                     ? std::ldexp(1.0L, static_cast<int>(e))
                     : std::ldexp(static_cast<Real>(i.get_ui()), static_cast<int>(e - 64));
  return x < 0 ? -r : r;
}
inline Real nearestReal(const mpq_class& q) {
  return nearestReal(mpf_class(q, 640));
}

// r is the Real `rounded` or one of its two neighbours.
inline bool withinOneUnit(Real r, Real rounded) {
  return r == rounded || r == std::nextafter(rounded, HUGE_VALL) ||
         r == std::nextafter(rounded, -HUGE_VALL);
}

// --- Exact ranks over Q, in integers.
using ZMatrix = std::vector<std::vector<mpz_class>>;

// Fraction-free elimination (Bareiss): every entry stays a minor of the matrix, so each
// division is exact.
inline int rankOf(ZMatrix a) {
  const int rows = static_cast<int>(a.size());
  const int cols = rows == 0 ? 0 : static_cast<int>(a[0].size());
  int r = 0;
  mpz_class prev = 1;
  for (int c = 0; c < cols && r < rows; ++c) {
    int p = r;
    while (p < rows && a[p][c] == 0) ++p;
    if (p == rows) continue;
    std::swap(a[p], a[r]);
    for (int i = r + 1; i < rows; ++i) {
      for (int j = c + 1; j < cols; ++j) {
        a[i][j] = a[r][c] * a[i][j] - a[i][c] * a[r][j];
        mpz_divexact(a[i][j].get_mpz_t(), a[i][j].get_mpz_t(), prev.get_mpz_t());
      }
      a[i][c] = 0;
    }
    prev = a[r][c];
    ++r;
  }
  return r;
}

inline ZMatrix product(const ZMatrix& a, const ZMatrix& b) {
  const std::size_t n = a.size();
  ZMatrix c(n, std::vector<mpz_class>(n));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < n; ++k)
      if (a[i][k] != 0)
        for (std::size_t j = 0; j < n; ++j) c[i][j] += a[i][k] * b[k][j];
  return c;
}

// A positive integer multiple of f(A), f with rational coefficients.
inline ZMatrix scaledPolynomialOf(const QMatrix& a, const QPoly& f) {
  const int n = static_cast<int>(a.size());
  mpz_class d = 1;  // common denominator of A: A = B / d
  for (const auto& row : a)
    for (const mpq_class& x : row) mpz_lcm(d.get_mpz_t(), d.get_mpz_t(), x.get_den_mpz_t());
  ZMatrix b(n, std::vector<mpz_class>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) b[i][j] = mpz_class(a[i][j] * d);
  const QPoly g = trimmed(f);
  mpz_class cd = 1;
  for (const mpq_class& c : g) mpz_lcm(cd.get_mpz_t(), cd.get_mpz_t(), c.get_den_mpz_t());
  const int deg = degreeOf(g);
  // d^deg f(A) by Horner: H = c_deg I, then H = H B + c_k d^(deg - k) I.
  ZMatrix h(n, std::vector<mpz_class>(n));
  for (int i = 0; i < n; ++i) h[i][i] = mpz_class(g[deg] * cd);
  mpz_class power = 1;
  for (int k = deg - 1; k >= 0; --k) {
    power *= d;
    h = product(h, b);
    const mpz_class c = mpz_class(g[k] * cd) * power;
    for (int i = 0; i < n; ++i) h[i][i] += c;
  }
  return h;
}

// nullity(f(A)^t) for t = 0..n, f having `roots` roots of multiplicity `multiplicity` each:
// the powers stop where the nullity reaches their count.
inline std::vector<int> nullities(const QMatrix& a, const QPoly& f, int roots, int multiplicity) {
  const int n = static_cast<int>(a.size());
  std::vector<int> out(n + 1, 0);
  const ZMatrix h = scaledPolynomialOf(a, f);
  ZMatrix power = h;
  for (int t = 1; t <= n; ++t) {
    if (t > 1 && out[t - 1] < roots * multiplicity) power = product(power, h);
    out[t] = out[t - 1] == roots * multiplicity ? out[t - 1] : n - rankOf(power);
  }
  return out;
}

// --- The spectral structure of a rational matrix, by groups of roots that share a Jordan
// structure: one rational eigenvalue, or the irrational roots of one square-free factor.
struct RootGroup {
  int multiplicity = 0;  // of each root
  int degree = 0;        // number of roots, conjugates included
  bool rational = false;
  mpq_class value;           // the eigenvalue, when rational
  std::vector<CF> roots;     // the roots with im >= 0
  std::vector<int> nullity;  // t = 0..n: nullity of f(A)^t, f the group's factor
};

struct Structure {
  QPoly charPoly;
  std::vector<RootGroup> groups;
};

inline mpq_class evaluate(const QPoly& p, const mpq_class& x) {
  mpq_class v = 0;
  for (int k = degreeOf(p); k >= 0; --k) v = v * x + p[k];
  return v;
}

// A rational root of p within 1e-80 of x, found among the convergents of x's continued fraction.
inline bool rationalRoot(const QPoly& p, const mpf_class& x, mpq_class& root) {
  if (abs(x) < mpf_class("1e-60", kRootBits) && evaluate(p, 0) == 0) {
    root = 0;
    return true;
  }
  mpz_class h0 = 1, h1 = 0, k0 = 0, k1 = 1;  // convergents h/k
  mpf_class y(x, kRootBits);
  for (int step = 0; step < 300; ++step) {
    const mpz_class a(floor(y));
    const mpz_class h = a * h0 + h1, k = a * k0 + k1;
    h1 = h0;
    h0 = h;
    k1 = k0;
    k0 = k;
    const mpq_class c(h, k);
    const mpf_class distance = abs(mpf_class(c, kRootBits) - x);
    if (distance < mpf_class("1e-60", kRootBits) * (1 + abs(x)) && evaluate(p, c) == 0) {
      root = c;
      return true;
    }
    const mpf_class rest = y - mpf_class(a, kRootBits);
    if (rest == 0 || distance < mpf_class("1e-85", kRootBits) * (1 + abs(x))) return false;
    y = 1 / rest;
  }
  return false;
}

inline Structure referenceStructure(const QMatrix& a) {
  Structure s;
  s.charPoly = charPoly(a);
  const std::vector<QPoly> factors = squareFree(s.charPoly);
  const mpf_class tiny("1e-80", kRootBits);
  for (std::size_t i = 0; i < factors.size(); ++i) {
    if (degreeOf(factors[i]) == 0) continue;
    const int mult = static_cast<int>(i) + 1;
    RootGroup rest;
    rest.multiplicity = mult;
    QPoly h = factors[i];
    for (CF z : aberthRoots(factors[i])) {
      mpf_class size = absSquare(z);
      if (size < 1) size = 1;
      if (z.im * z.im <= tiny * tiny * size) z.im = 0;
      if (z.re * z.re <= tiny * tiny * size) z.re = 0;
      if (z.im < 0) continue;
      mpq_class r;
      if (z.im == 0 && rationalRoot(factors[i], z.re, r)) {
        RootGroup g;
        g.multiplicity = mult;
        g.degree = 1;
        g.rational = true;
        g.value = r;
        z.re = mpf_class(r, kRootBits);
        g.roots.push_back(z);
        g.nullity = nullities(a, QPoly{-r, 1}, 1, mult);
        s.groups.push_back(g);
        QPoly q, rem;
        divide(h, QPoly{-r, 1}, q, rem);
        h = q;
      } else {
        rest.roots.push_back(z);
      }
    }
    rest.degree = degreeOf(h);
    if (rest.degree > 0) {
      rest.nullity = nullities(a, h, rest.degree, mult);
      s.groups.push_back(rest);
    }
  }
  return s;
}

// The solution of B w = rhs whose components at the free columns of B's reduced echelon form
// are those of `guide`: false when B w = rhs has none.
inline bool solveGuided(const QMatrix& b, const std::vector<mpq_class>& rhs,
                        const std::vector<mpq_class>& guide, std::vector<mpq_class>& w) {
  const int n = static_cast<int>(b.size());
  QMatrix r = b;
  for (int i = 0; i < n; ++i) r[i].push_back(rhs[i]);
  std::vector<int> pivots;
  int row = 0;
  for (int c = 0; c < n && row < n; ++c) {
    int p = row;
    while (p < n && r[p][c] == 0) ++p;
    if (p == n) continue;
    std::swap(r[p], r[row]);
    const mpq_class inv = 1 / r[row][c];
    for (int j = c; j <= n; ++j) r[row][j] *= inv;
    for (int i = 0; i < n; ++i) {
      if (i == row || r[i][c] == 0) continue;
      const mpq_class f = r[i][c];
      for (int j = c; j <= n; ++j) r[i][j] -= f * r[row][j];
    }
    pivots.push_back(c);
    ++row;
  }
  for (int i = row; i < n; ++i)
    if (r[i][n] != 0) return false;
  w = guide;
  for (int i = 0; i < row; ++i) {
    mpq_class v = r[i][n];
    for (int j = 0; j < n; ++j)
      if (j != pivots[i] && std::find(pivots.begin(), pivots.end(), j) == pivots.end())
        v -= r[i][j] * guide[j];
    w[pivots[i]] = v;
  }
  return true;
}

}  // namespace spectral_test
