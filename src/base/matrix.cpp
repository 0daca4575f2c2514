// base/matrix.cpp: the Matrix record to and from its 4202-byte file form (all 420 cells, row
// by row), and the identity.
#include "base/matrix.h"

namespace base {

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

}  // namespace base
