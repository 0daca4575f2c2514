// equation/solver.h: all real and complex roots of a real polynomial, exact roots first
// (integers, rationals, Gaussian integers), then power substitution and Bairstow's iteration
// for quadratic factors, the last factor by formula. Needs only base; allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/real.h"

namespace equation {

constexpr int kCoefficients = 32;  // coef[0..31]
constexpr int kMaxDegree = 30;     // the root list holds 30 entries
constexpr int kMaxRoots = 30;
constexpr int kCandidateCapacity = 1000;  // numerator and denominator lists of rationalRoots

// coef[k] is the coefficient of x^k; entries above `degree` are never read.
struct Polynomial {
  std::array<Real, kCoefficients> coef{};
  std::uint8_t degree = 0;
};

// One root. `method` is a NUL-terminated label of at most 5 characters naming the step that
// found it: "Intei", "Racnl", "Gauss", "Subst", "Brstw", "SegGr" or "PriGr".
struct Root {
  Real re = 0;
  Real im = 0;  // exactly 0 for a root found as real
  std::array<char, 6> method{};
  std::string_view label() const { return std::string_view(method.data()); }
};

// The solver's result. Entries are 0-based: roots[0..count-1] are filled, in the order found;
// the rest stay value-initialised. Complex pairs from the quadratic formula come +im first.
// `solved` true means every root of the polynomial was found (count equals its degree).
struct RootList {
  std::array<Root, kMaxRoots> roots{};
  std::uint8_t count = 0;
  bool solved = false;
};

// The module's tolerances, EQUATION.ERR records 1-6 in this order.
struct Tolerances {
  Real epsDiscriminant = 1e-10L;  // |discriminant| at most this counts as 0
  Real epsQuadFactor = 1e-10L;    // largest remainder term of an accepted quadratic factor
  Real epsRoot = 1e-10L;          // largest |Q(r)| of an accepted candidate root
  Real epsInteger = 1e-6L;        // largest distance from an integer of an integral value
  Real epsFine = 1e-16L;          // zero coefficient for powerPattern; Bairstow convergence
  Real epsJacobian = 1e-10L;      // Bairstow Jacobian at most this forces a restart
};

const Tolerances& tolerances();
void setTolerances(const Tolerances& t);  // start-up and tests only
void startup();                           // reads EQUATION.ERR records 1-6

// The four search limits, normal or extended.
struct Limits {
  std::uint8_t intLimit;       // integer candidates 0..intLimit
  std::uint16_t divisorLimit;  // largest proper divisor listed by rationalRoots
  std::uint16_t gaussLimit;    // largest real or imaginary part tried by gaussianRoots
  std::uint8_t restartLimit;   // Bairstow restarts before giving up
};
Limits limits(bool extendedLimits);

// Solves p on its own copy; never changes the caller's polynomial, never shows anything.
// Exact zero leading coefficients are dropped first, so count is the true degree when
// solved; a degree above 30 or the zero polynomial returns unsolved with no roots.
RootList solvePolynomial(const Polynomial& p, bool extendedLimits);

// --- Steps of the solver, public for their own tests. All append at list.count and never
// past the list's capacity; a polynomial of degree above 30 is left alone.

// Tests x = a/b, then x = -a/b, against q; each root accepted (|q(x)| <= epsRoot) is appended
// with `label` and divided out of q. Does nothing when b is 0 or q is constant.
void testRootPair(Polynomial& q, std::int32_t a, std::int32_t b, RootList& list, const char* label);

// How divideByQuadratic judges its two remainder terms: against epsQuadFactor alone, or
// against epsQuadFactor times the size of the terms that cancel in them (at least 1), which
// is what a converged numerical factor of a polynomial with large coefficients needs.
enum class RemainderTest { absolute, scaled };

// If x^2 + b1 x + b0 divides q (remainder terms within the tolerance), divides it out and
// appends its two roots (labels left to the caller) and returns true. Needs degree >= 2.
bool divideByQuadratic(Polynomial& q, Real b1, Real b0, RootList& list,
                       RemainderTest test = RemainderTest::absolute);

// Appends the two roots of x^2 + a x + b; a complex pair comes +im first.
void quadraticRoots(Real a, Real b, RootList& list);

// Integer coefficient list C[0..degree].
using IntCoefficients = std::array<std::int32_t, kMaxDegree + 1>;

// Fills c with the integer coefficients of q. When q's coefficients are not all within
// epsInteger of integers, q is replaced by L q with its coefficients rounded, L the common
// multiple of each coefficient's first multiplier m <= 1000000 that brings it within
// epsInteger of an integer. Returns false (q unchanged) when that is impossible: a value
// beyond 32 bits, no multiplier, a common multiple beyond 32 bits, or a leading coefficient
// that would round to 0.
bool integerCoefficients(Polynomial& q, IntCoefficients& c);

std::int32_t gcd(std::int32_t a, std::int32_t b);
std::int32_t lcm(std::int32_t a, std::int32_t b);  // 0 when beyond 32 bits
bool lcmOfList(std::span<const std::int32_t> d, std::int32_t& result);

// Candidate list of rationalRoots: a itself, then every i = 1..min(a div 2, limit) dividing
// a, ascending. Returns the number of entries written (never more than the capacity).
using CandidateList = std::array<std::int32_t, kCandidateCapacity>;
int divisorList(std::int32_t a, std::uint16_t limit, CandidateList& out);

// One pass of the rational-root search; clears rationalOn when it finds nothing or the
// coefficients cannot be made integral (or their values at 1 and -1 leave 32 bits).
void rationalRoots(Polynomial& q, RootList& list, bool& rationalOn, std::uint16_t divisorLimit);

// One pass of the Gaussian-integer search for factors x^2 - 2a x + a^2 + b^2 (degree >= 3);
// clears gaussOn when it removes nothing or the coefficients cannot be made integral.
void gaussianRoots(Polynomial& q, RootList& list, bool& gaussOn, std::uint16_t gaussLimit);

// Removes one quadratic factor x^2 - u x - v of q (degree >= 3) by Bairstow's iteration,
// labelled "Brstw", or sets solved to false after restartLimit restarts, q unchanged. The
// iteration has settled when u and v change by at most epsFine, relative to their magnitude
// where it exceeds 1. When no start point settles, the first factor at which the change, below
// 1e-10, stopped decreasing (the rounding noise) is taken. Either must pass the scaled
// remainder test.
void bairstowFactor(Polynomial& q, RootList& list, bool& solved, std::uint8_t restartLimit);

// Whether q is a polynomial in x^k for some k >= 2 (coefficients below epsFine count as 0).
struct PowerPattern {
  std::uint8_t k = 0;
  bool ok = false;
};
PowerPattern powerPattern(const Polynomial& q);

// Modulus and angle in [0, 2 pi) of a + b i.
struct Polar {
  Real modulus = 0;
  Real angle = 0;
};
Polar polarForm(Real a, Real b);

// Appends the k k-th roots of re + im i, labelled "Subst", at the angles (2 j pi + theta) / k
// for j = 1..k, so the principal root comes last.
void kthRoots(Real re, Real im, std::uint8_t k, RootList& list);

}  // namespace equation
