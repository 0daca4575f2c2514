// catalog/catalog.cpp: INDICE in, MAT out. Every matrix file is read before MAT is touched, and
// MAT is replaced through a temporary file, so any failure leaves the previous catalog in place.
#include "catalog/catalog.h"

#include <memory>
#include <string>

#include "base/catalog_format.h"
#include "base/file_io.h"
#include "base/matrix_file.h"

namespace catalog {
namespace {

// Names come from a file made outside the program; control characters would reach the
// terminal as escape sequences, so they are shown as '?'.
std::string printable(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return out;
}

int report(std::FILE* errors, int code, std::string_view what) {
  std::fprintf(errors, "mcatalog: run-time error %d: %s\n", code, printable(what).c_str());
  std::fflush(errors);
  return code;
}

}  // namespace

int buildCatalog(std::FILE* console, std::FILE* errors) {
  auto listing = std::make_unique<base::ListingNames>();
  if (!base::readListingFile("INDICE", *listing)) {
    std::fputs("*** ERROR: File not found (INDICE) ***\n", console);
    std::fflush(console);
    return 0;
  }
  std::fputs("\n", console);
  std::string catalog;
  auto record = std::make_unique<Matrix>();
  for (int k = 0; k < listing->count; ++k) {
    const std::string& name = listing->names[static_cast<std::size_t>(k)];
    std::fprintf(console, "Reading file %s.MAT\n", printable(name).c_str());
    std::fflush(console);
    const std::string fileName = base::matrixFileName(name);
    const base::MatrixFileStatus status = fileName.empty()
                                              ? base::MatrixFileStatus::notFound
                                              : base::readMatrixFile(fileName, *record);
    const std::string shownName = fileName.empty() ? name + ".MAT" : fileName;
    if (status == base::MatrixFileStatus::notFound)
      return report(errors, kFileNotFound, "file not found (" + shownName + ")");
    if (status == base::MatrixFileStatus::tooShort)
      return report(errors, kDiskReadError,
                    "disk read error (" + shownName + " is shorter than one matrix record)");
    // Counts beyond the record's 20 x 21 cells mean the file is no matrix record; its line
    // would not even fit the catalog's columns.
    if (record->rows > kMaxOrder || record->cols > kMaxCols)
      return report(errors, kDiskReadError,
                    "disk read error (" + shownName + " holds " + std::to_string(record->rows) +
                        " x " + std::to_string(record->cols) + ", no matrix record)");
    catalog += base::catalogLine(name, record->rows, record->cols);
  }
  if (!base::replaceFile("MAT", catalog))
    return report(errors, kDiskWriteError, "disk write error (MAT cannot be written)");
  return 0;
}

}  // namespace catalog
