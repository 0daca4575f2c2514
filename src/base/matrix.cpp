// base/matrix.cpp: the Matrix record to and from its 4202-byte file form (all 420 cells, row
// by row), the identity, and the check that every cell is a finite number.
#include "base/matrix.h"

#include <cstring>

namespace base {
namespace {

// An x87 value that arithmetic takes as a number: exponent below all ones (no infinity or NaN)
// and, when the exponent is not zero, the explicit integer bit set (else an "unnormal", which
// the FPU rejects as an invalid operand).
bool isFiniteNumber(Real x) {
  // The bytes copied here rather than by realToBytes, a call into another unit for each of the
  // 420 cells of every check.
  std::array<std::uint8_t, kRealBytes> b{};
  std::memcpy(b.data(), &x, kRealBytes);
  const int exponent = (b[9] & 0x7f) << 8 | b[8];
  const bool integerBit = (b[7] & 0x80) != 0;
  if (exponent == 0x7fff) return false;
  return exponent == 0 || integerBit;
}

}  // namespace

void matrixToBytes(const Matrix& m, std::span<std::uint8_t, kMatrixFileBytes> out) {
  out[0] = m.rows;
  out[1] = m.cols;
  std::size_t pos = 2;
  for (const auto& row : m.cells)
    for (Real x : row) {
      realToBytes(x, out.subspan(pos).first<kRealBytes>());
      pos += kRealBytes;
    }
}

void matrixFromBytes(std::span<const std::uint8_t, kMatrixFileBytes> in, Matrix& m) {
  m.rows = in[0];
  m.cols = in[1];
  std::size_t pos = 2;
  for (auto& row : m.cells)
    for (Real& x : row) {
      x = realFromBytes(in.subspan(pos).first<kRealBytes>());
      pos += kRealBytes;
    }
}

Matrix identity(int n) {
  Matrix m;
  m.rows = m.cols = static_cast<std::uint8_t>(n);
  for (int i = 1; i <= n && i <= kMaxOrder; ++i) m.cell(i, i) = 1;
  return m;
}

bool allCellsFinite(const Matrix& m) {
  for (int i = 1; i <= m.rowCount(); ++i)
    for (int j = 1; j <= m.colCount(); ++j)
      if (!isFiniteNumber(m.cell(i, j))) return false;
  return true;
}

}  // namespace base
