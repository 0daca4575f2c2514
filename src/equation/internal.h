// equation/internal.h: what the solver's .cpp files share with each other and with their tests:
// the steps of the solver and the tolerance setter; then helpers for appending labelled roots
// within the list's capacity, the guarded conversions between Real and the 32-bit integers of
// the exact searches, the multiplier search of integerCoefficients, and the remainder test of
// a quadratic factor.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "equation/config.h"
#include "equation/solver.h"

namespace equation {

void setTolerances(const Tolerances& t);  // tests only; startup() reads them

// --- The steps of the solver, each tested on its own. All append at list.count and never past
// the list's capacity; a polynomial of degree above 30 is left alone.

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
constexpr int kCandidateCapacity = 1000;  // numerator and denominator lists of rationalRoots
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

namespace internal {
// One evaluation of Bairstow's iteration (q of degree n >= 3): the synthetic division of q by
// x^2 - u x - v, leading coefficient first, b_j = q_(n-j) + u b_(j-1) + v b_(j-2), and the
// same division of b, c_j = b_j + u c_(j-1) + v c_(j-2) (terms before j = 0 are 0): b_(n-1),
// b_n, c_(n-1), c_(n-2), c_(n-3).
struct BairstowRows {
  Real bn1, bn, cn1, cn2, cn3;
};
BairstowRows bairstowRows(const Polynomial& q, Real u, Real v);

// Where a Bairstow run stands: the start point's iterate, its update count and last step, the
// factor kept from the rounding noise, restarts so far and the next evaluation. restartDue: the
// run ended on a restart beyond its limit, which a run with a higher limit takes first.
struct BairstowState {
  Real u = 0, v = 0;
  Real lastStep = INFINITY;  // the step before this one, from the same start point
  Real noiseU = 0, noiseV = 0;
  int restarts = 0, k = 0, evaluation = 0;
  bool noiseFactor = false;  // noiseU, noiseV hold the factor taken if no start point settles
  bool restartDue = false;
};

// How a run ended: a factor that settled by epsFine, the noise factor, or neither.
enum class BairstowEnd { settled, noise, unsolved };

// bairstowFactor from state s: a fresh state is the whole iteration; the state an unsolved run
// left, with a higher restartLimit, goes on exactly as a fresh run with that limit would from
// there, since a run's first evaluations do not depend on its limit. q and list are unchanged
// when unsolved.
BairstowEnd bairstowRun(Polynomial& q, RootList& list, std::uint8_t restartLimit, BairstowState& s);
}  // namespace internal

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

namespace equation::internal {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr Real kRealInt32Max = 2147483647.0L;

inline void setLabel(Root& root, const char* label) {
  root.method = {};
  for (std::size_t i = 0; i + 1 < root.method.size() && label[i] != '\0'; ++i) {
    root.method[i] = label[i];
  }
}

// Appends one root; false (and nothing written) when the list is full.
inline bool appendRoot(RootList& list, Real re, Real im, const char* label) {
  if (list.count >= kMaxRoots) return false;
  Root& r = list.roots[list.count];
  r.re = re;
  r.im = im;
  setLabel(r, label);
  ++list.count;
  return true;
}

// Relabels the last `n` entries.
inline void labelLast(RootList& list, int n, const char* label) {
  for (int i = list.count - n; i < list.count; ++i) {
    if (i >= 0) setLabel(list.roots[i], label);
  }
}

// Round to nearest, ties to even (the default floating-point rounding mode).
inline Real roundEven(Real x) {
  return std::nearbyint(x);
}

// Round to nearest for |x| <= 2^62, by pushing the fraction out of the 64-bit significand;
// the multiplier scan of integerCoefficients runs up to a million of these per coefficient.
inline Real roundSmall(Real x) {
  constexpr Real kShift = 0x1.8p63L;
  return (x + kShift) - kShift;
}

// True and the value when x is finite and within the 32-bit range after rounding.
inline bool roundToInt32(Real x, std::int32_t& out) {
  if (!(std::fabs(x) <= kRealInt32Max)) return false;
  out = static_cast<std::int32_t>(roundEven(x));
  return true;
}

// Truncation toward zero, as a 32-bit value when it fits.
inline bool truncToInt32(Real x, std::int32_t& out) {
  if (!(std::fabs(x) < kRealInt32Max + 1.0L)) return false;
  out = static_cast<std::int32_t>(x);
  return true;
}

// a mod b == 0 in exact 64-bit arithmetic; a zero divisor divides nothing.
inline bool divides(std::int64_t b, std::int64_t a) {
  return b != 0 && a % b == 0;
}

// The first m = 1..1000000 with |m x - round(m x)| < eps, m x within 32 bits; the search
// also stops after the first m with m * largest beyond 32 bits (largest: the largest
// coefficient magnitude). x = 0 takes 1. Same outcome as trying m = 1, 2, ... in turn.
bool firstMultiplier(Real x, Real largest, Real eps, std::int32_t& m);

inline bool validDegree(const Polynomial& q) {
  return q.degree <= kMaxDegree;
}

// The quotient row of a division by x^2 + b1 x + b0: h[0..degree-2].
using Quotient = std::array<Real, kCoefficients + 1>;

// The test of divideByQuadratic without the division: whether x^2 + b1 x + b0 divides q (degree
// at least 2) with both remainder terms within the tolerance; h receives the quotient.
bool quadraticFactor(const Polynomial& q, Real b1, Real b0, RemainderTest test, Quotient& h);

}  // namespace equation::internal
