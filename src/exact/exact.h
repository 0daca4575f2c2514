// exact/exact.h: the matrix as exact rationals and what exact arithmetic decides about it: the
// characteristic polynomial over Q and its irreducible factors, certified roots, exact ranks of
// f(M)^t, exact eigenvectors and Jordan chains for rational eigenvalues (numeric ones of the
// exact dimension for the others). The only module that includes FLINT or Arb headers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/matrix.h"
#include "base/real.h"
#include "equation/solver.h"

namespace exact {

constexpr int kMaxFactors = kMaxOrder;
constexpr int kMaxRoots = kMaxOrder;

// One irreducible factor f of det(xI - M) over Q (primitive, positive leading coefficient).
struct Factor {
  std::uint8_t degree = 0;
  std::uint8_t multiplicity = 0;  // the exponent of f in det(xI - M)
  std::uint8_t realRoots = 0;     // how many of its (simple) roots are real
};

// One distinct eigenvalue: a real root, or the upper member (im > 0) of a conjugate pair.
struct Root {
  Real re = 0;          // the nearest Real to the exact real part
  Real im = 0;          // the nearest Real to the exact imaginary part; exactly 0 for a real root
  Real errorBound = 0;  // certified bound of |exact root - (re + im i)|; 0 when exact
  std::uint8_t factor = 0;  // index of its irreducible factor
  bool real() const { return im == 0; }
};

// Components 0..n-1 of up to 20 vectors.
using Vectors = std::array<std::array<Real, kMaxOrder>, kMaxOrder>;

// The exact analysis of one square matrix. Everything structural (multiplicities, exponents,
// nullities, dimensions) is exact; every number is the nearest Real to the exact value or, for
// irrational roots and their vectors, numeric with a certified or checked error.
class Analysis {
 public:
  struct Impl;
  explicit Analysis(std::unique_ptr<Impl> impl);
  ~Analysis();
  Analysis(const Analysis&) = delete;
  Analysis& operator=(const Analysis&) = delete;

  int order() const;
  // det(xI - M): monic, degree n, each coefficient the nearest Real to the exact one.
  const equation::Polynomial& charPolynomial() const;
  Real determinant() const;  // the nearest Real to det M
  int rank() const;          // exact

  int factorCount() const;
  const Factor& factor(int k) const;
  // Distinct roots: rational ones first, then the others, real before complex within a factor.
  int rootCount() const;
  const Root& root(int k) const;
  bool rational(int k) const { return factor(root(k).factor).degree == 1; }

  // The smallest t with nullity(f(M)^t) = degree * multiplicity: the exponent of the factor in
  // the minimal polynomial.
  int minimalExponent(int factorIndex) const;
  // Nullity of f(M)^t for the factor (t >= 0; N(0) = 0, constant beyond the exponent). For a
  // root of that factor the nullity of (M - root I)^t is this divided by the degree.
  int nullity(int factorIndex, int t) const;

  // A basis of the eigenspace of real root k (dimension nullity(f, 1) / degree): for a
  // rational root exactly, in the form the linear-system solver gives (the reduced echelon
  // form's free unknowns set to 1 in turn); numeric otherwise. Returns the dimension; 0 for a
  // complex root.
  int eigenspace(int rootIndex, Vectors& vectors) const;

  // The Jordan chains of roots[0..count-1] in that order as the rows of p (which is cleared
  // first), computed on two threads where two cores are there: the rows jordanChains (below)
  // would give them one after the other. False when one of them has none or they overflow 20 rows.
  bool jordanBasis(const int* roots, int count, Matrix& p) const;

  // The exact coefficient of x^k (0 <= k <= degree) of the monic form of factor f over Q, or of
  // the characteristic polynomial itself for f = -1, as decimal text: an integer or p/q in
  // lowest terms. For reports that print the exact values beside the rounded ones.
  std::string exactCoefficient(int f, int k) const;

 private:
  // Jordan chains of root k for the block sizes of its structure (blockCount[s] chains of
  // length s, s from the exponent down to 1), appended as rows of p from row p.rows + 1 on: per
  // chain the eigenvector first, the top vector last. Exact for rational roots (M Q = Q J then
  // holds exactly before rounding), in multiple precision and rounded once otherwise. For a
  // complex pair a + b i each chain vector of a - b i gives two rows, its real and imaginary
  // parts, which match the real blocks [[a, -b], [b, a]]. False when no chains were found.
  bool jordanChains(int rootIndex, Matrix& p) const;

  std::unique_ptr<Impl> impl_;
};

// The exact analysis of m (square, order 1..20), or null when the exact path does not take it:
// a cell that is not finite, an exact form beyond the size budget, (withRoots) a root that could
// not be certified, or (without withRoots) a characteristic polynomial whose coefficients leave
// the range of Real: its roots may still be certified, and then charPolynomial() holds infinite
// coefficients. Without withRoots only the polynomial, its factors (but not their realRoots), the
// determinant, the rank and the nullities may be used: the roots (the longest part) wait until
// a later call asks for them, so the determinant and the polynomial are ready without them. The
// last few analyses are kept, so asking again for the same cells costs a comparison.
const Analysis* analysisOf(const Matrix& m, bool withRoots = true);

// M^-1 over Q from M's exact cells, each cell rounded once to the nearest Real, into out (order
// n, the other cells 0): 1 when done, 0 when M is singular, -1 when the exact path does not
// take M (a cell not finite or beyond the size budget; an order and cell size for which the
// exact solve would take more than about 1.5 ms, such as order 20 with cells beyond 17 bits;
// or a cell of the inverse outside the range of Real).
int exactInverse(const Matrix& m, Matrix& out);

}  // namespace exact
