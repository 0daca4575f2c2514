// fuzz/disk_formats_fuzz.cpp: one input is offered to every reader of a file that comes from
// outside the program: the matrix-file loader (record and check), the listing INDICE and the
// catalog MAT. Besides crashes and hangs it traps on broken promises of the readers.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/catalog_format.h"
#include "base/matrix_file.h"

namespace {

void check(bool promise) {
  if (!promise) __builtin_trap();
}

// A read-only stream over the input. fmemopen refuses an empty buffer on some C libraries; an
// empty temporary file stands in for it.
std::FILE* streamOver(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return std::tmpfile();
  return fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
}

void loader(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = streamOver(data, size);
  if (!f) return;
  Matrix m;
  m.rows = 77;
  const base::MatrixFileStatus status = base::readMatrixRecord(f, m);
  std::fclose(f);
  check((status == base::MatrixFileStatus::ok) == (size >= kMatrixFileBytes));
  if (status != base::MatrixFileStatus::ok) {
    check(m.rows == 77);  // untouched
    return;
  }
  // The record comes back bit for bit, and the check agrees with the shape it was given.
  base::MatrixBytes again{};
  base::matrixToBytes(m, again);
  check(std::memcmp(again.data(), data, again.size()) == 0);
  if (base::isWorkingMatrix(m)) check(data[0] == data[1] && data[0] >= 2 && data[0] <= 20);
}

void textReaders(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = streamOver(data, size);
  if (!f) return;
  base::ListingNames names;
  base::readListing(f, names);
  check(names.count >= 0 && names.count <= base::kCatalogEntries);
  for (int k = 0; k < names.count; ++k) {
    const std::string& name = names.names[static_cast<std::size_t>(k)];
    check(!name.empty() && name.size() <= base::kNameColumns);
    const std::string file = base::matrixFileName(name);
    check(file.empty() || (file.size() <= 12 && file.find('/') == std::string::npos));
  }
  std::rewind(f);
  base::CatalogList list;
  base::readCatalog(f, list);
  std::fclose(f);
  check(list.count >= 1 && list.count <= base::kCatalogEntries);
  for (int k = 0; k < list.count; ++k) {
    const std::string& e = list.entries[static_cast<std::size_t>(k)];
    check(e.size() <= base::kCatalogLineChars && e.find_first_of("\r\n") == std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loader(data, size);
  textReaders(data, size);
  return 0;
}
