// tests/equation/support.h: building polynomials for the solver's tests (from coefficients or
// from roots) and a fixture that puts the default tolerances back around every test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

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

inline std::string describe(const RootList& list) {
  std::string s = list.solved ? "solved:" : "unsolved:";
  for (int i = 0; i < list.count; ++i) {
    const Root& r = list.roots[i];
    s += " (" + std::to_string(static_cast<double>(r.re)) + ", " +
         std::to_string(static_cast<double>(r.im)) + ", " + std::string(r.label()) + ")";
  }
  return s;
}

class DefaultTolerances : public ::testing::Test {
 protected:
  void SetUp() override { setTolerances(Tolerances{}); }
  void TearDown() override { setTolerances(Tolerances{}); }
};

}  // namespace equation::testing
