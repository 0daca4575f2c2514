// Certified roots of one irreducible factor g over Z from close approximations, in
// double-double arithmetic: Newton's steps on each real root and on the upper member of each
// pair, then each root's inclusion disc of radius d |g(z) / g'(z)| (g'/g is the sum of
// 1 / (z - root), so the disc holds a root), with every rounding of the evaluations bounded as
// they run. d pairwise disjoint discs hold one root each; a disc about a real centre then holds
// a real root (its conjugate lies in the same disc). Where the discs are not sharp enough to
// fix every part, overlap, reach across the midpoint between two Reals, or a number leaves the
// safe range, the ball arithmetic of roots.cpp takes over; this path only saves its time on the
// common case (well separated roots).
#include <flint/fmpz.h>
#include <flint/fmpz_poly.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>

#include "exact/internal.h"

namespace exact::internal {
namespace {

// A double-word number hi + lo, |lo| <= ulp(hi) / 2.
struct Dd {
  double hi = 0, lo = 0;
};

inline Dd twoSum(double a, double b) {
  const double s = a + b, bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
inline Dd fastTwoSum(double a, double b) {  // |a| >= |b| or a = 0
  const double s = a + b;
  return {s, b - (s - a)};
}
inline Dd twoProd(double a, double b) {
  const double p = a * b;
  return {p, __builtin_fma(a, b, -p)};
}
// Relative error at most 3u^2 + 13u^3 (u = 2^-53), cancellation included.
inline Dd add(Dd x, Dd y) {
  const Dd s = twoSum(x.hi, y.hi), t = twoSum(x.lo, y.lo);
  const Dd v = fastTwoSum(s.hi, s.lo + t.hi);
  return fastTwoSum(v.hi, t.lo + v.lo);
}
inline Dd neg(Dd x) {
  return {-x.hi, -x.lo};
}
// Relative error at most 5u^2.
inline Dd mul(Dd x, Dd y) {
  const Dd c = twoProd(x.hi, y.hi);
  const double t = __builtin_fma(x.lo, y.hi, __builtin_fma(x.hi, y.lo, x.lo * y.lo));
  return fastTwoSum(c.hi, c.lo + t);
}
inline Dd mul(Dd x, double y) {
  return mul(x, Dd{y, 0});
}
// x / y with a relative error below 2^-98 (one correction of the double quotient).
inline Dd div(Dd x, Dd y) {
  const double q1 = x.hi / y.hi;
  const Dd r = add(x, neg(mul(y, q1)));
  return fastTwoSum(q1, r.hi / y.hi);
}

struct Complex {
  Dd re, im;
};

// The evaluation's error is bounded as it runs: a Horner step acc z + g_k in double-words errs by
// at most kStepError |acc| |z| (a complex product: sqrt 2 (5 + 3) u^2 with the terms of higher
// order, u = 2^-53; then the sum, 3u^2) and kTermError |g_k| (the sum, and g_k's own rounding to
// a double-word, 4u^2); the errors so far grow by |z|. Underflow adds less than 2^-1000 of
// sum |G_k| |z|^k (whose constant term is at least 2^-900 and leading one at least 1).
constexpr double kStepError = 15 * 0x1p-106;
constexpr double kTermError = 8 * 0x1p-106;
// The same for the slope in plain double from coefficients k g_k rounded once: 2^-44 covers
// gamma_40 of the complex products (2 sqrt 2 u each), the coefficients' 2^-51 and z rounded to
// double (d 2^-53).
constexpr double kSlopeError = 0x1p-44;
// Bound computations are rounded to nearest: this factor covers their own few dozen roundings.
constexpr double kMargin = 1 + 0x1p-40;
// Every part's disc radius at most 2^-80 of its size: 64 bits and a margin fix its nearest Real
// (the ball arithmetic asks 70).
constexpr double kSharp = 0x1p-80;
// Magnitudes kept far from overflow and underflow, so that the error bounds above hold.
constexpr int kMaxExponent = 900;

// g(2^s w) / 2^(s d) = sum G_k w^k with G_k = g_k 2^(s (k - d)): the roots w = y / 2^s of a
// scale that keeps the largest near 1, so that w^d stays in the range of double however large
// the roots of g are.
struct Poly {
  int d = 0;
  std::array<Dd, kMaxRoots + 1> c{};          // G_k as double-words (error below 2^-104 |G_k|)
  std::array<double, kMaxRoots + 1> size{};   // |G_k| rounded up
  std::array<double, kMaxRoots + 1> slope{};  // k G_k in double
};

// x 2^e as a double-word within 2^-104 |x 2^e|; false when that leaves the safe range.
bool scaledDd(const fmpz_t x, long e, Dd& out) {
  if (fmpz_is_zero(x)) {
    out = {};
    return true;
  }
  const long bits = static_cast<long>(fmpz_bits(x));
  if (bits + e > kMaxExponent || bits + e < -kMaxExponent) return false;
  // Within an ulp of x (2^-52 |x|), then the exact rest within an ulp of itself.
  slong hiExp = 0, loExp = 0;
  const double h = fmpz_get_d_2exp(&hiExp, x);
  Fmpz hi, rest;
  fmpz_set_d(hi.v, std::ldexp(h, 53));
  if (hiExp >= 53)
    fmpz_mul_2exp(hi.v, hi.v, static_cast<ulong>(hiExp - 53));
  else
    fmpz_fdiv_q_2exp(hi.v, hi.v, static_cast<ulong>(53 - hiExp));  // exact: h has 53 bits
  fmpz_sub(rest.v, x, hi.v);
  const double l = fmpz_is_zero(rest.v) ? 0 : fmpz_get_d_2exp(&loExp, rest.v);
  out = fastTwoSum(std::ldexp(h, static_cast<int>(hiExp + e)),
                   l == 0 ? 0 : std::ldexp(l, static_cast<int>(loExp + e)));
  return true;
}

bool loadPoly(const fmpz_poly_t g, long scale, Poly& p) {
  p.d = static_cast<int>(fmpz_poly_degree(g));
  if (p.d < 2 || p.d > kMaxRoots || fmpz_is_zero(fmpz_poly_get_coeff_ptr(g, 0))) return false;
  for (int k = 0; k <= p.d; ++k) {
    Dd& c = p.c[static_cast<std::size_t>(k)];
    if (!scaledDd(fmpz_poly_get_coeff_ptr(g, k), scale * (k - p.d), c)) return false;
    p.size[static_cast<std::size_t>(k)] = std::fabs(c.hi) * (1 + 0x1p-50);
    p.slope[static_cast<std::size_t>(k)] = k * c.hi;
  }
  return true;
}

// sum |g_k| r^k rounded up (r >= 0), or the same for the slope's coefficients.
double magnitude(const Poly& p, double r, bool ofSlope) {
  double a = 0;
  for (int k = p.d; k >= (ofSlope ? 1 : 0); --k)
    a = a * r +
        (ofSlope ? k * p.size[static_cast<std::size_t>(k)] : p.size[static_cast<std::size_t>(k)]);
  return a * kMargin;
}

// One evaluation at z: g(z) in double-words with its error bound, g'(z) in double with its.
struct Evaluation {
  Complex value;
  double valueError = 0;
  double slopeRe = 0, slopeIm = 0, slopeError = 0;
};

Evaluation evaluate(const Poly& p, const Complex& z, bool real) {
  Evaluation e;
  const double zr = z.re.hi, zi = real ? 0 : z.im.hi;
  const double r = std::hypot(zr, zi) * (1 + 0x1p-50);  // |z| rounded up
  Dd ar = p.c[static_cast<std::size_t>(p.d)], ai{};
  double sr = p.slope[static_cast<std::size_t>(p.d)], si = 0, error = 0;
  for (int k = p.d - 1; k >= 0; --k) {
    const Dd c = p.c[static_cast<std::size_t>(k)];
    const double size = (std::fabs(ar.hi) + std::fabs(ai.hi)) * (1 + 0x1p-50);  // >= |acc|
    error = error * r + kStepError * size * r + kTermError * p.size[static_cast<std::size_t>(k)];
    if (real) {
      ar = add(mul(ar, z.re), c);
    } else {
      const Dd re = add(mul(ar, z.re), neg(mul(ai, z.im)));
      ai = add(mul(ar, z.im), mul(ai, z.re));
      ar = add(re, c);
    }
    if (k >= 1) {
      const double t = sr * zr - si * zi;
      si = sr * zi + si * zr;
      sr = t + p.slope[static_cast<std::size_t>(k)];
    }
  }
  e.value = {ar, ai};
  e.valueError = (error + 0x1p-1000 * magnitude(p, r, false)) * kMargin;
  e.slopeRe = sr;
  e.slopeIm = si;
  e.slopeError = kSlopeError * magnitude(p, r, true);
  return e;
}

bool inRange(double x) {
  return std::isfinite(x) && (x == 0 || std::abs(std::ilogb(x)) < kMaxExponent);
}

// A root's disc: |root - centre| <= radius. valueBound >= |g(centre)|, slopeBound <= |g'(centre)|.
struct Disc {
  Complex centre;
  double radius = 0, valueBound = 0, slopeBound = 0;
  bool real = false;
};

// Newton's steps from the start until the point is as close as the evaluation can tell: its own
// step at the rounding noise (below 2^-95 of the root), or the point a step below 2^-62 led
// to; then the disc about that point, of radius d |g| / |g'| rounded up. False when the steps
// do not settle quadratically.
bool certify(const Poly& p, Complex z, bool real, Disc& out) {
  bool last = false;
  double previous = HUGE_VAL;
  for (int step = 0; step < 6; ++step) {
    if (!inRange(z.re.hi) || !inRange(z.im.hi)) return false;
    const Evaluation e = evaluate(p, z, real);
    const double vr = e.value.re.hi, vi = e.value.im.hi;
    const double slope = std::hypot(e.slopeRe, e.slopeIm);
    if (!inRange(vr) || !inRange(vi) || !inRange(slope) || !(slope > 2 * e.slopeError))
      return false;
    // Newton's step g(z) / g'(z) in double.
    const double den = e.slopeRe * e.slopeRe + e.slopeIm * e.slopeIm;
    const double dr = (vr * e.slopeRe + vi * e.slopeIm) / den;
    const double di = real ? 0 : (vi * e.slopeRe - vr * e.slopeIm) / den;
    const double length = std::hypot(dr, di), size = std::hypot(z.re.hi, z.im.hi);
    if (last || length <= 0x1p-95 * size) {
      out.centre = z;
      out.real = real;
      out.valueBound = (std::hypot(vr, vi) * (1 + 0x1p-50) + e.valueError) * kMargin;
      out.slopeBound = (slope - e.slopeError) * (1 - 0x1p-50);
      out.radius = p.d * out.valueBound / out.slopeBound * kMargin;
      return std::isfinite(out.radius) && out.radius > 0;
    }
    // Steps that do not shrink fast (a cluster, a start far off) are left to the balls.
    if (!(length <= 0x1p-8 * previous)) return false;
    previous = length;
    last = length <= 0x1p-62 * size;
    z.re = add(z.re, Dd{-dr, 0});
    if (!real) z.im = add(z.im, Dd{-di, 0});
  }
  return false;
}

// A lower bound of |a - b| from the high parts less the neglected low parts.
double distanceBelow(const Complex& a, const Complex& b) {
  const double dist = std::hypot(a.re.hi - b.re.hi, a.im.hi - b.im.hi) * (1 - 0x1p-50);
  return dist -
         (std::fabs(a.re.lo) + std::fabs(a.im.lo) + std::fabs(b.re.lo) + std::fabs(b.im.lo)) *
             kMargin;
}

Complex conj(const Complex& z) {
  return {z.re, neg(z.im)};
}

// The disc's value as an eigenvalue part: 2^shift y / den, rounded once to the nearest Real,
// and a bound of its distance to every point of the disc. False outside the normal range and
// where the disc reaches across the midpoint between two Reals.
bool eigenvaluePart(Dd y, double radius, const Dd& den, double denSize, long shift, Real& value,
                    Real& bound) {
  const Dd q = div(y, den);
  // The quotient's error (2^-98) and the denominator's rounding (2^-104) beside the radius.
  const double spread = radius / denSize * kMargin + 0x1p-97 * std::fabs(q.hi);
  const Real nearest = static_cast<Real>(q.hi) + static_cast<Real>(q.lo);
  // q - nearest, exact in its first term (q.hi and nearest are within a factor 2).
  const Real off = static_cast<Real>(q.hi) - nearest + static_cast<Real>(q.lo);
  // Every value within the spread rounds to the same Real, so it is the nearest to the exact
  // one; a value that close to the midpoint between two Reals is left to the balls.
  const Real reach = (std::fabs(off) + spread) * (1 + 0x1p-60L);
  const Real halfGap = std::min(std::nextafter(nearest, HUGE_VALL) - nearest,
                                nearest - std::nextafter(nearest, -HUGE_VALL)) /
                       2;
  if (!(reach < halfGap)) return false;
  if (shift < -16000 || shift > 16000) return false;
  value = std::ldexp(nearest, static_cast<int>(shift));
  // |exact - nearest| within |q - nearest| and the spread, rounded up.
  bound = std::ldexp((std::fabs(off) + spread) * (1 + 0x1p-62L), static_cast<int>(shift));
  if (!std::isnormal(value) || !std::isfinite(bound)) return false;
  if (bound < LDBL_MIN) bound = LDBL_MIN;
  return true;
}

__attribute__((target("fma"), flatten)) int newtonRootsFma(const fmpz_poly_t g,
                                                           const equation::RootList& approximations,
                                                           const RootScale& scale,
                                                           std::array<Root, kMaxRoots>& roots,
                                                           int first, int factorIndex) {
  const int d = static_cast<int>(fmpz_poly_degree(g));
  if (approximations.count < d || first + d > kMaxRoots || d > kMaxRoots) return -1;
  if (scale.shift < -16000 || scale.shift > 16000) return -1;
  Dd den;
  if (!scaledDd(scale.den, 0, den)) return -1;
  const double denSize = den.hi * (1 - 0x1p-50);
  const long double toY = static_cast<long double>(den.hi) + den.lo;
  // The scale: the largest start as a root of g, y = den lambda / 2^shift, about 2^s.
  long s = LONG_MIN;
  for (int k = 0; k < d; ++k) {
    const equation::Root& a = approximations.roots[static_cast<std::size_t>(k)];
    if (!std::isfinite(a.re) || !std::isfinite(a.im)) return -1;
    const Real size = std::fabs(a.re) + std::fabs(a.im);
    if (size > 0) s = std::max(s, static_cast<long>(std::ilogb(size * toY)) - scale.shift);
  }
  if (s == LONG_MIN || s < -16000 || s > 16000) return -1;
  Poly p;
  if (!loadPoly(g, s, p)) return -1;
  const long shift = scale.shift + s;  // eigenvalues 2^shift w / den
  std::array<Disc, kMaxRoots> discs;
  int count = 0, upper = 0, lower = 0;
  for (int k = 0; k < d; ++k) {
    const equation::Root& a = approximations.roots[static_cast<std::size_t>(k)];
    if (a.im < 0) {
      ++lower;
      continue;
    }
    const auto start = [&](Real x) {
      const long double y = std::ldexp(x * toY, static_cast<int>(-shift));
      const double h = static_cast<double>(y);
      return Dd{h, static_cast<double>(y - h)};
    };
    const bool real = a.im == 0;
    Disc& disc = discs[static_cast<std::size_t>(count++)];
    if (!certify(p, {start(a.re), start(a.im)}, real, disc)) return -1;
    if (!real) {
      ++upper;
      if (disc.radius >= disc.centre.im.hi * (1 - 0x1p-40)) return -1;  // off the real axis
    }
  }
  if (upper != lower || count + upper != d) return -1;
  // The d discs (the lower members' the mirror images) pairwise apart: one root in each.
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j) {
      const Disc& a = discs[static_cast<std::size_t>(i)];
      const Disc& b = discs[static_cast<std::size_t>(j)];
      const double gap = (a.radius + b.radius) * kMargin;
      if (!(distanceBelow(a.centre, b.centre) > gap)) return -1;
      if (!b.real && !(distanceBelow(a.centre, conj(b.centre)) > gap)) return -1;
    }
  // Sharper radii: g'/g = sum 1 / (z - root), so with the other roots in their discs,
  // 1 / |z - root| >= |g'(z)| / |g(z)| - sum 1 / (|z - c_j| - r_j) over the other discs.
  std::array<double, kMaxRoots> radius{};
  for (int i = 0; i < count; ++i) {
    const Disc& a = discs[static_cast<std::size_t>(i)];
    double others = 0;
    for (int j = 0; j < count; ++j) {
      const Disc& b = discs[static_cast<std::size_t>(j)];
      if (j != i) others += 1 / (distanceBelow(a.centre, b.centre) - b.radius * kMargin);
      if (!b.real) others += 1 / (distanceBelow(a.centre, conj(b.centre)) - b.radius * kMargin);
    }
    others *= kMargin;
    const double inverse = a.slopeBound / a.valueBound * (1 - 0x1p-50) - others;
    double r = a.radius;
    if (inverse > 0) r = std::min(r, 1 / inverse * kMargin);
    // Every part fixed to beyond its nearest Real's bits.
    if (!(r <= kSharp * std::fabs(a.centre.re.hi)) ||
        (!a.real && !(r <= kSharp * std::fabs(a.centre.im.hi))))
      return -1;
    radius[static_cast<std::size_t>(i)] = r;
  }
  for (int i = 0; i < count; ++i) {
    const Disc& a = discs[static_cast<std::size_t>(i)];
    Root& r = roots[static_cast<std::size_t>(first + i)];
    Real reBound = 0, imBound = 0;
    const double ri = radius[static_cast<std::size_t>(i)];
    if (!eigenvaluePart(a.centre.re, ri, den, denSize, shift, r.re, reBound)) return -1;
    r.im = 0;
    if (!a.real && !eigenvaluePart(a.centre.im, ri, den, denSize, shift, r.im, imBound)) return -1;
    r.errorBound = reBound + imBound;
    r.factor = static_cast<std::uint8_t>(factorIndex);
  }
  return count;
}

}  // namespace

int newtonRoots(const fmpz_poly_t g, const equation::RootList& approximations,
                const RootScale& scale, std::array<Root, kMaxRoots>& roots, int first,
                int factorIndex) {
  static const bool fma = __builtin_cpu_supports("fma");
  if (!fma) return -1;
  return newtonRootsFma(g, approximations, scale, roots, first, factorIndex);
}

}  // namespace exact::internal
