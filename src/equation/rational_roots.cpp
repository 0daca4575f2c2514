// Integer coefficients and the rational-root search. The integer arithmetic of the filters is
// done in 64 bits, where it is exact; a 32-bit quantity that the search keeps (a coefficient,
// the values at 1 and -1) and that would not fit switches the search off instead.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "equation/internal.h"
#include "equation/solver.h"

namespace equation {

using internal::divides;
using internal::kInt32Max;
using internal::kRealInt32Max;

namespace {

constexpr std::int32_t kMaxMultiplier = 1000000;

// The first m = 1..1000000 that makes m x an integer within epsInteger (strictly). Fails
// when m x leaves the 32-bit range first or no m qualifies. `largest` is the largest
// coefficient magnitude: the common multiple L is at least m, and L times that coefficient
// must stay within 32 bits, so once m times it does not, the whole conversion fails anyway
// and the scan stops there. This prunes the scan without changing any outcome.
bool multiplier(Real x, Real largest, Real eps, std::int32_t& m) {
  if (x == 0) {
    m = 1;
    return true;
  }
  // No multiple of NaN is near an integer and every multiple of an infinity is beyond range:
  // the scan would fail, so fail at once.
  if (!std::isfinite(x)) return false;
  for (std::int32_t k = 1; k <= kMaxMultiplier; ++k) {
    const Real y = static_cast<Real>(k) * x;
    if (std::fabs(y) > kRealInt32Max) return false;
    if (std::fabs(y - internal::roundSmall(y)) < eps) {
      m = k;
      return true;
    }
    if (static_cast<Real>(k) * largest > kRealInt32Max) return false;
  }
  return false;
}

bool isIntegral(Real x, Real eps) {
  return std::fabs(x) <= kRealInt32Max && std::fabs(x - internal::roundEven(x)) <= eps;
}

}  // namespace

std::int32_t gcd(std::int32_t a, std::int32_t b) {
  // 64-bit, so that INT_MIN % -1 and the like are defined.
  std::int64_t x = a;
  std::int64_t y = b;
  if (x == 0) return b;
  if (y == 0) return a;
  if (x < y) std::swap(x, y);
  for (int step = 0; step < 200; ++step) {  // Euclid needs fewer than 50 steps for 32 bits
    const std::int64_t r = x % y;
    x = y;
    y = r;
    if (r == 0) break;
  }
  if (x < -kInt32Max - 1 || x > kInt32Max) return 0;
  return static_cast<std::int32_t>(x);
}

std::int32_t lcm(std::int32_t a, std::int32_t b) {
  if (a == 0 || b == 0) return static_cast<std::int32_t>(static_cast<std::int64_t>(a) + b);
  const std::int32_t g = gcd(a, b);
  if (g == 0) return 0;
  const std::int64_t product = static_cast<std::int64_t>(a) * (static_cast<std::int64_t>(b) / g);
  if (product > kInt32Max || product < -kInt32Max) return 0;
  return static_cast<std::int32_t>(product);
}

bool lcmOfList(std::span<const std::int32_t> d, std::int32_t& result) {
  if (d.empty()) return false;
  std::int32_t l = d[0];
  for (std::size_t i = 1; i < d.size(); ++i) {
    l = lcm(d[i], l);
    if (l == 0) return false;
  }
  result = l;
  return true;
}

bool integerCoefficients(Polynomial& q, IntCoefficients& c) {
  if (!internal::validDegree(q)) return false;
  const int n = q.degree;
  const Real eps = tolerances().epsInteger;

  bool allIntegral = true;
  for (int i = 0; i <= n && allIntegral; ++i) allIntegral = isIntegral(q.coef[i], eps);
  if (allIntegral) {
    // A leading coefficient within epsInteger of 0 would leave a list of lower degree.
    if (internal::roundEven(q.coef[n]) == 0) return false;
    for (int i = 0; i <= n; ++i) c[i] = static_cast<std::int32_t>(internal::roundEven(q.coef[i]));
    return true;
  }

  Real largest = 0;
  for (int i = 0; i <= n; ++i) largest = std::fmax(largest, std::fabs(q.coef[i]));
  // The common multiple is built as the multipliers are found, in the order lcmOfList uses:
  // a multiple beyond 32 bits, or one that already takes the largest coefficient beyond
  // them, fails the conversion whatever the remaining coefficients hold.
  std::array<std::int32_t, kMaxDegree + 1> d{};
  std::int32_t l = 0;
  for (int i = 0; i <= n; ++i) {
    if (!multiplier(q.coef[i], largest, eps, d[i])) return false;
    l = (i == 0) ? d[0] : lcm(d[i], l);
    if (l == 0 || static_cast<Real>(l) * largest > kRealInt32Max) return false;
  }
  std::array<Real, kMaxDegree + 1> t{};
  for (int i = 0; i <= n; ++i) {
    t[i] = static_cast<Real>(l) * q.coef[i];
    if (!(std::fabs(t[i]) <= kRealInt32Max)) return false;
    if (!(std::fabs(t[i] - internal::roundEven(t[i])) <= eps)) return false;
  }
  // Rounding must not turn the multiple into a polynomial of lower degree.
  if (internal::roundEven(t[n]) == 0) return false;
  for (int i = 0; i <= n; ++i) {
    const Real r = internal::roundEven(t[i]);
    c[i] = static_cast<std::int32_t>(r);
    q.coef[i] = r;
  }
  return true;
}

int divisorList(std::int32_t a, std::uint16_t limit, CandidateList& out) {
  int count = 0;
  out[count++] = a;
  if (a <= 0) return count;
  const std::int32_t top = std::min<std::int32_t>(a / 2, limit);
  for (std::int32_t i = 1; i <= top && count < kCandidateCapacity; ++i) {
    if (a % i == 0) out[count++] = i;
  }
  return count;
}

void rationalRoots(Polynomial& q, RootList& list, bool& rationalOn, std::uint16_t divisorLimit) {
  if (!internal::validDegree(q) || q.degree == 0) {
    rationalOn = false;
    return;
  }
  const int start = list.count;
  while (q.degree > 0 && q.coef[0] == 0) {
    if (!internal::appendRoot(list, 0, 0, "Racnl")) break;
    for (int i = 0; i < q.degree; ++i) q.coef[i] = q.coef[i + 1];
    --q.degree;
  }
  if (q.degree == 0 || q.coef[0] == 0) return;

  IntCoefficients c{};
  if (!integerCoefficients(q, c)) {
    rationalOn = false;
    return;
  }
  const int n = q.degree;
  testRootPair(q, 1, 1, list, "Racnl");

  std::int64_t s1 = 0;  // value at 1
  std::int64_t s2 = 0;  // value at -1
  for (int i = 0; i <= n; ++i) {
    s1 += c[i];
    s2 += (i % 2 == 0) ? c[i] : -static_cast<std::int64_t>(c[i]);
  }
  if (std::llabs(s1) > kInt32Max || std::llabs(s2) > kInt32Max) {
    rationalOn = false;
    return;
  }

  CandidateList numerators{};
  CandidateList denominators{};
  const int numCount = divisorList(std::abs(c[0]), divisorLimit, numerators);
  const int denCount = divisorList(std::abs(c[n]), divisorLimit, denominators);
  for (int i = 0; i < numCount && q.degree > 0; ++i) {
    const std::int64_t p = numerators[i];
    for (int j = 0; j < denCount && q.degree > 0; ++j) {
      const std::int64_t d = denominators[j];
      if (p == d) continue;  // +-1 was tested above
      const bool atOne = divides(p - d, s1) || divides(p + d, s1);
      const bool atMinusOne = divides(p + d, s2) || divides(p - d, s2);
      if (atOne && atMinusOne) {
        testRootPair(q, numerators[i], denominators[j], list, "Racnl");
      }
    }
  }
  if (list.count == start) rationalOn = false;
}

}  // namespace equation
