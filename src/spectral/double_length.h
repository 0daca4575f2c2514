// spectral/double_length.h: error-free transformations in long double (a sum or a product as
// the rounded result plus its exact error) and a double-length number hi + lo built on them,
// about 128 significant bits. The polishing evaluates polynomials with them; the Hessenberg
// reduction of non-integral matrices runs in double length.
#pragma once

#include <cmath>

#include "base/real.h"

namespace spectral::internal {

struct Sum {
  Real s, e;
};

// a + b = s + e exactly.
inline Sum twoSum(Real a, Real b) {
  const Real s = a + b;
  const Real bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// |a| >= |b| or a == 0: a + b = s + e exactly.
inline Sum quickTwoSum(Real a, Real b) {
  const Real s = a + b;
  return {s, b - (s - a)};
}

struct Split {
  Real hi, lo;
};

// Dekker's split of the 64-bit significand into two halves of 32 bits.
inline Split split(Real a) {
  constexpr Real kSplitter = 0x1p32L + 1;
  const Real c = kSplitter * a;
  const Real hi = c - (c - a);
  return {hi, a - hi};
}

// a * b = p + e exactly (barring overflow and underflow); bs is split(b).
inline Sum twoProd(Real a, const Split& bs, Real b) {
  const Real p = a * b;
  const Split as = split(a);
  const Real e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
  return {p, e};
}
inline Sum twoProd(Real a, Real b) {
  return twoProd(a, split(b), b);
}

// hi + lo with |lo| <= half an ulp of hi.
struct Double {
  Real hi = 0, lo = 0;
  Double() = default;
  Double(Real x) : hi(x) {}  // NOLINT: a Real is a Double exactly
  Double(Real h, Real l) : hi(h), lo(l) {}
  Real value() const { return hi + lo; }
};

inline Double operator+(const Double& a, const Double& b) {
  const Sum s = twoSum(a.hi, b.hi);
  const Sum u = quickTwoSum(s.s, s.e + (a.lo + b.lo));
  return {u.s, u.e};
}
inline Double operator-(const Double& a) {
  return {-a.hi, -a.lo};
}
inline Double operator-(const Double& a, const Double& b) {
  return a + (-b);
}
inline Double operator*(const Double& a, const Double& b) {
  const Sum p = twoProd(a.hi, b.hi);
  const Sum r = quickTwoSum(p.s, p.e + (a.hi * b.lo + a.lo * b.hi));
  return {r.s, r.e};
}
inline Double operator/(const Double& a, const Double& b) {
  const Real q1 = a.hi / b.hi;
  const Double r = a - b * Double(q1);
  const Real q2 = r.hi / b.hi;
  const Sum q = quickTwoSum(q1, q2);
  return {q.s, q.e};
}
inline Double& operator+=(Double& a, const Double& b) {
  return a = a + b;
}
inline Double& operator-=(Double& a, const Double& b) {
  return a = a - b;
}
inline Double& operator*=(Double& a, const Double& b) {
  return a = a * b;
}
inline bool operator<(const Double& a, const Double& b) {
  return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo);
}
inline Double sqrt(const Double& a) {
  if (!(a.hi > 0)) return Double(std::sqrt(a.hi));
  const Real s = std::sqrt(a.hi);
  // One Newton step: s + (a - s^2) / (2 s).
  const Double r = a - Double(twoProd(s, s).s, twoProd(s, s).e);
  const Sum t = quickTwoSum(s, r.hi / (2 * s));
  return {t.s, t.e};
}
inline Real fabsValue(const Double& a) {
  return std::fabs(a.hi);
}

}  // namespace spectral::internal
