// base/matrix_file.cpp: matrix records on disk. Reading goes through openRegularFile, so a FIFO
// or device named like a matrix file never blocks; writing goes through replaceFile, so a
// failed save never destroys the file it was meant to replace.
#include "base/matrix_file.h"

#include "base/file_io.h"
#include "base/file_names.h"

namespace base {
namespace {

constexpr std::size_t kMaxNameChars = 8;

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
  return m.rows == m.cols && m.rows >= 2 && m.rows <= kMaxOrder && allCellsFinite(m);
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
