// spectral/internal.h: pieces shared by the module's files and tested on their own: folding
// the roots into eigenvalues, the compensated evaluation and Newton polishing behind them, the
// display text of one value used by every view, and the number format of the report files.
#pragma once

#include <string>

#include "base/real.h"
#include "equation/solver.h"
#include "screen/number_text.h"
#include "spectral/spectral.h"

namespace spectral::internal {

// p(x) evaluated with error-free transformations, as if in twice the working precision:
// the result is hi + lo. Coefficients are p.coef[0..p.degree].
struct Compensated {
  Real hi = 0;
  Real lo = 0;
};
Compensated compensatedValue(const equation::Polynomial& p, Real x);
// The same at the complex point x + y i; re and im each as hi + lo.
struct CompensatedComplex {
  Compensated re, im;
};
CompensatedComplex compensatedValue(const equation::Polynomial& p, Real x, Real y);

// The roots of the solver (roots.count entries), snapped and folded within epsEigenvalue into
// the list, with whether the root that created each entry was found by an exact search. The
// list is incomplete when the solver gave up, a root was not finite or the entries account for
// fewer than `degree` roots.
struct FoldedRoots {
  EigenvalueList list;
  std::array<bool, kMaxReal> realExact{};
  std::array<bool, kMaxComplex> complexExact{};
};
FoldedRoots foldRoots(const equation::RootList& roots, int degree);
// Polishes every entry not found exactly, by at most epsEigenvalue, and snaps it again.
void polishEigenvalues(const equation::Polynomial& p, FoldedRoots& f);

// Newton's method on the (m-1)-th derivative of p, where a root of multiplicity m is simple,
// started from `re` (+ `im` i when im != 0). True, with the root moved, when the iteration
// converged and the polished root lies within `reach` of the start in each part; otherwise
// false and the root is unchanged.
bool polishRoot(const equation::Polynomial& p, int multiplicity, Real reach, Real& re, Real& im);

// Display widths of a value in a view: the single-value width rule, then the rational width
// rule when `rational`.
struct DisplayLayout {
  int w = 0;  // 0: beyond the size limit, scientific text
  int d = 0;
  bool rational = false;
};
DisplayLayout displayLayout(Real x, bool rational);
// The decimal or rational text of `shown` in the given widths (which may come from another
// value, as a magnitude shown in the widths of its signed value).
std::string displayText(Real shown, const DisplayLayout& layout);
inline std::string displayText(Real x, bool rational) {
  return screen::valueText(x, rational);
}

// The report number format: fixed point with 18 decimals right-aligned in 30 characters,
// exponent form from 1e36 on; 18 significant digits, exact, independent of the C locale.
std::string reportNumber(Real x);

}  // namespace spectral::internal
