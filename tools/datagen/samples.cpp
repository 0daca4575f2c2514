// datagen/samples.cpp: sample matrix sources into NAME.MAT, and the listing INDICE and the
// catalog MAT of all samples.
#include "datagen/samples.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "base/catalog_format.h"

namespace datagen {
namespace {

// Turns the text of a matrix source into a checked square matrix, and a list of such matrices into
// two text listings. Each line is cut at '#', split at blanks and tabs, and each piece is read as
// a decimal or a fraction straight into its cell. Faults are collected as the scan goes on, except
// that a row too many ends it at once. The shape is judged only after the last line, from the row
// count and the width of the first row.
bool readDecimal(std::string_view text, Real& value) {
  // Checked by hand first: strtold alone would also take hexadecimal, "inf" and "nan".
  std::size_t p = 0;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
  int digits = 0, points = 0;
  for (; p < text.size() && (std::isdigit(static_cast<unsigned char>(text[p])) || text[p] == '.');
       ++p) {
    if (text[p] == '.')
      ++points;
    else
      ++digits;
  }
  if (digits == 0 || points > 1) return false;
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    ++p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    int expDigits = 0;
    for (; p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])); ++p) ++expDigits;
    if (expDigits == 0) return false;
  }
  // The whole text must be used up: "1.5x" stops at the x and is refused.
  if (p != text.size()) return false;
  // strtold needs a terminating zero, which a view does not promise. It also expects the decimal
  // point of the current locale, which is '.' in the default "C" locale.
  std::string copy(text);
  value = std::strtold(copy.c_str(), nullptr);
  // A decimal too large for strtold comes back as infinity and is refused here.
  return std::isfinite(value);
}

}  // namespace

// Splits at the first slash, so "1/2/3" fails because "2/3" is no decimal. Each part may carry its
// own sign, as in "1/-4", which gives -0.25. `value` may have been changed even when the result is
// false.
bool readNumber(std::string_view text, Real& value) {
  std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return readDecimal(text, value);
  Real a = 0, b = 0;
  if (!readDecimal(text.substr(0, slash), a) || !readDecimal(text.substr(slash + 1), b) || b == 0)
    return false;
  value = a / b;
  // Two finite parts can still overflow when divided, for instance a huge number by a tiny one.
  return std::isfinite(value);
}

bool isSampleName(std::string_view name) {
  if (name.empty() || name.size() > 8) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
  return true;
}

bool compileSample(std::string_view fileName, std::string_view name, std::string_view source,
                   Sample& out, Diagnostics& diag) {
  std::size_t errorsBefore = diag.errors.size();
  out = Sample{};
  out.name = std::string(name);
  if (!isSampleName(name))
    diag.error(fileName, "the matrix name '" + std::string(name) +
                             "' must be 1 to 8 characters of A-Z, 0-9, _ and -");
  std::vector<std::string_view> lines = splitLines(source);
  // `cols` stays -1 until the first row with numbers sets the width that later rows are compared
  // with.
  int rows = 0, cols = -1, firstRowLine = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int lineNo = static_cast<int>(i) + 1;
    std::string_view line = lines[i];
    std::size_t hash = line.find('#');
    // Only the tail is cut off, so offsets in `line` still match the columns of the source.
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    int count = 0;
    std::size_t p = 0;
    bool rowStarted = false;
    while (true) {
      p = line.find_first_not_of(" \t", p);
      if (p == std::string_view::npos) break;
      std::size_t e = line.find_first_of(" \t", p);
      if (e == std::string_view::npos) e = line.size();
      // A row is counted at its first piece, so blank and comment-only lines add none. The limit
      // is tested before any cell of the row is stored.
      if (!rowStarted) {
        rowStarted = true;
        if (++rows > kMaxOrder) {
          diag.error(fileName, lineNo, 0, "more than 20 rows");
          return false;
        }
      }
      // Counts unreadable pieces too, so a bad number is not reported a second time as a short
      // row.
      ++count;
      Real value = 0;
      if (!readNumber(line.substr(p, e - p), value)) {
        // Appended piece by piece: a concatenated temporary trips a false -Wrestrict in GCC 12.
        std::string what = "'";
        what.append(line.substr(p, e - p)).append("' is not a number");
        what += " (digits with one point, an exponent, or a/b)";
        diag.error(fileName, lineNo, static_cast<int>(p) + 1, what);
      } else if (count <= kMaxOrder) {
        out.matrix.cell(rows, count) = value;
      }
      p = e;
    }
    if (!rowStarted) continue;
    if (cols < 0) {
      cols = count;
      firstRowLine = lineNo;
    } else if (count != cols) {
      diag.error(fileName, lineNo, 0,
                 "this row has " + std::to_string(count) + " numbers, the row on line " +
                     std::to_string(firstRowLine) + " has " + std::to_string(cols));
    }
  }
  // Without any numbers `rows` is 0 and `cols` is -1, reported as 0 x 0; three rows of two are
  // reported as 3 x 2.
  if (rows < 2 || cols != rows || cols > kMaxOrder)
    diag.error(fileName, "the matrix is " + std::to_string(rows) + " x " +
                             std::to_string(cols < 0 ? 0 : cols) +
                             "; samples are square, of order 2 to 20");
  out.matrix.rows = static_cast<std::uint8_t>(rows);
  out.matrix.cols = static_cast<std::uint8_t>(cols < 0 ? 0 : cols);
  return diag.errors.size() == errorsBefore;
}

// Each entry gets the same size, since a matrix file has kMatrixFileBytes bytes whatever its
// order.
std::string indiceText(const std::vector<Sample>& samples) {
  std::vector<base::ListedFile> files;
  for (const Sample& s : samples) files.push_back({s.name, kMatrixFileBytes});
  return base::listingText(files);
}

std::string catalogText(const std::vector<Sample>& samples) {
  std::string text;
  for (const Sample& s : samples) text += base::catalogLine(s.name, s.matrix.rows, s.matrix.cols);
  return text;
}

}  // namespace datagen
