// Verification of an eigenvalue list against the characteristic polynomial. The root finder
// deflates factor by factor, and in an ill-conditioned cluster of real roots it can accept a
// quadratic factor whose two roots are a spurious complex pair; Newton polishing cannot see
// that, since it polishes each entry on its own. The check is the inclusion theorem of
// Weierstrass' corrections: with approximations z_i of all n roots and
// W_i = p(z_i) / prod_(j != i) (z_i - z_j), the disks |z - z_i| <= n |W_i| hold all roots, and
// a disk disjoint from the others holds exactly one. So a list whose disks are small, pairwise
// disjoint and, for complex entries, clear of the real axis has exactly the roots it claims:
// real entries hold a real root (the disk is its own mirror image), complex entries a
// non-real one. An entry of multiplicity m stands for m coincident approximations; its disk
// radius n |W|^(1/m), with the other entries' factors raised to their multiplicities, follows
// the same idea for a root cluster (a heuristic there, rigorous for simple entries).
#include <cmath>
#include <complex>

#include "spectral/config.h"
#include "spectral/internal.h"

namespace spectral::internal {
namespace {

constexpr Real kUnit = 0x1p-64L;  // unit roundoff of Real
// Aberth's iteration converges cubically from close starts; a cap, never a hang.
constexpr int kRefineIterations = 60;
constexpr Real kRefineStep = 1e-17L;  // relative size of a last step

struct Point {
  Real re, im;
  int multiplicity;
};

// |p(z)| plus a bound on how far it may lie from the value of the exact polynomial: the
// compensated evaluation's error, u |p| + (4 n u)^2 p~(|z|) with p~ the polynomial of the
// coefficients' magnitudes, and the rounding of the coefficients themselves, u |a_k| |z|^k for
// every coefficient that is not an integer below 2^64 (those of an integer matrix are exact;
// beyond 2^64, or from a matrix with other cells, they carry the rounding to 64 bits). Without
// `withError`, |p(z)| alone. `scaled`: p is a scaled copy, every coefficient counts as rounded.
Real valueBound(const equation::Polynomial& p, const Point& z, bool withError, bool scaled) {
  Real v;
  if (z.im == 0) {
    const Compensated c = compensatedValue(p, z.re);
    v = std::fabs(c.hi + c.lo);
  } else {
    const CompensatedComplex c = compensatedValue(p, z.re, z.im);
    v = std::hypot(c.re.hi + c.re.lo, c.im.hi + c.im.lo);
  }
  if (!withError) return v;
  const Real r = std::hypot(z.re, z.im);
  Real magnitude = 0, inexact = 0;
  for (int k = p.degree; k >= 0; --k) {
    const Real a = std::fabs(p.coef[k]);
    magnitude = magnitude * r + a;
    inexact = inexact * r + (scaled || a >= 0x1p64L || a != std::trunc(a) ? a : 0);
  }
  const Real g = 4 * p.degree * kUnit;
  return v * (1 + kUnit) + g * g * magnitude + kUnit * inexact;
}

// The check on p(x 2^shift) / 2^(n shift) and the entries divided by 2^shift: the same roots
// in a range where the bounds cannot overflow (shift 0: p and the entries as they are). The
// tolerance keeps the scale of the original entries.
bool verifiedAtScale(const equation::Polynomial& original, const EigenvalueList& l, int shift) {
  equation::Polynomial p = original;
  const int degree = p.degree;
  for (int k = 0; k <= degree; ++k) p.coef[k] = std::ldexp(p.coef[k], (k - degree) * shift);
  const auto down = [shift](Real x) { return std::ldexp(x, -shift); };
  // Every approximation point: the real entries, the complex entries and their conjugates.
  std::array<Point, kMaxReal + 2 * kMaxComplex> points{};
  int count = 0;
  for (int k = 0; k < l.realCount; ++k)
    points[count++] = {down(l.real[k].value), 0, l.real[k].multiplicity};
  for (int k = 0; k < l.complexCount; ++k) {
    points[count++] = {down(l.complex[k].re), down(l.complex[k].im), l.complex[k].multiplicity};
    points[count++] = {down(l.complex[k].re), -down(l.complex[k].im), l.complex[k].multiplicity};
  }
  const Real eps = tolerances().epsEigenvalue;
  const Real unitScaled = std::ldexp(Real(1), -shift);  // 1 of the original scale
  const Real n = p.degree;
  std::array<Real, kMaxReal + 2 * kMaxComplex> radius{};
  for (int i = 0; i < count; ++i) {
    const Point& z = points[i];
    if (z.im < 0) {
      radius[i] = radius[i - 1];  // the mirror image of the entry before it
      continue;
    }
    // For a multiple entry the m-th root would blow the rounding bound up to far more than any
    // error (a 4-fold root: (1e-36)^(1/4)); an exact multiple root evaluates to exactly 0.
    // The product of squared distances, one square root at the end (hypot and a division per
    // factor cost more than the whole evaluation); factor by factor where it leaves the range.
    Real product = 1;
    for (int j = 0; j < count; ++j) {
      if (j == i) continue;
      const Real dx = z.re - points[j].re, dy = z.im - points[j].im;
      const Real d2 = dx * dx + dy * dy;
      for (int e = 0; e < points[j].multiplicity; ++e) product *= d2;
    }
    Real w = valueBound(p, z, z.multiplicity == 1, shift != 0);
    if (product > 0 && std::isfinite(product)) {
      w /= std::sqrt(product);
    } else {
      for (int j = 0; j < count; ++j) {
        if (j == i) continue;
        const Real d = std::hypot(z.re - points[j].re, z.im - points[j].im);
        for (int e = 0; e < points[j].multiplicity; ++e) w /= d;
      }
    }
    radius[i] = n * (z.multiplicity == 1 ? w : std::pow(w, Real(1) / z.multiplicity));
    const Real size = std::fmax(unitScaled, std::hypot(z.re, z.im));
    // Comparisons written so that NaN fails them.
    if (!(radius[i] <= eps * size)) return false;
    if (z.im > 0 && !(radius[i] < z.im)) return false;
  }
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j) {
      const Real dx = points[i].re - points[j].re, dy = points[i].im - points[j].im;
      const Real reach = radius[i] + radius[j];
      if (!(dx * dx + dy * dy > reach * reach)) return false;
    }
  return true;
}

}  // namespace

