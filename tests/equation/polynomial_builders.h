// tests/equation/polynomial_builders.h: polynomials written by their coefficients or built as
// products of linear and quadratic factors, for the solver's tests and benchmarks.
#pragma once

#include <initializer_list>

#include "equation/solver.h"

namespace equation::testing {

// Coefficients from the constant term up: poly({6, -5, 1}) is x^2 - 5x + 6.
inline Polynomial poly(std::initializer_list<Real> coefficients) {
  Polynomial p;
  int k = 0;
  for (Real c : coefficients) p.coef[k++] = c;
  p.degree = static_cast<std::uint8_t>(k - 1);
  return p;
}

// p times (x^2 + b1 x + b0).
inline Polynomial timesQuadratic(const Polynomial& p, Real b1, Real b0) {
  Polynomial r;
  r.degree = static_cast<std::uint8_t>(p.degree + 2);
  for (int i = 0; i <= p.degree; ++i) {
    r.coef[i + 2] += p.coef[i];
    r.coef[i + 1] += b1 * p.coef[i];
    r.coef[i] += b0 * p.coef[i];
  }
  return r;
}

// p times (a x + b).
inline Polynomial timesLinear(const Polynomial& p, Real a, Real b) {
  Polynomial r;
  r.degree = static_cast<std::uint8_t>(p.degree + 1);
  for (int i = 0; i <= p.degree; ++i) {
    r.coef[i + 1] += a * p.coef[i];
    r.coef[i] += b * p.coef[i];
  }
  return r;
}

}  // namespace equation::testing
