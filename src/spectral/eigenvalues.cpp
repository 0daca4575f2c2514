// Eigenvalues from the exact analysis of the matrix where it takes the matrix: its certified
// roots with their exact multiplicities. Otherwise from the roots of the characteristic
// polynomial: snapped, folded within epsEigenvalue into distinct entries with their
// multiplicities, then polished on the polynomial. Polishing may move a value by at most
// epsEigenvalue, so the folding and every multiplicity are exactly those of the unpolished
// roots.
#include <cmath>
#include <string_view>

#include "exact/exact.h"
#include "screen/number_text.h"
#include "spectral/internal.h"
#include "spectral/spectral.h"

namespace spectral {
namespace {

// Roots the exact searches found (integers, rationals, Gaussian integers) need no polishing.
bool foundExactly(const equation::Root& r) {
  const std::string_view label = r.label();
  return label == "Intei" || label == "Racnl" || label == "Gauss";
}

bool close(Real a, Real b, Real eps) {
  return std::fabs(a - b) <= eps;  // false when either is NaN
}

}  // namespace

namespace internal {

FoldedRoots foldRoots(const equation::RootList& roots, int degree) {
  FoldedRoots f;
  EigenvalueList& l = f.list;
  l.incomplete = !roots.solved;
  const Real eps = tolerances().epsEigenvalue;

  const int count = roots.count < equation::kMaxRoots ? roots.count : equation::kMaxRoots;
  for (int k = 0; k < count; ++k) {
    const equation::Root& root = roots.roots[k];
    const Real r = screen::snapped(root.re);
    const Real s = screen::snapped(root.im);
    if (!std::isfinite(r) || !std::isfinite(s)) {
      l.incomplete = true;
      continue;
    }
    if (s == 0) {
      // The first entry within the tolerance takes the root, so a root close to two entries
      // is counted once.
      int j = 0;
      while (j < l.realCount && !close(r, l.real[j].value, eps)) ++j;
      if (j < l.realCount) {
        ++l.real[j].multiplicity;
      } else if (l.realCount < kMaxReal) {
        l.real[l.realCount] = {r, 1};
        f.realExact[l.realCount] = foundExactly(root);
        ++l.realCount;
      } else {
        l.incomplete = true;
      }
    } else if (s > 0) {
      int j = 0;
      while (j < l.complexCount &&
             !(close(r, l.complex[j].re, eps) && close(s, l.complex[j].im, eps)))
        ++j;
      if (j < l.complexCount) {
        ++l.complex[j].multiplicity;
      } else if (l.complexCount < kMaxComplex) {
        l.complex[l.complexCount] = {r, s, 1};
        f.complexExact[l.complexCount] = foundExactly(root);
        ++l.complexCount;
      } else {
        l.incomplete = true;
      }
    }
    // s < 0: the conjugate is counted through the entry with positive imaginary part.
  }
  if (l.rootCount() < degree) l.incomplete = true;
  return f;
}

void polishEigenvalues(const Polynomial& p, FoldedRoots& f) {
  EigenvalueList& l = f.list;
  const Real eps = tolerances().epsEigenvalue;
  for (int j = 0; j < l.realCount; ++j) {
    if (f.realExact[j]) continue;
    Real re = l.real[j].value, im = 0;
    if (polishRoot(p, l.real[j].multiplicity, eps, re, im)) l.real[j].value = screen::snapped(re);
  }
  for (int j = 0; j < l.complexCount; ++j) {
    if (f.complexExact[j]) continue;
    Real re = l.complex[j].re, im = l.complex[j].im;
    if (!polishRoot(p, l.complex[j].multiplicity, eps, re, im)) continue;
    // A pair whose imaginary part the snap would clear stays as it was found: the list keeps
    // complex entries with im > 0 only.
    im = screen::snapped(im);
    if (!(im > 0)) continue;
    l.complex[j].re = screen::snapped(re);
    l.complex[j].im = im;
  }
}

}  // namespace internal

EigenvalueList computeEigenvalues(const Polynomial& p) {
  equation::RootList roots = equation::solvePolynomialWithRetry(p);
  internal::FoldedRoots f = internal::foldRoots(roots, p.degree);
  internal::polishEigenvalues(p, f);
  if (!f.list.incomplete && internal::listVerified(p, f.list)) return f.list;
  // The solver gave up, or the roots do not match the polynomial (a spurious pair in a cluster of
  // real roots, a root the deflation left inaccurate beyond what polishing may move): all of them
  // refined at once, then the same folding and polishing, and the same verification. A list that
  // still fails is never presented as complete: the screens then say that not all eigenvalues were
  // found.
  if (internal::refineRoots(p, roots)) {
    internal::FoldedRoots g = internal::foldRoots(roots, p.degree);
    internal::polishEigenvalues(p, g);
    if (!g.list.incomplete && internal::listVerified(p, g.list)) return g.list;
  }
  f.list.incomplete = true;
  return f.list;
}

EigenvalueList computeEigenvalues(const Matrix& m, const Polynomial& p) {
  const exact::Analysis* s = exact::analysisOf(m);
  if (!s) return computeEigenvalues(p);
  EigenvalueList l;
  l.exact = true;
  for (int k = 0; k < s->rootCount(); ++k) {
    const exact::Root& r = s->root(k);
    const exact::Factor& f = s->factor(r.factor);
    const Exactness kind = f.degree == 1 ? Exactness::rational : Exactness::algebraic;
    const auto root = static_cast<std::uint8_t>(k);
    if (r.real() && l.realCount < kMaxReal)
      l.real[l.realCount++] = {r.re, f.multiplicity, kind, r.factor, root, r.errorBound};
    else if (!r.real() && l.complexCount < kMaxComplex)
      l.complex[l.complexCount++] = {r.re,     r.im, f.multiplicity, kind,
                                     r.factor, root, r.errorBound};
  }
  return l;
}

}  // namespace spectral
