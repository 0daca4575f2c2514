// datagen/defaults.cpp: defaults.txt (one line per data file) into ZOR.DTA and the .ERR
// files, with the record counts and the colour byte checked.
#include "datagen/defaults.h"

#include <array>
#include <charconv>

#include "base/real.h"
#include "datagen/samples.h"

namespace datagen {
namespace {

struct Expected {
  const char* name;
  const char* kind;
  int records;  // how many records the program reads
};

// The size of a file follows from kind and count: five "real" records of ten bytes make 50, four
// "byte" records make 4.
constexpr std::array<Expected, 4> kFiles = {{
    {"ZOR.DTA", "byte", 4},
    {"MATRICES.ERR", "real", 5},
    {"LINALG.ERR", "real", 3},
    {"EQUATION.ERR", "real", 6},
}};

// The words are views into the line, not copies; the column numbers in the error messages depend
// on that.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t p = 0;
  while ((p = line.find_first_not_of(" \t", p)) != std::string_view::npos) {
    std::size_t e = line.find_first_of(" \t", p);
    if (e == std::string_view::npos) e = line.size();
    out.push_back(line.substr(p, e - p));
    p = e;
  }
  return out;
}

}  // namespace

bool compileDefaults(std::string_view fileName, std::string_view source, FileSet& files,
                     Diagnostics& diag) {
  std::size_t errorsBefore = diag.errors.size();
  std::map<std::string, int> seen;
  std::vector<std::string_view> lines = splitLines(source);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int lineNo = static_cast<int>(i) + 1;
    // Without a '#', find returns npos and substr keeps the whole line.
    std::string_view line = lines[i].substr(0, lines[i].find('#'));
    std::vector<std::string_view> w = words(line);
    if (w.empty()) continue;
    const Expected* expected = nullptr;
    for (const Expected& e : kFiles)
      if (w[0] == e.name) expected = &e;
    if (!expected) {
      diag.error(fileName, lineNo, 1,
                 "unknown data file '" + std::string(w[0]) +
                     "' (ZOR.DTA, MATRICES.ERR, LINALG.ERR, EQUATION.ERR)");
      continue;
    }
    if (seen.count(expected->name)) {
      diag.error(fileName, lineNo, 1,
                 std::string(expected->name) + " is already given on line " +
                     std::to_string(seen[expected->name]));
      continue;
    }
    // The name is noted before its records are checked, so a faulty line is not also reported as
    // "not given" at the end.
    seen[expected->name] = lineNo;
    if (w.size() < 2 || w[1] != expected->kind) {
      diag.error(fileName, lineNo, 0,
                 std::string(expected->name) + " holds " + expected->kind + " records");
      continue;
    }
    // The first two words are the name and the kind. Too few records are an error, but reading
    // goes on to find faults in those present; extra records are accepted and written.
    int records = static_cast<int>(w.size()) - 2;
    if (records < expected->records)
      diag.error(fileName, lineNo, 0,
                 std::string(expected->name) + " needs " + std::to_string(expected->records) +
                     " records, " + std::to_string(records) + " are given");
    std::vector<std::uint8_t> bytes;
    for (std::size_t k = 2; k < w.size(); ++k) {
      // Both pointers lie in the same source text, so their distance is the column. In "ZOR.DTA
      // byte 7" the 7 has index 13 and is reported at column 14.
      int column = static_cast<int>(w[k].data() - lines[i].data()) + 1;
      std::string record = "record " + std::to_string(k - 1) + " of " + expected->name;
      if (expected->kind == std::string_view("byte")) {
        int value = -1;
        auto [end, ec] = std::from_chars(w[k].data(), w[k].data() + w[k].size(), value);
        // The end pointer must reach the end of the word, or "12x" would pass as 12.
        if (ec != std::errc() || end != w[k].data() + w[k].size() || value < 0 || value > 255) {
          diag.error(fileName, lineNo, column, record + " must be a whole number 0 to 255");
          continue;
        }
        // Word 3 is the second record, because the name and the kind come first.
        if (k == 3 && value > 1)  // byte 2, the colour flag
          diag.error(fileName, lineNo, column, "the colour flag (byte 2) must be 0 or 1");
        bytes.push_back(static_cast<std::uint8_t>(value));
      } else {
        Real value = 0;
        // readNumber also takes fractions such as 3/4, so a slash has to be refused before it is
        // called.
        if (w[k].find('/') != std::string_view::npos || !readNumber(w[k], value)) {
          diag.error(fileName, lineNo, column, record + " must be a decimal number like 1e-10");
          continue;
        }
        std::array<std::uint8_t, base::kRealBytes> raw{};
        base::realToBytes(value, raw);
        bytes.insert(bytes.end(), raw.begin(), raw.end());
      }
    }
    // The bytes are stored even when a record was refused and left out, so `files` may be used
    // only if the function returns true.
    files[expected->name] = std::move(bytes);
  }
  // Absent files can only be known after the last line.
  for (const Expected& e : kFiles)
    if (!seen.count(e.name)) diag.error(fileName, std::string(e.name) + " is not given");
  return diag.errors.size() == errorsBefore;
}

}  // namespace datagen
