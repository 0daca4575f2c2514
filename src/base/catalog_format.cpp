// base/catalog_format.cpp: text lines as the DOS text files have them. A line's content ends at
// its first CR or LF and only its first characters are kept; the rest of the line is skipped, so
// a line of any length costs one pass and no more memory than the kept characters.
#include "base/catalog_format.h"

#include "base/file_io.h"

namespace base {
namespace {

// Reads one line into `out` (at most `keep` characters). False when the stream was already at
// its end, so no line was read.
bool readLine(std::FILE* f, std::size_t keep, std::string& out) {
  out.clear();
  int c = std::getc(f);
  if (c == EOF) return false;
  bool inContent = true;
  for (; c != EOF && c != '\n'; c = std::getc(f)) {
    if (c == '\r') inContent = false;
    if (inContent && out.size() < keep) out += static_cast<char>(c);
  }
  return true;
}

bool atEnd(std::FILE* f) {
  const int c = std::getc(f);
  if (c == EOF) return true;
  std::ungetc(c, f);
  return false;
}

std::string padRight(std::string_view s, std::size_t width) {
  std::string out(s.substr(0, width));
  out.append(width - out.size(), ' ');
  return out;
}

std::string padLeft(const std::string& s, std::size_t width) {
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

// "4,202": thousands separated as DIR writes them.
std::string withThousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Opens `path` only when it is a regular file and runs one of the readers over it.
template <class List>
bool readWhole(const std::string& path, List& list, void (*reader)(std::FILE*, List&),
               int* error = nullptr) {
  std::FILE* f = openRegularFile(path, error);
  if (!f) return false;
  reader(f, list);
  std::fclose(f);
  return true;
}

std::string twoColumns(int n) {
  return padLeft(std::to_string(n), 2);
}

}  // namespace

std::string catalogLine(std::string_view name, int rows, int cols) {
  std::string line = padRight(name, kNameColumns);
  line += ' ';
  line += twoColumns(rows);
  line += 'x';
  line += twoColumns(cols);
  line += "\r\n";
  return line;
}

void readCatalog(std::FILE* f, CatalogList& list) {
  list.count = 0;
  do {
    readLine(f, kCatalogLineChars, list.entries[static_cast<std::size_t>(list.count)]);
    ++list.count;
  } while (list.count < kCatalogEntries && !atEnd(f));
}

bool readCatalogFile(const std::string& path, CatalogList& list, int* error) {
  return readWhole(path, list, readCatalog, error);
}

std::string listedMatrixName(std::string_view line) {
  line = line.substr(0, kListingKeyChars);
  if (line.find("MAT") == std::string_view::npos) return {};
  return std::string(line.substr(0, kNameColumns));
}

void readListing(std::FILE* f, ListingNames& list) {
  list.count = 0;
  std::string line;
  do {
    readLine(f, kListingKeyChars, line);
    std::string name = listedMatrixName(line);
    if (!name.empty()) list.names[static_cast<std::size_t>(list.count++)] = std::move(name);
  } while (list.count < kCatalogEntries && !atEnd(f));
}

bool readListingFile(const std::string& path, ListingNames& list) {
  return readWhole(path, list, readListing);
}

std::string listingText(std::span<const ListedFile> files) {
  // Only the lines of matrix files carry "MAT" within their first 13 characters; the volume,
  // directory and summary lines are there to be skipped, as in a real listing.
  const std::string crlf = "\r\n";
  std::string text = crlf;
  text += " Volume in drive C is MCALC" + crlf;
  text += " Volume Serial Number is 1994-0520" + crlf;
  text += " Directory of C:\\MCALC" + crlf + crlf;
  std::uint64_t total = 0;
  for (const ListedFile& f : files) {
    text += padRight(f.name, kNameColumns);
    text += " MAT";
    text += padLeft(withThousands(f.bytes), 14);
    text += " 05-20-94  10:00a";
    text += crlf;
    total += f.bytes;
  }
  text += padLeft(std::to_string(files.size()), 9) + " file(s)" +
          padLeft(withThousands(total), 15) + " bytes" + crlf;
  text += padLeft(withThousands(1048576), 29) + " bytes free" + crlf;
  return text;
}

}  // namespace base
