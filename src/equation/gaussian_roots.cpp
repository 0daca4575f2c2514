// The Gaussian-integer search: monic integer factors x^2 - 2a x + a^2 + b^2 and their mirror
// images, screened by integer remainders (the factor's constant divides C[0] and C[1] - b1 t,
// its value at 1 divides the polynomial's) before a real division is tried.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "equation/internal.h"
#include "equation/solver.h"

namespace equation {

using internal::divides;

namespace {

struct GaussPass {
  Polynomial& q;
  RootList& list;
  bool& gaussOn;
  IntCoefficients c{};
  std::int64_t s = 0;  // value at 1 of the polynomial as it now is
  bool done = false;   // the pass has ended (degree below 2, or the list left 32 bits)

  // Tries x^2 + b1 x + b0; on success refreshes the integer list and the value at 1.
  void accept(std::int64_t b1, std::int64_t b0) {
    if (!divideByQuadratic(q, static_cast<Real>(b1), static_cast<Real>(b0), list)) return;
    internal::labelLast(list, 2, "Gauss");
    if (q.degree < 2) {
      done = true;
      return;
    }
    for (int i = 0; i <= q.degree; ++i) {
      if (!internal::roundToInt32(q.coef[i], c[i])) {
        gaussOn = false;  // the quotient's coefficients no longer fit the integer list
        done = true;
        return;
      }
    }
    s /= 1 + b1 + b0;  // (a - 1)^2 + b^2 >= 1 for every factor tried
  }

  std::int64_t rootOfConstant() const {
    return static_cast<std::int64_t>(std::sqrt(static_cast<Real>(std::llabs(c[0]))));
  }
};

}  // namespace

void gaussianRoots(Polynomial& q, RootList& list, bool& gaussOn, std::uint16_t gaussLimit) {
  if (!internal::validDegree(q) || q.degree < 3) {
    gaussOn = false;
    return;
  }
  GaussPass pass{q, list, gaussOn};
  if (!integerCoefficients(q, pass.c)) {
    gaussOn = false;
    return;
  }
  Real sum = 0;
  for (int i = 0; i <= q.degree; ++i) sum += pass.c[i];
  if (!(std::fabs(sum) <= internal::kRealInt32Max)) {
    gaussOn = false;
    return;
  }
  pass.s = static_cast<std::int64_t>(internal::roundEven(sum));
  const int start = list.count;
  const std::int64_t limit = gaussLimit;

  // Purely imaginary roots +-k i.
  const std::int64_t kTop = std::min<std::int64_t>(
      static_cast<std::int64_t>(
          internal::roundEven(std::sqrt(static_cast<Real>(std::llabs(pass.c[0]))))),
      limit);
  for (std::int64_t k = 1; k <= kTop && !pass.done; ++k) {
    if (divides(k, pass.c[0]) && divides(k * k + 1, pass.s)) pass.accept(0, k * k);
  }
  if (pass.done) return;

  // Roots +-a +- b i with a >= 1; the mirror pairs +-b +- a i cover the real parts above A.
  const std::int64_t aTop = std::min<std::int64_t>(
      static_cast<std::int64_t>(std::sqrt(static_cast<Real>(std::llabs(pass.c[0])) / 2)) + 1,
      limit);
  for (std::int64_t a = 1; a <= aTop; ++a) {
    const std::int64_t bTop = std::min<std::int64_t>(pass.rootOfConstant(), limit);
    for (std::int64_t b = 1; b <= bTop; ++b) {
      const std::int64_t norm = a * a + b * b;
      if (!divides(norm, pass.c[0])) continue;
      const std::int64_t t = pass.c[0] / norm;  // quotient's constant, kept for all four tests
      if (divides(norm, pass.c[1] + 2 * a * t) && divides(norm + 1 - 2 * a, pass.s)) {
        pass.accept(-2 * a, norm);
        if (pass.done) return;
      }
      if (divides(norm, pass.c[1] - 2 * a * t) && divides(norm + 1 + 2 * a, pass.s)) {
        pass.accept(2 * a, norm);
        if (pass.done) return;
      }
      if (b > pass.rootOfConstant() / 2) {
        if (divides(norm, pass.c[1] + 2 * b * t) && divides(norm + 1 - 2 * b, pass.s)) {
          pass.accept(-2 * b, norm);
          if (pass.done) return;
        }
        if (divides(norm, pass.c[1] - 2 * b * t) && divides(norm + 1 + 2 * b, pass.s)) {
          pass.accept(2 * b, norm);
          if (pass.done) return;
        }
      }
    }
  }
  if (list.count == start) gaussOn = false;
}

}  // namespace equation
