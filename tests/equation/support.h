// tests/equation/support.h: the polynomial builders, a readable form of a root list, a record
// of expected roots, and a fixture that puts the default tolerances back around every test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "equation/internal.h"
#include "equation/solver.h"
#include "polynomial_builders.h"

namespace equation::testing {

inline std::string describe(const RootList& list) {
  std::string s = list.solved ? "solved:" : "unsolved:";
  for (int i = 0; i < list.count; ++i) {
    const Root& r = list.roots[i];
    s += " (" + std::to_string(static_cast<double>(r.re)) + ", " +
         std::to_string(static_cast<double>(r.im)) + ", " + std::string(r.label()) + ")";
  }
  return s;
}

// A polynomial with the roots the solver must give, in order, with their labels.
struct ExpectedRoot {
  Real re, im;
  const char* label;
};
struct RootCase {
  const char* name;
  Polynomial p;
  bool extended;
  std::vector<ExpectedRoot> roots;
};

class DefaultTolerances : public ::testing::Test {
 protected:
  void SetUp() override { setTolerances(Tolerances{}); }
  void TearDown() override { setTolerances(Tolerances{}); }
};

}  // namespace equation::testing
