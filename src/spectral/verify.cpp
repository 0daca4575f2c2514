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

#include "spectral/config.h"
#include "spectral/internal.h"

namespace spectral::internal {
namespace {

constexpr Real kUnit = 0x1p-64L;  // unit roundoff of Real

struct Point {
  Real re, im;
  int multiplicity;
};

// |p(z)| plus a bound on the error of its compensated evaluation: u |p| + (4 n u)^2 p~(|z|),
// p~ the polynomial with the coefficients' magnitudes. Without `withError`, |p(z)| alone.
Real valueBound(const equation::Polynomial& p, const Point& z, bool withError) {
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
  Real magnitude = 0;
  for (int k = p.degree; k >= 0; --k) magnitude = magnitude * r + std::fabs(p.coef[k]);
  const Real g = 4 * p.degree * kUnit;
  return v * (1 + kUnit) + g * g * magnitude;
}

}  // namespace

bool listVerified(const equation::Polynomial& p, const EigenvalueList& l) {
  if (l.incomplete || l.rootCount() != p.degree || p.degree < 1) return false;
  // Every approximation point: the real entries, the complex entries and their conjugates.
  std::array<Point, kMaxReal + 2 * kMaxComplex> points{};
  int count = 0;
  for (int k = 0; k < l.realCount; ++k)
    points[count++] = {l.real[k].value, 0, l.real[k].multiplicity};
  for (int k = 0; k < l.complexCount; ++k) {
    points[count++] = {l.complex[k].re, l.complex[k].im, l.complex[k].multiplicity};
    points[count++] = {l.complex[k].re, -l.complex[k].im, l.complex[k].multiplicity};
  }
  const Real eps = tolerances().epsEigenvalue;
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
    Real w = valueBound(p, z, z.multiplicity == 1);
    for (int j = 0; j < count; ++j) {
      if (j == i) continue;
      const Real d = std::hypot(z.re - points[j].re, z.im - points[j].im);
      for (int e = 0; e < points[j].multiplicity; ++e) w /= d;
    }
    radius[i] = n * (z.multiplicity == 1 ? w : std::pow(w, Real(1) / z.multiplicity));
    const Real size = std::fmax(1, std::hypot(z.re, z.im));
    // Comparisons written so that NaN fails them.
    if (!(radius[i] <= eps * size)) return false;
    if (z.im > 0 && !(radius[i] < z.im)) return false;
  }
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j) {
      const Real d = std::hypot(points[i].re - points[j].re, points[i].im - points[j].im);
      if (!(d > radius[i] + radius[j])) return false;
    }
  return true;
}

}  // namespace spectral::internal
