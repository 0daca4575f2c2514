// base/catalog_format.h: the two text files between mcatalog and mcalc, read and written here
// only. INDICE is a directory listing of the matrix files in the layout of the DOS DIR command;
// MAT, the catalog, holds one 14-character line per matrix file: name (8), blank, rows (2), "x",
// cols (2). Lines end with CR LF (a bare LF is accepted); every read is bounded to 100 entries.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace base {

constexpr int kCatalogEntries = 100;
constexpr std::size_t kCatalogLineChars = 14;
constexpr std::size_t kListingKeyChars = 13;  // where a listing line must show "MAT"
constexpr std::size_t kNameColumns = 8;

// The catalog as the picker lists it: entries[0 .. count-1], each at most 14 characters.
struct CatalogList {
  int count = 0;
  std::array<std::string, kCatalogEntries> entries;
};

// The matrix names of a listing (each the first 8 characters of its line), in listing order.
struct ListingNames {
  int count = 0;
  std::array<std::string, kCatalogEntries> names;
};

// One catalog line with its CR LF: ⟨FOO       3x 3⟩ for a 3 x 3 FOO.MAT. The name is padded or
// cut to 8 characters; rows and cols are written right-justified in 2 columns.
std::string catalogLine(std::string_view name, int rows, int cols);

// Reads lines, keeping the first 14 characters of each, until the end of the file or 100
// entries. At least one line is read: an empty file gives one empty entry.
void readCatalog(std::FILE* f, CatalogList& list);
// False when `path` does not open as a regular file; `*error`, when given, then says why
// (openRegularFile).
bool readCatalogFile(const std::string& path, CatalogList& list, int* error = nullptr);

// The matrix name of one listing line: its first 8 characters when "MAT" occurs within its first
// 13 (case-sensitive); the empty text for any other line.
std::string listedMatrixName(std::string_view line);

// Reads listing lines until the end of the file or until 100 matrix names were found; at least
// one line is read. Lines that name no matrix file are skipped.
void readListing(std::FILE* f, ListingNames& list);
bool readListingFile(const std::string& path, ListingNames& list);  // false: no regular file

// A directory listing of the given matrix files (name without extension, size in bytes), with
// the volume, directory and summary lines of a DIR listing around them.
struct ListedFile {
  std::string name;
  std::uint64_t bytes = 0;
};
std::string listingText(std::span<const ListedFile> files);

}  // namespace base
