// datagen/picture.cpp: picture sources (text, colour map, legend) into screen images, with
// every fault reported at its line and column.
#include "datagen/picture.h"

#include <charconv>
#include <map>
#include <optional>
#include <vector>

#include "platform/cp437.h"

namespace datagen {
namespace {

// `mono` starts as grey on black, which applies when a legend line has no mono part. `line` is
// kept for the message about a letter defined twice.
struct LegendEntry {
  std::uint8_t colour = 0;
  std::uint8_t mono = attribute(0, 7);
  int line = 0;
};

std::string codePointName(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

bool isBlankOrComment(std::string_view line) {
  std::size_t p = line.find_first_not_of(" \t");
  return p == std::string_view::npos || line[p] == '#';
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Letters of the colour map: printable ASCII without blank, '#' and '='.
bool isMapLetter(char c) {
  return c > ' ' && c < 127 && c != '#' && c != '=';
}

// Compiles one source and is then discarded. The lines are views and the outputs are references,
// so the source text, the picture and the error list must outlive the object.
class Compiler {
 public:
  Compiler(std::string_view file, std::string_view source, Picture& out, Diagnostics& diag)
      : file_(file), lines_(splitLines(source)), out_(out), diag_(diag) {}

  // Runs through the sections in file order, except that the colour map is only measured at first
  // and read after the legend, which gives its letters their meaning. A missing marker or short
  // section ends the run, since the position of what follows is then unknown; faults inside a
  // section are collected.
  bool run() {
    std::size_t errorsBefore = diag_.errors.size();
    std::size_t pos = 0;
    if (!findMarker("@picture", pos)) return false;
    if (!sectionComplete(pos, "picture", "@colours")) return false;
    readPicture(pos);
    // findMarker accepts only blank lines and comments before a marker, so the 25 picture lines
    // have to be stepped over first.
    pos += kRows;
    if (!findMarker("@colours", pos)) return false;
    std::size_t mapStart = pos;
    if (!sectionComplete(pos, "colour map", "@legend")) return false;
    pos += kRows;
    if (!findMarker("@legend", pos)) return false;
    readLegend(pos);
    readMap(mapStart);
    return diag_.errors.size() == errorsBefore;
  }

 private:
  // Skips blank and comment lines up to the marker; `pos` then indexes the line after it.
  bool findMarker(std::string_view marker, std::size_t& pos) {
    for (; pos < lines_.size(); ++pos) {
      std::string_view line = trimRight(lines_[pos]);
      if (line == marker) {
        ++pos;
        return true;
      }
      if (!isBlankOrComment(line)) {
        diag_.error(file_, static_cast<int>(pos) + 1, 1,
                    "expected the line " + std::string(marker) + ", found other text");
        return false;
      }
    }
    diag_.error(file_, static_cast<int>(lines_.size()), 0,
                "missing the line " + std::string(marker));
    return false;
  }

  // A section is the 25 lines after its marker; the next marker among them means it is short.
  bool sectionComplete(std::size_t first, std::string_view what, std::string_view nextMarker) {
    // Success also guarantees that all 25 lines exist, so readPicture and readMap can index them
    // without a bounds test. If the next marker stands where row 21 should be, the message says 20
    // lines.
    for (int row = 1; row <= kRows; ++row) {
      std::size_t index = first + row - 1;
      if (index >= lines_.size() || trimRight(lines_[index]) == nextMarker) {
        // A marker found too early is reported on its own line; at the end of the source, `index`
        // equals the number of the last line.
        diag_.error(file_, static_cast<int>(index < lines_.size() ? index + 1 : index), 0,
                    "the " + std::string(what) + " has " + std::to_string(row - 1) +
                        " lines, 25 are needed");
        return false;
      }
    }
    return true;
  }

  void readPicture(std::size_t first) {
    for (int row = 1; row <= kRows; ++row) {
      std::size_t index = first + row - 1;
      readPictureLine(lines_[index], static_cast<int>(index) + 1, row);
    }
  }

  void readPictureLine(std::string_view text, int lineNo, int row) {
    std::size_t pos = 0;
    int col = 0;
    while (pos < text.size()) {
      std::size_t start = pos;
      // The decoder moves `pos` past the whole character, so columns count characters and not
      // bytes.
      char32_t cp = platform::utf8Decode(text, pos);
      ++col;
      if (col > kCols) {
        diag_.error(file_, lineNo, col, "the line is longer than 80 columns");
        return;
      }
      // U+FFFD stands for undecodable bytes but may also be written in the source itself; its own
      // three-byte form tells the two apart.
      bool invalid = cp == U'\uFFFD' && text.substr(start, pos - start) != "\xEF\xBF\xBD";
      int byte = -1;
      if (invalid) {
        diag_.error(file_, lineNo, col, "this byte is not valid UTF-8");
      } else if (cp == U'\t') {
        diag_.error(file_, lineNo, col, "a tab character: draw pictures with blanks");
      } else if (cp < 0x20 || cp == 0x7F) {
        diag_.error(file_, lineNo, col, "control character " + codePointName(cp));
      } else if ((byte = platform::unicodeToCp437(cp)) < 0) {
        diag_.error(file_, lineNo, col,
                    "character " + codePointName(cp) + " '" +
                        std::string(text.substr(start, pos - start)) +
                        "' has no code page 437 form");
      }
      // After a fault `byte` is still negative: the cell keeps its old value and the line is read
      // on, so several faults can be reported at once.
      if (byte >= 0) {
        // Column 3 of row 2 gives (80 + 2) * 2 = 164. Both versions share the character and differ
        // only in the attribute.
        std::size_t at = static_cast<std::size_t>(((row - 1) * kCols + col - 1) * 2);
        out_.colour[at] = out_.mono[at] = static_cast<std::uint8_t>(byte);
      }
    }
    if (col < kCols)
      diag_.error(file_, lineNo, col + 1,
                  "the line has " + std::to_string(col) +
                      " columns, 80 are needed (were trailing blanks removed?)");
  }

  void readLegend(std::size_t first) {
    // The legend has no end marker and runs to the end of the source.
    for (std::size_t i = first; i < lines_.size(); ++i) {
      std::string_view line = lines_[i];
      if (isBlankOrComment(line)) continue;
      readLegendLine(line, static_cast<int>(i) + 1);
    }
  }

  // "X = bg fg [blink] [mono bg fg [blink]]  # comment"
  void readLegendLine(std::string_view line, int lineNo) {
    std::size_t hash = line.find('#', 1);
    // Blank and comment lines were skipped by the caller, so at least one character is left and
    // body[0] exists.
    std::string_view body = trimRight(line.substr(0, hash));
    char letter = body[0];
    // The letter must stand in the first column with a blank after it, so an indented line or "AB
    // = 1 7" is refused.
    if (!isMapLetter(letter) || body.size() < 2 || body[1] != ' ') {
      diag_.error(file_, lineNo, 1,
                  "a legend line is a letter, a blank, '=' and the colours: X = 1 7 [blink] "
                  "[mono 0 7 [blink]]");
      return;
    }
    std::vector<std::string_view> words;
    for (std::size_t p = 1; p < body.size();) {
      p = body.find_first_not_of(' ', p);
      if (p == std::string_view::npos) break;
      std::size_t e = body.find(' ', p);
      if (e == std::string_view::npos) e = body.size();
      words.push_back(body.substr(p, e - p));
      p = e;
    }
    // `w` is the position in the word list; `colours` and `number` move it on as they use up
    // words.
    std::size_t w = 0;
    auto fail = [&](std::string_view why) { diag_.error(file_, lineNo, 1, why); };
    if (w >= words.size() || words[w++] != "=") return fail("expected '=' after the letter");
    auto colours = [&](std::uint8_t& attr) -> bool {
      // The two parts of this declaration are evaluated from left to right, so the background is
      // taken first and the foreground from the word after it.
      std::optional<int> bg = number(words, w), fg = number(words, w);
      if (!bg || !fg) return fail("expected a background and a foreground number"), false;
      if (*bg < 0 || *bg > 7) return fail("the background must be 0 to 7"), false;
      if (*fg < 0 || *fg > 15) return fail("the foreground must be 0 to 15"), false;
      bool blink = w < words.size() && words[w] == "blink";
      if (blink) ++w;
      attr = attribute(*bg, *fg, blink);
      return true;
    };
    LegendEntry entry;
    entry.line = lineNo;
    if (!colours(entry.colour)) return;
    if (w < words.size() && words[w] == "mono") {
      ++w;
      if (!colours(entry.mono)) return;
    }
    if (w < words.size())
      return fail("unexpected '" + std::string(words[w]) + "' (comments start with '#')");
    // emplace leaves an existing entry alone: the first definition stays in force, and its line is
    // named in the error.
    auto [it, fresh] = legend_.emplace(letter, entry);
    if (!fresh)
      fail(std::string("the letter '") + letter + "' is already defined on line " +
           std::to_string(it->second.line));
  }

  // `w` moves on only after a success. The whole word must be a number, so "7x" is refused; a
  // negative one is returned and left to the range tests of the caller.
  static std::optional<int> number(const std::vector<std::string_view>& words, std::size_t& w) {
    if (w >= words.size()) return std::nullopt;
    std::string_view s = words[w];
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    ++w;
    return value;
  }

  void readMap(std::size_t first) {
    // One error per unknown letter in the whole map, since a single missing legend line could
    // affect hundreds of cells.
    std::map<char, bool> reported;
    for (int row = 1; row <= kRows; ++row) {
      std::size_t index = first + row - 1;
      int lineNo = static_cast<int>(index) + 1;
      std::string_view line = lines_[index];
      // The length is counted in bytes and must match exactly, so one trailing blank makes 81 and
      // the row is refused. Its attributes then keep their initial value.
      if (line.size() != kCols) {
        diag_.error(
            file_, lineNo, 1,
            "the colour line has " + std::to_string(line.size()) + " letters, 80 are needed");
        continue;
      }
      for (int col = 1; col <= kCols; ++col) {
        char letter = line[col - 1];
        auto it = legend_.find(letter);
        if (it == legend_.end()) {
          if (!reported[letter])
            diag_.error(file_, lineNo, col,
                        std::string("the colour letter '") + letter + "' is not in the legend");
          reported[letter] = true;
          continue;
        }
        // The + 1 selects the attribute, which follows the character in each cell.
        std::size_t at = static_cast<std::size_t>(((row - 1) * kCols + col - 1) * 2 + 1);
        out_.colour[at] = it->second.colour;
        out_.mono[at] = it->second.mono;
      }
    }
  }

  std::string_view file_;
  std::vector<std::string_view> lines_;
  Picture& out_;
  Diagnostics& diag_;
  std::map<char, LegendEntry> legend_;
};

// Columns and rows count from 1: (1, 1) gives 0 and (80, 25) gives 3998. Nothing is checked here,
// so callers must stay within the screen.
std::size_t offset(int col, int row) {
  return static_cast<std::size_t>(((row - 1) * kCols + col - 1) * 2);
}

}  // namespace

bool compilePicture(std::string_view fileName, std::string_view source, Picture& out,
                    Diagnostics& diag) {
  // Clears what an earlier picture left behind. After a failure `out` may be only partly filled.
  out = Picture{};
  return Compiler(fileName, source, out, diag).run();
}

std::uint8_t charAt(const Image& image, int col, int row) {
  return image[offset(col, row)];
}
std::uint8_t attrAt(const Image& image, int col, int row) {
  return image[offset(col, row) + 1];
}

// Returns raw code page 437 bytes and stops at the right edge: ten characters from column 78 yield
// three.
std::string textAt(const Image& image, int col, int row, int length) {
  std::string s;
  for (int c = col; c < col + length && c <= kCols; ++c)
    s += static_cast<char>(charAt(image, c, row));
  return s;
}

// The result is UTF-8, so a row may take more than 80 bytes.
std::string imageText(const Image& image) {
  std::string s;
  for (int row = 1; row <= kRows; ++row)
    s += platform::cp437ToUtf8(textAt(image, 1, row, kCols)) + "\n";
  return s;
}

}  // namespace datagen
