// Power substitution: recognising a polynomial in x^k from the runs of zero coefficients, and
// the k complex k-th roots of a root of the reduced polynomial, in polar form.
#include <cmath>

#include "equation/internal.h"
#include "equation/solver.h"

namespace equation {

namespace {

constexpr Real kPi = 3.141592653589793238462643383279502884L;
constexpr Real kHalfPi = kPi / 2;
constexpr Real kTwoPi = 2 * kPi;

}  // namespace

PowerPattern powerPattern(const Polynomial& q) {
  PowerPattern out;
  const int n = q.degree;
  if (n < 1 || !internal::validDegree(q)) return out;
  const Real eps = tolerances().epsFine;
  auto isZero = [eps](Real x) { return std::fabs(x) < eps; };

  // runs[r] counts the zeros of run r (1-based); a run is closed by the non-zero above it.
  std::array<std::uint8_t, kMaxDegree + 2> runs{};
  int i = 0;
  int j = 1;
  while (i < n) {
    while (i <= n && isZero(q.coef[i])) {
      ++runs[j];
      ++i;
    }
    if (i > n) break;  // zeros up to the top: that run is not closed
    if (runs[j] == 0) {
      ++i;
    } else if (++j > kMaxDegree) {
      break;
    }
  }
  if (j == 1) return out;

  int k = runs[1] + 1;
  for (int r = 2; r <= j - 1; ++r) k = gcd(runs[r] + 1, k);
  if (k < 2 || n % k != 0) return out;
  for (int idx = 0; idx <= n; ++idx) {
    if (idx % k != 0 && !(std::fabs(q.coef[idx]) <= eps)) return out;
  }
  out.k = static_cast<std::uint8_t>(k);
  out.ok = true;
  return out;
}

Polar polarForm(Real a, Real b) {
  Polar p;
  p.modulus = std::sqrt(a * a + b * b);
  if (a == 0 && b > 0) {
    p.angle = kHalfPi;
  } else if (a == 0 && b < 0) {
    p.angle = 3 * kHalfPi;
  } else if (b == 0 && a >= 0) {
    p.angle = 0;
  } else if (b == 0 && a < 0) {
    p.angle = kPi;
  } else if (a > 0 && b > 0) {
    p.angle = std::atan(b / a);
  } else if (a > 0 && b < 0) {
    p.angle = std::atan(b / a) + kTwoPi;
  } else {
    p.angle = std::atan(b / a) + kPi;  // a < 0, b != 0 (and NaN, which stays NaN)
  }
  return p;
}

void kthRoots(Real re, Real im, std::uint8_t k, RootList& list) {
  if (k == 0) return;
  const Polar polar = polarForm(re, im);
  const Real r = std::exp(std::log(polar.modulus) / k);
  for (int j = 1; j <= k; ++j) {
    const Real phi = (2 * j * kPi + polar.angle) / k;
    internal::appendRoot(list, r * std::cos(phi), r * std::sin(phi), "Subst");
  }
}

}  // namespace equation
