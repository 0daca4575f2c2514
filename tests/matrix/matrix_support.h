// tests/matrix/matrix_support.h: matrices written as rows of numbers, and a fixture that puts
// the default tolerances of the screen and matrix modules back around every test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "base/matrix.h"
#include "matrix/config.h"
#include "screen/config.h"

namespace matrix_test {

// mat({{1, 2}, {3, 4}}) is the 2x2 matrix with those rows.
inline Matrix mat(std::initializer_list<std::initializer_list<Real>> rows) {
  Matrix m;
  m.rows = static_cast<std::uint8_t>(rows.size());
  int i = 0;
  for (const auto& row : rows) {
    ++i;
    m.cols = static_cast<std::uint8_t>(row.size());
    int j = 0;
    for (Real x : row) m.cell(i, ++j) = x;
  }
  return m;
}

class DefaultTolerances : public ::testing::Test {
 protected:
  void SetUp() override {
    screen::setConfig(screen::Config{});
    matrix::setTolerances(matrix::Tolerances{});
  }
};

}  // namespace matrix_test
