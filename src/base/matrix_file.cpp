// base/matrix_file.cpp: matrix records on disk. Reading goes through openRegularFile, so a FIFO
// or device named like a matrix file never blocks; writing goes through replaceFile, so a
// failed save never destroys the file it was meant to replace.
#include "base/matrix_file.h"

#include "base/file_io.h"
#include "base/file_names.h"

namespace base {
namespace {

constexpr std::size_t kMaxNameChars = 8;

// An x87 value that arithmetic takes as a number: exponent below all ones (no infinity or NaN)
// and, when the exponent is not zero, the explicit integer bit set (else an "unnormal", which
// the FPU rejects as an invalid operand).
bool isFiniteNumber(Real x) {
  std::array<std::uint8_t, kRealBytes> b{};
  realToBytes(x, b);
  const int exponent = (b[9] & 0x7f) << 8 | b[8];
  const bool integerBit = (b[7] & 0x80) != 0;
  if (exponent == 0x7fff) return false;
  return exponent == 0 || integerBit;
}

}  // namespace

MatrixFileStatus readMatrixRecord(std::FILE* f, Matrix& m) {
  MatrixBytes bytes{};
  if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
    return MatrixFileStatus::tooShort;
  matrixFromBytes(bytes, m);
  return MatrixFileStatus::ok;
}

MatrixFileStatus readMatrixFile(const std::string& path, Matrix& m) {
  std::FILE* f = openRegularFile(path);
  if (!f) return MatrixFileStatus::notFound;
  const MatrixFileStatus status = readMatrixRecord(f, m);
  std::fclose(f);
  return status;
}

bool writeMatrixFile(const std::string& path, const Matrix& m) {
  MatrixBytes bytes{};
  matrixToBytes(m, bytes);
  return replaceFile(path,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool isWorkingMatrix(const Matrix& m) {
  if (m.rows != m.cols || m.rows < 2 || m.rows > kMaxOrder) return false;
  for (int i = 1; i <= m.rows; ++i)
    for (int j = 1; j <= m.cols; ++j)
      if (!isFiniteNumber(m.cell(i, j))) return false;
  return true;
}

std::string matrixFileName(std::string_view name) {
  name = name.substr(0, name.find('.'));
  name = name.substr(0, kMaxNameChars);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.empty()) return {};
  for (char c : name)
    if (!isFileNameChar(c) || c == 27 || c == '*' || c == '?') return {};
  return std::string(name) + ".MAT";
}

}  // namespace base
