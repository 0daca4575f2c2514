// Polishing of eigenvalues. The root finder deflates factor by factor without refining, so a
// root can keep only 10 of its 18 digits. Newton's method on the characteristic polynomial
// restores them, provided the polynomial is evaluated more accurately than the working
// precision: a compensated Horner scheme (error-free sums and products, Dekker's splitting
// for the 64-bit significand) does that without a wider type. A root of multiplicity m is
// a simple root of the (m-1)-th derivative, where Newton converges quadratically again.
#include <cmath>

#include "spectral/double_length.h"
#include "spectral/internal.h"

namespace spectral::internal {
namespace {

using equation::Polynomial;

constexpr int kMaxIterations = 12;   // quadratic convergence needs 1 to 3 from a good start
constexpr Real kFinalStep = 1e-15L;  // relative size of a step after which none is needed

// Coefficients as hi + lo pairs, so that the derivatives' integer factors stay exact.
struct Coefficients {
  std::array<Real, equation::kCoefficients> hi{};
  std::array<Real, equation::kCoefficients> lo{};
  int degree = 0;
};

Coefficients coefficientsOf(const Polynomial& p) {
  Coefficients c;
  c.degree = p.degree;
  for (int k = 0; k <= p.degree && k < equation::kCoefficients; ++k) c.hi[k] = p.coef[k];
  return c;
}

// The (d)-th derivative, each coefficient a_(k+d) (k+d)!/k! as an exact hi + lo pair: the
// factor is below 2^64 for degree 20, so one error-free product suffices.
Coefficients derivative(const Coefficients& c, int d) {
  Coefficients r;
  r.degree = c.degree - d;
  for (int k = 0; k <= r.degree; ++k) {
    Real factor = 1;
    for (int j = k + 1; j <= k + d; ++j) factor *= j;
    const Split fs = split(factor);
    const Sum hi = twoProd(c.hi[k + d], fs, factor);
    r.hi[k] = hi.s;
    r.lo[k] = hi.e + c.lo[k + d] * factor;
  }
  return r;
}

Compensated evaluate(const Coefficients& c, Real x) {
  const Split xs = split(x);
  Real s = c.hi[c.degree];
  Real err = c.lo[c.degree];
  for (int k = c.degree - 1; k >= 0; --k) {
    const Sum p = twoProd(s, xs, x);
    const Sum t = twoSum(p.s, c.hi[k]);
    s = t.s;
    err = err * x + (p.e + t.e + c.lo[k]);
  }
  return {s, err};
}

CompensatedComplex evaluate(const Coefficients& c, Real x, Real y) {
  const Split xs = split(x), ys = split(y);
  Real sr = c.hi[c.degree], si = 0;
  Real er = c.lo[c.degree], ei = 0;
  for (int k = c.degree - 1; k >= 0; --k) {
    // (sr + si i)(x + y i) + a_k, every rounding error kept.
    const Sum p1 = twoProd(sr, xs, x);
    const Sum p2 = twoProd(si, ys, y);
    const Sum p3 = twoProd(sr, ys, y);
    const Sum p4 = twoProd(si, xs, x);
    const Sum d = twoSum(p1.s, -p2.s);
    const Sum r = twoSum(d.s, c.hi[k]);
    const Sum i = twoSum(p3.s, p4.s);
    const Real errRe = p1.e - p2.e + d.e + r.e + c.lo[k];
    const Real errIm = p3.e + p4.e + i.e;
    const Real nextEr = er * x - ei * y + errRe;
    ei = er * y + ei * x + errIm;
    er = nextEr;
    sr = r.s;
    si = i.s;
  }
  return {{sr, er}, {si, ei}};
}

// Plain Horner for the derivative used in the Newton step.
void plainValue(const Coefficients& c, Real x, Real y, Real& vr, Real& vi) {
  vr = c.hi[c.degree];
  vi = 0;
  for (int k = c.degree - 1; k >= 0; --k) {
    const Real r = vr * x - vi * y + c.hi[k];
    vi = vr * y + vi * x;
    vr = r;
  }
}

}  // namespace

Compensated compensatedValue(const Polynomial& p, Real x) {
  return evaluate(coefficientsOf(p), x);
}

CompensatedComplex compensatedValue(const Polynomial& p, Real x, Real y) {
  return evaluate(coefficientsOf(p), x, y);
}

bool polishRoot(const Polynomial& p, int multiplicity, Real reach, Real& re, Real& im) {
  if (multiplicity < 1 || multiplicity > p.degree || p.degree < 1 ||
      p.degree >= equation::kCoefficients)
    return false;
  if (!std::isfinite(re) || !std::isfinite(im)) return false;
  const Coefficients f = derivative(coefficientsOf(p), multiplicity - 1);
  const Coefficients fp = derivative(f, 1);
  const bool complexRoot = im != 0;
  Real x = re, y = im;
  Real lastStep = INFINITY;
  bool converged = false;
  for (int it = 0; it < kMaxIterations && !converged; ++it) {
    Real vr, vi = 0;
    if (complexRoot) {
      const CompensatedComplex v = evaluate(f, x, y);
      vr = v.re.hi + v.re.lo;
      vi = v.im.hi + v.im.lo;
    } else {
      const Compensated v = evaluate(f, x);
      vr = v.hi + v.lo;
    }
    if (vr == 0 && vi == 0) {
      converged = true;
      break;
    }
    Real dr, di;
    plainValue(fp, x, complexRoot ? y : 0, dr, di);
    if (!complexRoot) di = 0;
    const Real den = dr * dr + di * di;
    if (!(den > 0) || !std::isfinite(den)) return false;
    // step = v / f'(z)
    const Real sr = (vr * dr + vi * di) / den;
    const Real si = complexRoot ? (vi * dr - vr * di) / den : 0;
    const Real step = std::hypot(sr, si);
    if (!std::isfinite(step)) return false;
    const Real size = std::hypot(x, y);
    // Once the steps are down to rounding noise they stop shrinking; the iterate before such a
    // step is as good as the evaluation allows.
    if (step >= lastStep && lastStep <= 1e-12L * std::fmax(size, 1)) {
      converged = true;
      break;
    }
    x -= sr;
    y -= si;
    lastStep = step;
    // Newton on a simple root squares the error: a step below 1e-15 of the root leaves an error
    // far below the last digit, since distinct eigenvalues lie more than epsEigenvalue apart.
    if (step <= kFinalStep * std::hypot(x, y)) converged = true;
  }
  if (!converged || !std::isfinite(x) || !std::isfinite(y)) return false;
  if (!(std::fabs(x - re) <= reach) || !(std::fabs(y - im) <= reach)) return false;
  re = x;
  if (complexRoot) im = y;
  return true;
}

}  // namespace spectral::internal
