// tests/matrix/matrix_support.h: matrices written as rows of numbers, a matrix text and a cell
// comparison for failure messages, and a fixture that puts the default tolerances of the
// screen and matrix modules back around every test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "base/matrix.h"
#include "matrix/internal.h"
#include "screen/internal.h"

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

inline std::string text(const Matrix& m) {
  std::string s = std::to_string(m.rows) + "x" + std::to_string(m.cols) + " [";
  for (int i = 1; i <= m.rowCount(); ++i) {
    s += i > 1 ? "; " : "";
    // Appended piece by piece: a concatenated temporary trips a false -Wrestrict in GCC 12.
    for (int j = 1; j <= m.colCount(); ++j)
      s.append(j > 1 ? " " : "").append(std::to_string(static_cast<double>(m.cell(i, j))));
  }
  return s + "]";
}

// Same shape and every cell within tol (tol = 0: bit-for-bit equal values).
inline ::testing::AssertionResult near(const Matrix& got, const Matrix& want, Real tol = 0) {
  if (got.rows != want.rows || got.cols != want.cols)
    return ::testing::AssertionFailure() << "shape " << text(got) << " want " << text(want);
  for (int i = 1; i <= want.rowCount(); ++i)
    for (int j = 1; j <= want.colCount(); ++j)
      if (!(std::fabs(got.cell(i, j) - want.cell(i, j)) <= tol))
        return ::testing::AssertionFailure()
               << "cell (" << i << "," << j << ") " << text(got) << " want " << text(want);
  return ::testing::AssertionSuccess();
}

class DefaultTolerances : public ::testing::Test {
 protected:
  void SetUp() override {
    screen::setConfig(screen::Config{});
    matrix::setTolerances(matrix::Tolerances{});
  }
};

}  // namespace matrix_test
