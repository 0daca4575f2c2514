// exact/internal.h: the FLINT and Arb side of the exact module, shared by its files and their
// tests: the matrix as integers over one common denominator, the cell rule, the linear algebra
// over Q (ranks of f(M)^t, null spaces, Jordan chains) and the numeric vectors of the exact
// dimension for irrational roots.
#pragma once

#include <acb.h>
#include <acb_poly.h>
#include <arb.h>
#include <arb_poly.h>
#include <arf.h>
#include <flint/fmpq.h>
#include <flint/fmpq_mat.h>
#include <flint/fmpz.h>
#include <flint/fmpz_mat.h>
#include <flint/fmpz_poly.h>
#include <mag.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/matrix.h"
#include "base/real.h"
#include "exact/exact.h"

namespace exact::internal {

// Owning wrappers: FLINT's and Arb's types are arrays that need init and clear. Their init and
// clear functions are static inline, so an overload of external linkage stands for each.
#define EXACT_OWNED(T, name)  \
  inline void initOf(T* x) {  \
    name##_init(x);           \
  }                           \
  inline void clearOf(T* x) { \
    name##_clear(x);          \
  }
EXACT_OWNED(fmpz, fmpz)
EXACT_OWNED(fmpq, fmpq)
EXACT_OWNED(fmpz_poly_struct, fmpz_poly)
EXACT_OWNED(arf_struct, arf)
EXACT_OWNED(arb_struct, arb)
EXACT_OWNED(acb_struct, acb)
EXACT_OWNED(mag_struct, mag)
EXACT_OWNED(arb_poly_struct, arb_poly)
EXACT_OWNED(acb_poly_struct, acb_poly)
#undef EXACT_OWNED
template <class T>
struct Owned {
  T v[1];
  Owned() { initOf(v); }
  ~Owned() { clearOf(v); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
};
using Fmpz = Owned<fmpz>;
using Fmpq = Owned<fmpq>;
using FmpzPoly = Owned<fmpz_poly_struct>;
using Arf = Owned<arf_struct>;
using Arb = Owned<arb_struct>;
using Acb = Owned<acb_struct>;
using Mag = Owned<mag_struct>;
using ArbPoly = Owned<arb_poly_struct>;
using AcbPoly = Owned<acb_poly_struct>;
struct FmpzMat {
  fmpz_mat_t v;
  FmpzMat(long r, long c) { fmpz_mat_init(v, r, c); }
  ~FmpzMat() { fmpz_mat_clear(v); }
  FmpzMat(const FmpzMat&) = delete;
  FmpzMat& operator=(const FmpzMat&) = delete;
};
struct FmpqMat {
  fmpq_mat_t v;
  FmpqMat(long r, long c) { fmpq_mat_init(v, r, c); }
  ~FmpqMat() { fmpq_mat_clear(v); }
  FmpqMat(const FmpqMat&) = delete;
  FmpqMat& operator=(const FmpqMat&) = delete;
};

// M = 2^shift a / den exactly: a an n x n integer matrix, den > 0. The power of two common to
// the cells is kept apart, so a matrix of huge or tiny cells keeps small integers; ranks, null
// spaces and chains do not depend on it, and the linear algebra below works on M' = a / den
// (eigenvalues of M' are those of M divided by 2^shift).
struct ExactMatrix {
  int n = 0;
  FmpzMat a{kMaxOrder, kMaxOrder};  // only the leading n x n block is used
  Fmpz den;
  long shift = 0;
};

// The exact value of a finite cell: the simplest fraction p/q whose rounding to Real is x when
// q <= kMaxCellDenominator and q^2 times the width of the rounding interval of x is at most
// 2^-kChanceBits (so a random value takes such a fraction with about that chance), else x's
// exact binary value. Integers stay themselves.
constexpr long kMaxCellDenominator = 1L << 20;
constexpr unsigned long kChanceBits = 20;
void exactCell(Real x, fmpq_t out);
// The same by the general search (the simplest fraction between the ends of the rounding
// interval); exactCell takes a shortcut through the continued fraction of x and agrees with it.
void exactCellBySearch(Real x, fmpq_t out);
// The size budget of the exact path: the integer cells of a and den have at most this many
// bits (the cost of the characteristic polynomial grows with it).
constexpr unsigned long kMaxExactBits = 256;
// False when a cell is not finite or the exact form exceeds the size budget.
bool exactMatrix(const Matrix& m, ExactMatrix& out);

// The nearest Real to an exact value (ties to even), times 2^shift; +-inf beyond the range,
// subnormals rounded once at their own precision.
Real nearestReal(const fmpq_t q, long shift = 0);
Real nearestReal(const fmpz_t z, long shift = 0);
Real nearestReal(const arf_t x, long shift = 0);
// An upper bound of x as a Real (+inf beyond the range).
Real upperReal(const arf_t x);

// x exactly as an arf (0 for a value that is not finite).
void realToArf(Real x, arf_t out);
// re + im i exactly as an exact complex ball.
void realsToAcb(Real re, Real im, acb_ptr out);
// An exponent bound of x: |x| < 2^result (in each part of a complex x), -ARF_PREC_EXACT for 0.
long exponentBound(arb_srcptr x);
long exponentBound(acb_srcptr x);

// --- Roots of one irreducible factor (roots.cpp).

// Eigenvalues of M are lambda = 2^shift y / den for the roots y of the factors of
// det(yI - a).
struct RootScale {
  const fmpz* den;
  long shift;
};
// The distinct roots of g (irreducible, degree >= 2) as eigenvalues: real ones and the upper
// members of the pairs, written from roots[first] on. `approximations`, when given, holds
// deg g approximations of the eigenvalues (as the root finder found them) to start from.
// Returns the number written, or -1 when no certified result was reached. `closeStarts`, when
// given, supplies on demand deg g approximations that stay close even for clustered roots (the
// matrix's own eigenvalues); they are tried where the first starts do not refine.
int factorRoots(const fmpz_poly_t g, const equation::RootList* approximations,
                const RootScale& scale, std::array<Root, kMaxRoots>& roots, int first,
                int factorIndex,
                const std::function<bool(equation::RootList&)>& closeStarts = nullptr);

// factorRoots' quick path (newton.cpp): the same roots, in the same order, from deg g
// approximations (real ones, and pairs as both members) by Newton's steps in double-double
// arithmetic with bounded roundings, certified by pairwise disjoint inclusion discs. Returns
// the number written, or -1 where it does not certify them all (close or badly conditioned
// roots, magnitudes near the ends of the range, a root at the midpoint between two Reals, no
// FMA on this processor): the ball arithmetic then decides. Each errorBound bounds the same
// distance as factorRoots' bound (|exact - re| + |exact - im|), from the disc's radius.
int newtonRoots(const fmpz_poly_t g, const equation::RootList& approximations,
                const RootScale& scale, std::array<Root, kMaxRoots>& roots, int first,
                int factorIndex);
// The eigenvalues of m (square, finite) by Hessenberg reduction and shifted QR in long double;
// false when the iteration did not settle (starts.cpp).
bool matrixEigenvalues(const Matrix& m, equation::RootList& out);

// --- The characteristic polynomial modulo primes (charpoly.cpp).

// Primes for charpolyResidues whose product exceeds 2^(bits + 1), ascending (below 2^25, so
// a bound needs about bits / 25 of them).
std::vector<mp_limb_t> charpolyPrimes(double bits);
// det(yI - A) modulo each of primes[0..count-1] (primes from charpolyPrimes) for the leading
// n x n block of a (1 <= n <= 20): residues[k * stride + i] = coefficient of y^k modulo
// primes[i], k = 0..n (nothing for another n). Allocates nothing (170 KB of stack, optimised);
// safe to run on disjoint ranges of primes at once.
void charpolyResidues(const fmpz_mat_t a, long n, const mp_limb_t* primes, long count,
                      mp_limb_t* residues, long stride);
// The same by the copy for SSE2, which charpolyResidues runs where the processor has no AVX2
// (the tests run both).
void charpolyResiduesBaseline(const fmpz_mat_t a, long n, const mp_limb_t* primes, long count,
                              mp_limb_t* residues, long stride);
// The integer polynomial of degree n whose coefficient k has the residue
// residues[k * count + i] modulo primes[i], as symmetric remainders over a product tree.
void charpolyFromResidues(fmpz_poly_t c, long n, const mp_limb_t* primes, long count,
                          const mp_limb_t* residues);
// det(yI - a) for the leading n x n block of a (1 <= n <= 20), multimodularly: the residues
// modulo primes beyond the coefficient bound, then charpolyFromResidues. Orders below 4 are
// FLINT's own formulas.
void characteristicPolynomial(fmpz_poly_t c, const fmpz_mat_t a, long n);

// --- Factor degrees modulo a prime (degrees.cpp).

// For the monic c of degree 1..20 and a prime p < 2^16: false when c mod p is not square-free
// (or c, p are outside those ranges); else true with bit k of `sums` set exactly when k is the
// sum of the degrees of some subset of the irreducible factors of c mod p (bit 0 always).
bool factorDegreeSums(const fmpz_poly_t c, unsigned p, std::uint32_t& sums);

// --- Linear algebra over Q (linear.cpp).

// den^d f(M) as an integer matrix (d = deg f): the same rank as f(M) and its powers.
void scaledEvaluation(const ExactMatrix& m, const fmpz_poly_t f, fmpz_mat_t out);
// nullity[t] = nullity of f(M)^t for t = 0..(the exponent e), stopping at the first t whose
// nullity reaches target (= deg f times its multiplicity); nullity[t] for t > e is left as
// nullity[e]. Returns e, or 0 when the target is not reached by t = n (not possible for a
// factor of the characteristic polynomial).
int nullities(const ExactMatrix& m, const fmpz_poly_t f, int target,
              std::array<std::uint8_t, kMaxOrder + 1>& nullity);

// A basis of the null space of M - lambda I, in the form the linear-system solver gives: the
// reduced row echelon form's free unknowns set to 1 in turn (the others 0), the pivot unknowns
// solved. Rows of `basis` (dimension x n) exact; returns the dimension.
int rationalEigenspace(const ExactMatrix& m, const fmpq_t lambda, fmpq_mat_t basis);

// Jordan chains of the rational eigenvalue lambda: blockCount[s] chains of length s for
// s = e..1, as rows (n columns), per chain the eigenvector A^(s-1) v first and the top v last,
// A = M - lambda I; together independent, so that with Q their columns M Q = Q J exactly.
// `chains` has (sum of s * blockCount[s]) rows. False only when the counts do not fit M.
bool rationalJordanChains(const ExactMatrix& m, const fmpq_t lambda, int e,
                          const std::array<std::uint8_t, kMaxOrder + 1>& blockCount,
                          fmpq_mat_t chains);

// --- Jordan chains of an irrational real root in multiple precision (chains.cpp).

// Chains of the root `root` (an eigenvalue of M, the nearest Real) of the irreducible factor g
// (in y = den lambda / 2^shift) with the given block counts and nullities of (M - lambda I)^t,
// appended as rows of p as rationalJordanChains orders them. False (p untouched) when they
// were not found.
bool preciseJordanChains(const ExactMatrix& m, const fmpz_poly_t g, Real root,
                         const RootScale& scale, int e,
                         const std::array<std::uint8_t, kMaxOrder + 1>& blockCount,
                         const std::array<std::uint8_t, kMaxOrder + 1>& nullity, Matrix& p);
// The same for the complex pair re +- im i (im > 0) of g: per complex block of size k the 2k
// rows x_1, y_1, ..., x_k, y_k, the real and imaginary parts of a chain of re - im i, so that
// M Q = Q J with J's 2 x 2 blocks [[re, -im], [im, re]] and identities above them.
bool preciseComplexChains(const ExactMatrix& m, const fmpz_poly_t g, Real re, Real im,
                          const RootScale& scale, int e,
                          const std::array<std::uint8_t, kMaxOrder + 1>& blockCount,
                          const std::array<std::uint8_t, kMaxOrder + 1>& nullity, Matrix& p);

// An eigenvector of re - im i for a simple pair (one block of 1) in long double: inverse
// iteration, accepted only when |(M - lambda I) x| is at rounding level; its real and
// imaginary parts appended as two rows of p, scaled to a largest part of 1.
bool complexEigenvector(const Matrix& m, Real re, Real im, Matrix& p);

// A simple Gaussian rational pair a' +- b' i of the quadratic factor g of the integer matrix
// m.a (m.den = 1): x the solver's first null vector of g(a), y = (a x - a' x) / b', exactly; so
// a x = a' x + b' y and a y = -b' x + a' y. Rows x, y of `out`; false when g is no such
// factor or the pair is not simple.
bool gaussianPair(const ExactMatrix& m, const fmpz_poly_t g, fmpq_mat_t out);

// --- Numeric vectors of the exact dimension (numeric.cpp), for an irrational real root.

// `dimension` vectors spanning the null space of m - lambda I, the rank taken as
// n - dimension (elimination with complete pivoting: the smallest pivots are the zeros).
int numericEigenspace(const Matrix& m, Real lambda, int dimension, Vectors& vectors);
// Jordan chains of lambda with the given block counts (nullities known exactly: nullity[t] of
// (M - lambda I)^t), appended as rows of p as rationalJordanChains orders them. False when the
// chains found are not independent.
bool numericJordanChains(const Matrix& m, Real lambda, int e,
                         const std::array<std::uint8_t, kMaxOrder + 1>& blockCount,
                         const std::array<std::uint8_t, kMaxOrder + 1>& nullity, Matrix& p);

}  // namespace exact::internal
