// equation/internal.h: helpers shared by the solver's .cpp files (and their tests): appending
// labelled roots within the list's capacity, the guarded conversions between Real and the
// 32-bit integers of the exact searches, the multiplier search of integerCoefficients, and the
// remainder test of a quadratic factor.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "equation/solver.h"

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
