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

// The multiplier search of integerCoefficients, as a test of one m: m x in range and within
// eps of an integer (strictly), computed exactly as a plain scan m = 1, 2, ... would.
bool multiplierPasses(std::int64_t m, Real x, Real eps) {
  const Real y = static_cast<Real>(m) * x;
  return std::fabs(y) <= kRealInt32Max && std::fabs(y - internal::roundSmall(y)) < eps;
}

// The scan tests m = 1..top: it stops after m = 1000000 and after the first m whose multiple
// of `largest` leaves 32 bits. m * largest grows with m, rounding included, and the first
// guess is off by at most one step.
std::int64_t lastTested(Real largest) {
  if (!(largest <= kRealInt32Max)) return 1;
  const Real guess =
      std::fmin(std::floor(kRealInt32Max / largest), static_cast<Real>(kMaxMultiplier));
  std::int64_t fits = std::max<std::int64_t>(1, static_cast<std::int64_t>(guess));
  while (fits > 1 && static_cast<Real>(fits) * largest > kRealInt32Max) --fits;
  while (fits < kMaxMultiplier && static_cast<Real>(fits + 1) * largest <= kRealInt32Max) ++fits;
  return std::min<std::int64_t>(kMaxMultiplier, fits + 1);
}

// First m in from..top that passes, by trying each in turn.
bool scanFrom(std::int64_t from, std::int64_t top, Real x, Real eps, std::int32_t& m) {
  for (std::int64_t k = from; k <= top; ++k) {
    if (multiplierPasses(k, x, eps)) {
      m = static_cast<std::int32_t>(k);
      return true;
    }
  }
  return false;
}

}  // namespace