bool listVerified(const equation::Polynomial& p, const EigenvalueList& l) {
  if (l.incomplete || l.rootCount() != p.degree || p.degree < 1) return false;
  if (verifiedAtScale(p, l, 0)) return true;
  // Entries near the ends of the range (x^2 + 1e4932) overflow the bounds: the check again
  // with the largest entry scaled to about 1.
  Real largest = 0;
  for (int k = 0; k < l.realCount; ++k) largest = std::fmax(largest, std::fabs(l.real[k].value));
  for (int k = 0; k < l.complexCount; ++k)
    largest = std::fmax(largest, std::hypot(l.complex[k].re, l.complex[k].im));
  if (!(largest > 0x1p64L) || !std::isfinite(largest)) return false;
  return verifiedAtScale(p, l, std::ilogb(largest));
}

bool refineRoots(const equation::Polynomial& p, equation::RootList& found) {
  using C = std::complex<Real>;
  const int n = p.degree;
  if (found.count > n || n < 2 || n >= equation::kCoefficients) return false;
  equation::RootList roots = found;
  std::array<C, equation::kMaxRoots> z{};
  // Roots the solver did not find start on a circle holding every root (Fujiwara's bound).
  Real bound = 0;
  for (int k = 0; k < n; ++k)
    bound = std::fmax(bound, 2 * std::pow(std::fabs(p.coef[k] / p.coef[n]), Real(1) / (n - k)));
  if (!std::isfinite(bound)) return false;
  for (int k = roots.count; k < n; ++k) {
    const Real angle = 0.4L + 2.39996322972865332L * k;
    roots.roots[k].re = bound * std::cos(angle);
    roots.roots[k].im = bound * std::sin(angle);
  }
  for (int k = 0; k < n; ++k) {
    // Coincident starts would divide by zero and conjugate starts stay conjugate: each start is
    // moved by a relative 1e-7 in a direction of its own.
    const Real angle = 0.7L + 2.39996322972865332L * k;  // the golden angle apart
    const Real size = std::fmax(1, std::hypot(roots.roots[k].re, roots.roots[k].im));
    z[k] = C(roots.roots[k].re, roots.roots[k].im) +
           C(std::cos(angle), std::sin(angle)) * (1e-7L * size);
    if (!std::isfinite(z[k].real()) || !std::isfinite(z[k].imag())) return false;
  }
  std::array<Real, equation::kCoefficients> derivative{};
  for (int k = 1; k <= n; ++k) derivative[k - 1] = k * p.coef[k];
  bool converged = false;
  for (int it = 0; it < kRefineIterations && !converged; ++it) {
    converged = true;
    for (int k = 0; k < n; ++k) {
      const CompensatedComplex v = compensatedValue(p, z[k].real(), z[k].imag());
      const C value(v.re.hi + v.re.lo, v.im.hi + v.im.lo);
      if (value == C(0)) continue;
      C slope = derivative[n - 1];
      for (int j = n - 2; j >= 0; --j) slope = slope * z[k] + derivative[j];
      if (slope == C(0)) return false;
      const C ratio = value / slope;
      C repulsion = 0;
      for (int j = 0; j < n; ++j)
        if (j != k) repulsion += Real(1) / (z[k] - z[j]);
      const C step = ratio / (Real(1) - ratio * repulsion);
      if (!std::isfinite(step.real()) || !std::isfinite(step.imag())) return false;
      z[k] -= step;
      if (std::abs(step) > kRefineStep * std::fmax(1, std::abs(z[k]))) converged = false;
    }
  }
  if (!converged) return false;
  roots.count = static_cast<std::uint8_t>(n);
  roots.solved = true;
  for (int k = 0; k < n; ++k) {
    roots.roots[k].re = z[k].real();
    roots.roots[k].im = z[k].imag();
    roots.roots[k].method = {'A', 'b', 'r', 't', 'h', '\0'};
  }
  found = roots;
  return true;
}

}  // namespace spectral::internal
