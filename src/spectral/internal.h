// Pieces shared by the eigenvalue module's files and tested on their own: the methods
// behind the characteristic polynomial, the annihilation test of the minimal polynomial, the
// polynomial text of the views, the report contents and the tolerance setter; folding the roots
// into eigenvalues, the compensated evaluation and Newton polishing behind them, the display
// text of one value used by every view, and the number format of the report files.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/matrix.h"
#include "base/real.h"
#include "equation/solver.h"
#include "screen/number_text.h"
#include "spectral/config.h"
#include "spectral/spectral.h"

namespace spectral {

void setTolerances(const Tolerances& t);  // tests only; startup() reads them

// --- Characteristic polynomial.
// Sum of the diagonal cells (1,1)..(n,n), from 0 in increasing index.
Real trace(const Matrix& m);

// The methods behind characteristicPolynomial.
// Krylov's method from e_1, e_2, ...: degree 0 when every starting vector fails.
Polynomial krylovPolynomial(const Matrix& m);
// Leverrier's trace method (power sums and Newton's identities); always degree n.
Polynomial leverrierPolynomial(const Matrix& m);
// Division-free exact method in 128-bit integers for a matrix whose cells are all integers
// (modulo 2^128 and a prime where an intermediate value overflows); ok = false when a cell is
// not an integer, or a value overflows and a coefficient could reach 2^184.
Polynomial exactIntegerPolynomial(const Matrix& m, bool& ok);
// Householder reduction to Hessenberg form and La Budde's recurrence in double length (about
// 128 bits), for matrices with non-integral cells; the coefficients are snapped like the other
// methods'.
Polynomial hessenbergPolynomial(const Matrix& m);

// --- Minimal polynomial.
// True when the product of the factors (x - lambda)^e and (x^2 - 2a x + a^2 + b^2)^e, evaluated
// at m, has every element within epsAnnihilate of 0.
bool annihilationTest(const Matrix& m, const Exponents& exponents, const EigenvalueList& l);

// --- Polynomial views.
constexpr int kTextCapacity = 500;

// Two rows of text: exponents and break marks above, the base line below. Columns are 1-based
// (index 0 unused); upper[length + 1] holds '#'. A backslash in upper marks a column where a
// line may break.
struct PolynomialText {
  std::array<char, kTextCapacity + 2> upper{};
  std::array<char, kTextCapacity + 2> lower{};
  std::uint16_t length = 0;
};

PolynomialText buildExpandedText(const Polynomial& p, char name, char variable, bool rational);
PolynomialText buildFactoredText(const EigenvalueList& l, const Exponents& exponents, char name,
                                 char variable, bool rational);
// titleKind 0: plain page prompt, 1: pause titled " Characteristic polynomial ", 2: titled
// " Minimal polynomial ". The printer is never paused.
void printPolynomialText(int titleKind, int width, int pageLines, bool toScreen,
                         bool breakBeforeMark, const PolynomialText& t, int indent);

// --- Report files: the contents of POLYNOM.CAR and EIGENVAL.UES, byte for byte.
std::string polynomialReportText(const Polynomial& p);
std::string eigenvalueReportText(const EigenvalueList& l);

}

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

// True when the list accounts for all p.degree roots and its entries are verified against p:
// each entry's inclusion disk (from its Weierstrass correction) is small, disjoint from every
// other entry's and, for a complex pair, clear of the real axis.
bool listVerified(const equation::Polynomial& p, const EigenvalueList& l);
// Aberth-Ehrlich iteration on all p.degree roots at once, started from the solver's (each
// start moved a little), with p evaluated by the compensated scheme. True, with the roots
// replaced and labelled "Abrth", when it converged; otherwise the roots are unchanged.
bool refineRoots(const equation::Polynomial& p, equation::RootList& roots);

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
// value, as a magnitude shown in the widths of its signed value); w = 0 gives the scientific
// text in both formats, without trailing blanks.
std::string displayText(Real shown, const DisplayLayout& layout);
inline std::string displayText(Real x, bool rational) {
  return screen::valueText(x, rational);
}

// The report number format: fixed point with 18 decimals right-aligned in 30 characters,
// exponent form from 1e36 on; 18 significant digits, exact, independent of the C locale.
std::string reportNumber(Real x);

}