// The first m = 1..1000000 that makes m x an integer within epsInteger (strictly). Fails
// when m x leaves the 32-bit range first or no m qualifies. `largest` is the largest
// coefficient magnitude: the common multiple L is at least m, and L times that coefficient
// must stay within 32 bits, so once m times it does not, the whole conversion fails anyway
// and the search stops there, as a plain scan m = 1, 2, ... stopping at that point would.
//
// The result is that of the plain scan, found without trying every m. With a = |x| and
// ||v|| the distance of v to the nearest integer, the computed distance of m x differs from
// ||m a|| by at most delta (the rounding of the product m x). So only the m in
// S = {m : ||m a|| < eps + delta} can pass. Let p_k / q_k be the convergents of a, with
// exact residuals x_k = |q_k a - p_k| (Euclid's algorithm on 1 and frac(a), whose
// remainders fmod computes exactly) and j the first index with x_{j+1} < eps + delta. The
// pairs (q_j, q_j a - p_j), (q_{j+1}, q_{j+1} a - p_{j+1}) are a basis of the lattice
// {(m, m a - n)}, their residuals of opposite sign, so every m of S is
// u q_j + w q_{j+1} with u >= 0, w >= 1 and |u x_j - w x_{j+1}| < eps + delta: S is empty
// below q_{j+1} and its members are listed by u and then w. Each is tried with the scan's
// own test, and the smallest that passes is the scan's answer.
bool internal::firstMultiplier(Real x, Real largest, Real eps, std::int32_t& m) {
  if (x == 0) {
    m = 1;
    return true;
  }
  // No multiple of NaN is near an integer and every multiple of an infinity is beyond range:
  // the scan would fail, so fail at once.
  if (!std::isfinite(x)) return false;
  if (!(std::fabs(x) <= kRealInt32Max)) return false;
  if (multiplierPasses(1, x, eps)) {
    m = 1;
    return true;
  }
  // A distance is never negative; a NaN tolerance accepts nothing.
  if (!(eps > 0)) return false;
  // A multiple of x beyond 32 bits stops the scan as well: take it as the largest.
  const std::int64_t top = lastTested(std::fmax(largest, std::fabs(x)));
  if (top < 2) return false;

  const Real a = std::fabs(x);
  const Real span = static_cast<Real>(top) * a;
  // Below 1/2 every multiple m a <= top a is its own distance, which grows with m: m = 1,
  // the smallest, did not pass, so none does.
  if (span < 0.5L) return false;
  // The product m x is rounded once, by at most |m x| 2^-64 <= top a 2^-64; the rounding
  // to an integer and the difference are exact. delta is four times that bound, so that
  // rounding eps + delta cannot eat into it.
  const Real delta = std::ldexp(span, -62);
  const Real eta = eps + delta;

  // Convergents: (qPrev, xPrev) = (q_j, x_j), (qCur, xCur) = (q_{j+1}, x_{j+1}); x_{-1} = 1,
  // q_{-1} = 0, x_0 = frac(a), q_0 = 1.
  std::int64_t qPrev = 0;
  std::int64_t qCur = 1;
  Real xPrev = 1;
  Real xCur = a - std::floor(a);
  bool found = false;
  for (int step = 0; step < 200; ++step) {  // q grows at least like the Fibonacci numbers
    if (xCur < eta) {
      found = true;
      break;
    }
    // Every m below the next denominator has ||m a|| >= xCur >= eta.
    const Real xNext = std::fmod(xPrev, xCur);
    const Real quotient = std::nearbyint((xPrev - xNext) / xCur);
    if (!(quotient <= static_cast<Real>(top))) return false;
    const std::int64_t qNext = static_cast<std::int64_t>(quotient) * qCur + qPrev;
    if (qNext > top) return false;
    qPrev = qCur;
    qCur = qNext;
    xPrev = xCur;
    xCur = xNext;
  }
  if (!found) return scanFrom(2, top, x, eps, m);  // not reached: Euclid ends well before

  // The usual case: the first candidate passes.
  if (multiplierPasses(qCur, x, eps)) {
    m = static_cast<std::int32_t>(qCur);
    return true;
  }
  // The w ranges below come from divisions by xCur, exact enough when xCur is not far below
  // eta. xCur that small with qCur failing means a tolerance no larger than the rounding of
  // m x (about 2.4e-10 at most): try every m. (xCur = 0 cannot get here: qCur a is then an
  // integer, computed exactly, and qCur passed.)
  const Real ratio = eta / xCur;
  if (!(ratio <= 0x1p20L)) return scanFrom(qCur + 1, top, x, eps, m);

  // The candidates u q_j + w q_{j+1}, in u; within one u the smallest passing w is the best,
  // and the smallest candidate of a u grows with u. The w bounds are widened by 1 on each
  // side so that rounding cannot drop a member of S.
  std::int64_t best = top + 1;
  const Real limit = static_cast<Real>(4 * top + 4);
  std::int64_t tried = 0;
  for (std::int64_t u = 0; u <= top; ++u) {
    std::int64_t wLow = 1;
    std::int64_t wHigh = 0;
    if (u == 0) {
      wHigh = static_cast<std::int64_t>(std::floor(ratio)) + 1;
    } else {
      const Real centre = static_cast<Real>(u) * xPrev / xCur;
      const Real low = std::floor(centre - ratio) - 1;
      if (!(low <= limit)) break;
      wLow = std::max<std::int64_t>(1, static_cast<std::int64_t>(low));
      wHigh = static_cast<std::int64_t>(std::fmin(std::ceil(centre + ratio) + 1, limit));
    }
    const std::int64_t first = u * qPrev + wLow * qCur;
    if (first >= best || first > top) break;
    for (std::int64_t w = wLow; w <= wHigh; ++w) {
      const std::int64_t k = u * qPrev + w * qCur;
      if (k >= best || k > top) break;
      if (++tried > 4 * static_cast<std::int64_t>(kMaxMultiplier)) {
        return scanFrom(qCur + 1, top, x, eps, m);  // a safety net that is never reached
      }
      if (multiplierPasses(k, x, eps)) {
        best = k;
        break;
      }
    }
  }
  if (best > top) return false;
  m = static_cast<std::int32_t>(best);
  return true;
}

namespace {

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
    if (!internal::firstMultiplier(q.coef[i], largest, eps, d[i])) return false;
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
