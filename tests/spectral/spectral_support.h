// tests/spectral/spectral_support.h: default tolerances of every module the spectral module
// reads, eigenvalue lists written as tables, and random integer matrices drawn like the
// program's generator.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>

#include "equation/internal.h"
#include "equation/polynomial_builders.h"
#include "equation/solver.h"
#include "matrix/internal.h"
#include "matrix/matrix_support.h"
#include "screen/internal.h"
#include "spectral/internal.h"
#include "spectral/spectral.h"

namespace spectral_test {

using equation::testing::poly;
using matrix_test::mat;
using spectral::EigenvalueList;

class SpectralTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen::setConfig(screen::Config{});
    matrix::setTolerances(matrix::Tolerances{});
    equation::setTolerances(equation::Tolerances{});
    spectral::setTolerances(spectral::Tolerances{});
  }
};

struct RealEntry {
  Real value;
  int multiplicity;
};
struct ComplexEntry {
  Real re, im;
  int multiplicity;
};

inline EigenvalueList eigenvalues(std::initializer_list<RealEntry> real,
                                  std::initializer_list<ComplexEntry> complex = {}) {
  EigenvalueList l;
  for (const RealEntry& r : real)
    l.real[l.realCount++] = {r.value, static_cast<std::uint8_t>(r.multiplicity)};
  for (const ComplexEntry& c : complex)
    l.complex[l.complexCount++] = {c.re, c.im, static_cast<std::uint8_t>(c.multiplicity)};
  return l;
}

// The draw of the program's generator: magnitude and sign from 0..range-1, the value negated
// when the sign draw is odd.
inline Matrix randomIntegerMatrix(int n, int range, std::mt19937_64& g) {
  std::uniform_int_distribution<int> draw(0, range - 1);
  Matrix m;
  m.rows = m.cols = static_cast<std::uint8_t>(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const int s = draw(g);
      const int v = draw(g);
      m.cell(i, j) = (s % 2 == 1 && v != 0) ? -v : v;
    }
  return m;
}

}  // namespace spectral_test
