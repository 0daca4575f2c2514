// tests/jordan/jordan_support.h: eigenvalue lists and exponents written by hand, and a fixture
// that puts the default tolerances of every module back.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "jordan/internal.h"
#include "jordan/jordan.h"
#include "matrix/internal.h"
#include "matrix/matrix_support.h"
#include "screen/internal.h"
#include "spectral/internal.h"

namespace jordan_test {

// A conjugate pair re +- im i, where each unit of multiplicity fills two rows of the matrix.
struct Pair {
  Real re, im;
  int multiplicity;
};
struct Simple {
  Real value;
  int multiplicity;
};

// Entries keep the order given, and nothing checks the capacity of the arrays, so a list must fit
// them.
inline spectral::EigenvalueList list(std::initializer_list<Simple> reals,
                                     std::initializer_list<Pair> pairs = {}) {
  spectral::EigenvalueList l;
  for (const Simple& r : reals)
    l.real[l.realCount++] = {r.value, static_cast<std::uint8_t>(r.multiplicity)};
  for (const Pair& p : pairs)
    l.complex[l.complexCount++] = {p.re, p.im, static_cast<std::uint8_t>(p.multiplicity)};
  return l;
}

// Values follow the order of list, real eigenvalues first and then pairs; the rest stay 0. With
// one real and one pair, {1, 2} gives the pair exponent 2.
inline spectral::Exponents exps(std::initializer_list<int> values) {
  spectral::Exponents e{};
  int k = 0;
  for (int v : values) e[static_cast<std::size_t>(k++)] = static_cast<std::uint8_t>(v);
  return e;
}

using matrix_test::near;
using matrix_test::text;

// Tolerances outlive a test, so they are reset before each one.
class DefaultTolerances : public ::testing::Test {
 protected:
  void SetUp() override {
    screen::setConfig(screen::Config{});
    matrix::setTolerances(matrix::Tolerances{});
    spectral::setTolerances(spectral::Tolerances{});
    jordan::setTolerances(jordan::Tolerances{});
  }
};

}  // namespace jordan_test
