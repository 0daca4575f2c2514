// base/matrix.h: the matrix record shared by every module and its 4202-byte file form.
// Only cells 1..rows x 1..cols belong to the matrix; column 21 carries the right-hand side of
// an augmented system of 20 unknowns. Indices are 1-based, as everywhere in the program.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/real.h"

constexpr int kMaxOrder = 20;
constexpr int kMaxCols = 21;
constexpr int kMatrixFileBytes = 2 + kMaxOrder * kMaxCols * 10;  // 4202

struct Matrix {
  std::uint8_t rows = 0;
  std::uint8_t cols = 0;
  std::array<std::array<Real, kMaxCols>, kMaxOrder> cells{};

  // cell(i, j) with 1 <= i <= 20, 1 <= j <= 21.
  Real& cell(int i, int j) { return cells[i - 1][j - 1]; }
  const Real& cell(int i, int j) const { return cells[i - 1][j - 1]; }

  // rows and cols clipped to the record's capacity: loops over a damaged record stay inside it.
  int rowCount() const { return rows > kMaxOrder ? kMaxOrder : rows; }
  int colCount() const { return cols > kMaxCols ? kMaxCols : cols; }
};

namespace base {

using MatrixBytes = std::array<std::uint8_t, kMatrixFileBytes>;

// All 420 cells are written, those outside rows x cols included.
void matrixToBytes(const Matrix& m, std::span<std::uint8_t, kMatrixFileBytes> out);
void matrixFromBytes(std::span<const std::uint8_t, kMatrixFileBytes> in, Matrix& m);

// The identity of order n (rows = cols = n).
Matrix identity(int n);

// True when every cell of rows x cols (clipped to the record) is a finite number the x87 takes
// as an operand: no NaN or infinity, and none of the encodings it rejects (pseudo-infinities,
// pseudo-NaNs, unnormals). Arithmetic never produces those encodings, so on computed values
// this is std::isfinite cell by cell; a record read from a file can hold any bytes.
bool allCellsFinite(const Matrix& m);

}  // namespace base
