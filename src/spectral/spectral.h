// spectral/spectral.h: the spectral analysis of a square matrix: its characteristic polynomial,
// the eigenvalues with their multiplicities, the minimal polynomial, the real eigenspaces, the
// polynomial and eigenvalue views (screen or printer) and the two report files. Computations
// allocate nothing and write into records owned by the caller.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/display_settings.h"
#include "base/matrix.h"
#include "base/real.h"
#include "equation/solver.h"
#include "screen/images.h"
#include "spectral/config.h"

namespace spectral {

using equation::Polynomial;

constexpr int kMaxReal = 20;     // distinct real eigenvalues
constexpr int kMaxComplex = 10;  // distinct conjugate pairs

// How an eigenvalue is known: exact when it is a rational number (an integer or a fraction),
// algebraic when it is a root of an irreducible factor over Q of degree 2 or more (a value
// within its certified errorBound), numeric when the exact analysis did not take the matrix.
enum class Exactness : std::uint8_t { numeric, rational, algebraic };

struct RealEigenvalue {
  Real value = 0;
  std::uint8_t multiplicity = 0;
  Exactness exactness = Exactness::numeric;
  std::uint8_t factor = 0;  // exact entries: index of the irreducible factor
  std::uint8_t root = 0;    // exact entries: index of the root in the exact analysis
  Real errorBound = 0;      // exact entries: certified bound of the distance to the exact value
};

// One conjugate pair re +- im i, stored with im > 0; multiplicity counts the upper roots only,
// so a pair of multiplicity m stands for 2m roots.
struct ComplexEigenvalue {
  Real re = 0;
  Real im = 0;
  std::uint8_t multiplicity = 0;
  Exactness exactness = Exactness::numeric;
  std::uint8_t factor = 0;
  std::uint8_t root = 0;
  Real errorBound = 0;
};

// The distinct eigenvalues in the order the root finder delivered their first root, real
// entries first. Entries are 0-based: real[0..realCount-1] and complex[0..complexCount-1].
// The eigenvalue index of the exponent arrays is 0-based too: real entries at 0..realCount-1,
// complex entries at realCount..realCount+complexCount-1.
// `incomplete` is set when the root finder gave up even at its extended limits: the list then
// holds only the roots it found, and real multiplicities plus twice the complex ones are less
// than the degree. Screens must say so instead of presenting the list as complete.
struct EigenvalueList {
  std::uint8_t realCount = 0;
  std::uint8_t complexCount = 0;
  std::array<RealEigenvalue, kMaxReal> real{};
  std::array<ComplexEigenvalue, kMaxComplex> complex{};
  bool incomplete = false;
  // Set when the list comes from the exact analysis of the matrix: multiplicities are exact and
  // every value is certified; the minimal polynomial, eigenspaces and Jordan structure of the
  // same matrix are then decided exactly too.
  bool exact = false;

  int count() const { return realCount + complexCount; }
  // Real multiplicities plus twice the complex ones: the number of roots the list accounts for.
  int rootCount() const {
    int n = 0;
    for (int k = 0; k < realCount && k < kMaxReal; ++k) n += real[k].multiplicity;
    for (int k = 0; k < complexCount && k < kMaxComplex; ++k) n += 2 * complex[k].multiplicity;
    return n;
  }
};

// Exponents of the factors of a factored polynomial, by 0-based eigenvalue index.
using Exponents = std::array<std::uint8_t, kMaxReal>;

// --- Characteristic polynomial: det(xI - M), monic, degree n = m.rows (2..20), every
// non-leading coefficient snapped to an integer within snapTolerance. Never fails. Integer
// cells: the exact method (Krylov, then the trace method, only when it overflows); other
// cells: the Hessenberg method.
Polynomial characteristicPolynomial(const Matrix& m);

// --- Eigenvalues of the characteristic polynomial p (monic, degree 2..20): the roots of
// solvePolynomial (normal limits, then extended ones when unsolved), snapped, folded within
// epsEigenvalue, then polished on p. Never reports an error; see `incomplete`.
EigenvalueList computeEigenvalues(const Polynomial& p);
// The eigenvalues of m, whose characteristic polynomial is p: from the exact analysis of m
// when it takes m (never incomplete then), otherwise computeEigenvalues(p).
EigenvalueList computeEigenvalues(const Matrix& m, const Polynomial& p);

// --- Minimal polynomial.
// Writes the minimal-polynomial exponents into exponents[0..l.count()-1]; the entries above are
// left untouched. Every exponent 1 means m can be diagonalized.
void minimalPolynomialExponents(const Matrix& m, const EigenvalueList& l, Exponents& exponents);

// --- Eigenvectors.
// A basis of the solutions of (M - lambda I) x = 0, as the linear-system solver delivers it.
// vectors[p][j] is component j of basis vector p, both 0-based.
struct EigenspaceBasis {
  std::uint8_t dimension = 0;   // number of basis vectors; 0 when only the zero solution
  std::uint8_t components = 0;  // the column count of M
  std::array<std::array<Real, kMaxOrder>, kMaxOrder> vectors{};
};

EigenspaceBasis computeEigenspace(const Matrix& m, Real lambda);
// The eigenspace of the real entry `index` of l, the eigenvalue list of m: of the exact
// dimension when l is exact, otherwise computeEigenspace(m, value).
EigenspaceBasis computeEigenspace(const Matrix& m, const EigenvalueList& l, int index);
// Heading with lambda and the dimension, then every vector, to s.toScreen's target. s.power is
// the order of M (it picks the layout), s.lastGroup is set for the last real eigenvalue.
void showEigenspace(const EigenspaceBasis& b, Real lambda, const DisplaySettings& s);
// The pause after each vector on the screen; `power` is the order of M as in showEigenspace.
void eigenvectorPause(bool last, int power);

// --- Polynomial views.
void showPolynomial(const Polynomial& p, char name, char variable, const DisplaySettings& s);
// With s.mode 1 the exponents are the multiplicities (the factored characteristic polynomial).
void showFactoredPolynomial(const EigenvalueList& l, char name, char variable,
                            const Exponents& exponents, const DisplaySettings& s);

// --- Eigenvalue listing; s.power is the order of M (the number of lines of a full listing).
void showEigenvalues(const EigenvalueList& l, const DisplaySettings& s);

// --- Report files POLYNOM.CAR and EIGENVAL.UES in the current directory, CR LF line ends,
// code page 437, numbers in the 30-column report format with 18 significant digits.
// Replace the file through a temporary file beside it. On failure the previous file stays as
// it was, the screen is restored from `saved` and error 1 is shown in the status-line layout of
// the order's result screens (2 up to order 5, 1 above); the result is false. Nothing else is
// shown on success.
bool writePolynomialReport(const Polynomial& p, const screen::ScreenImage& saved);
bool writeEigenvalueReport(const EigenvalueList& l, int order, const screen::ScreenImage& saved);

// --- A number of the whole-analysis report: x rounded to 18 significant digits (ties to
// even) with the trailing zeros dropped; fixed-point from 1e-5 up to below 1e18, otherwise
// d.ddd e+N ("1.5e+30", "-2e-7"). "NaN", "Inf", "-Inf" for values that are not numbers. The
// user's locale never changes it.
std::string significantText(Real x);

// startup() (LINALG.ERR records 1-2) and the tolerances are declared in config.h; what the
// module's files share with each other and with their tests, in internal.h.

}  // namespace spectral
