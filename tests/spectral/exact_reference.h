// tests/spectral/exact_reference.h: exact references for the spectral checks, in GMP: the
// characteristic polynomial of a rational matrix by Berkowitz's division-free method, its
// square-free factorisation (so every multiplicity is exact), and all roots of each factor
// to about 90 digits by Aberth's iteration.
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

// 320 bits hold about 96 decimal digits, a few more than the 1e-90 at which aberthRoots stops.
constexpr int kRootBits = 320;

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

}  // namespace spectral_test
