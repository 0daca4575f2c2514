/*
 * Compiles text sources of 80 by 25 screen pictures into a colour and a mono image and checks
 * cells, attributes and error messages. A source has three sections in fixed order: the
 * characters, a map with one colour letter for each cell, and a legend that gives the letters
 * their colours. Tests start from a valid blank source, change one part of it, join it into one
 * text and compile that. Line numbers in the expected errors are worked out from the same layout.
 */
#include "datagen/picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace datagen {
namespace {

// A picture source built from rows that a test may change; everything else is blank, letter 'a'.
struct Source {
  // Rows are held as UTF-8 bytes, so the string length equals the column count only while a row is
  // plain ASCII.
  std::vector<std::string> text = std::vector<std::string>(kRows, std::string(kCols, ' '));
  std::vector<std::string> map = std::vector<std::string>(kRows, std::string(kCols, 'a'));
  std::string legend = "a = 1 7\n";
  std::string header = "# a test picture\n";

  // Line number of picture row r in the source: the header, "@picture", then the rows.
  static int pictureLine(int row) { return 2 + row; }
  static int mapLine(int row) { return 2 + kRows + 1 + row; }

  std::string str() const {
    std::string s = header + "@picture\n";
    for (const auto& t : text) s += t + "\n";
    s += "@colours\n";
    for (const auto& m : map) s += m + "\n";
    return s + "@legend\n" + legend;
  }
};

TEST(Picture, CharactersBecomeCodePageBytesAndLettersAttributes) {
  Source src;
  // The six symbols take more than six bytes but fill six columns, so the padding is counted in
  // columns.
  src.text[0] = "┌─┐▓é►" + std::string(kCols - 6, ' ');
  src.text[24] = std::string(kCols - 1, ' ') + "~";
  src.map[0] = "BBa" + std::string(kCols - 3, 'c');
  // The legend gives background, then foreground, with blink and a mono pair as optional parts;
  // text after # is a comment.
  src.legend = "a = 1 7           # default mono\nB = 7 0 blink mono 7 0\nc = 2 15 mono 0 15\n";
  Picture p;
  Diagnostics diag;
  ASSERT_TRUE(compilePicture("t.txt", src.str(), p, diag)) << diag.errors.front();
  // The code page 437 bytes of the six symbols above, in column order.
  const int chars[] = {218, 196, 191, 178, 130, 16};
  for (int col = 1; col <= 6; ++col) EXPECT_EQ(charAt(p.colour, col, 1), chars[col - 1]) << col;
  EXPECT_EQ(charAt(p.colour, 80, 25), '~');
  EXPECT_EQ(charAt(p.mono, 2, 1), 196);     // both images carry the same characters
  EXPECT_EQ(attrAt(p.colour, 1, 1), 0xF0);  // blink, background 7, foreground 0
  EXPECT_EQ(attrAt(p.mono, 1, 1), 0x70);
  EXPECT_EQ(attrAt(p.colour, 3, 1), 0x17);
  EXPECT_EQ(attrAt(p.mono, 3, 1), 0x07);  // no mono colours given: light grey on black
  // An attribute is background * 16 + foreground, plus 128 for blink: 2 and 15 give 0x2F, and the
  // mono pair 0 and 15 gives 0x0F.
  EXPECT_EQ(attrAt(p.colour, 80, 1), 0x2F);
  EXPECT_EQ(attrAt(p.mono, 80, 1), 0x0F);
  EXPECT_EQ(attrAt(p.colour, 40, 25), 0x17);
}

TEST(Picture, ImageTextGivesTheSourceBack) {
  Source src;
  // The mixed text before the dots is 36 columns wide, so the row comes to exactly 80.
  src.text[3] = "╔══ Matrix M ══╗ ░▒▓ ±≤≥÷ αßπΣ ←→↑↓ " + std::string(kCols - 36, '.');
  // A full row of # shows that the comment sign of the legend and header has no such meaning
  // inside the picture.
  src.text[12] = std::string(kCols, '#');
  Picture p;
  Diagnostics diag;
  ASSERT_TRUE(compilePicture("t.txt", src.str(), p, diag));
  std::string expected;
  for (const auto& t : src.text) expected += t + "\n";
  EXPECT_EQ(imageText(p.colour), expected);
}

TEST(Picture, FaultsNameFileLineAndColumn) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; they work only on
    // the source passed in.
    void (*change)(Source&);
    std::string message;  // the start of the first error
  };
  const std::string blank(kCols, ' ');
  // The vector index is one less than the row: text[2] is row 3. A short picture line is reported
  // at the first column it lacks, 71 for 70 columns, and an absent row at the line where it should
  // stand.
  const Case cases[] = {
      {"a character outside code page 437", [](Source& s) { s.text[2].replace(4, 1, "☃"); },
       "t.txt:" + std::to_string(Source::pictureLine(3)) + ":5: character U+2603"},
      {"a tab", [](Source& s) { s.text[0][9] = '\t'; },
       "t.txt:" + std::to_string(Source::pictureLine(1)) + ":10: a tab character"},
      {"a byte that is not UTF-8", [](Source& s) { s.text[1][0] = '\xFF'; },
       "t.txt:" + std::to_string(Source::pictureLine(2)) + ":1: this byte is not valid UTF-8"},
      {"trailing blanks removed", [](Source& s) { s.text[6].resize(70); },
       "t.txt:" + std::to_string(Source::pictureLine(7)) + ":71: the line has 70 columns"},
      {"a line too long", [](Source& s) { s.text[6] += "x"; },
       "t.txt:" + std::to_string(Source::pictureLine(7)) + ":81: the line is longer"},
      {"a picture row missing", [](Source& s) { s.text.pop_back(); },
       "t.txt:" + std::to_string(Source::pictureLine(25)) + ": the picture has 24 lines"},
      {"a colour letter not in the legend", [](Source& s) { s.map[4][7] = 'Q'; },
       "t.txt:" + std::to_string(Source::mapLine(5)) + ":8: the colour letter 'Q'"},
      {"a short colour line", [](Source& s) { s.map[9].resize(79); },
       "t.txt:" + std::to_string(Source::mapLine(10)) + ":1: the colour line has 79 letters"},
      {"a background above 7", [](Source& s) { s.legend = "a = 8 7\n"; },
       "t.txt:" + std::to_string(Source::mapLine(25) + 2) + ":1: the background must be 0 to 7"},
      {"a foreground above 15", [](Source& s) { s.legend = "a = 1 7 mono 0 16\n"; },
       "t.txt:" + std::to_string(Source::mapLine(25) + 2) + ":1: the foreground must be 0 to 15"},
      {"a letter defined twice", [](Source& s) { s.legend = "a = 1 7\na = 2 7\n"; },
       "t.txt:" + std::to_string(Source::mapLine(25) + 3) + ":1: the letter 'a' is already"},
      {"a stray word", [](Source& s) { s.legend = "a = 1 7 bold\n"; },
       "t.txt:" + std::to_string(Source::mapLine(25) + 2) + ":1: unexpected 'bold'"},
      {"text before the picture", [](Source& s) { s.header = "picture follows\n"; },
       "t.txt:1:1: expected the line @picture"},
  };
  for (const Case& c : cases) {
    // A new source for each case keeps the change of one case out of the next.
    Source src;
    c.change(src);
    Picture p;
    Diagnostics diag;
    EXPECT_FALSE(compilePicture("t.txt", src.str(), p, diag)) << c.what;
    ASSERT_FALSE(diag.errors.empty()) << c.what;
    // Comparing just the start lets the cases leave out the rest of the message. Only the first
    // error is checked here; the count is tested separately below.
    EXPECT_EQ(diag.errors.front().substr(0, c.message.size()), c.message)
        << c.what << ": " << diag.errors.front();
  }
}

TEST(Picture, EveryFaultIsReportedInOneRun) {
  Source src;
  // One symbol replaces one blank, so the row keeps its 80 columns and only the unknown character
  // is at fault.
  src.text[0].replace(0, 1, "☃");
  src.text[20].resize(10);
  src.map[3][3] = 'Z';
  Picture p;
  Diagnostics diag;
  EXPECT_FALSE(compilePicture("t.txt", src.str(), p, diag));
  // One error each for the unknown character, the short row and the undefined letter: compiling
  // must go on after a fault to find the others.
  EXPECT_EQ(diag.errors.size(), 3u);
}

TEST(Picture, MissingSectionsAreNamed) {
  Picture p;
  for (auto [source, marker] : {std::pair{"", "@picture"}, std::pair{"@picture\n", "picture"}}) {
    Diagnostics diag;
    EXPECT_FALSE(compilePicture("t.txt", source, p, diag));
    // An absent section gives a single error, not a further one for each row or section that would
    // have followed.
    ASSERT_EQ(diag.errors.size(), 1u);
    EXPECT_NE(diag.errors[0].find(marker), std::string::npos) << diag.errors[0];
  }
  Source src;
  // The text is cut just before the marker, so the picture and colour sections stay complete and
  // only the legend is absent.
  std::string noLegend = src.str().substr(0, src.str().find("@legend"));
  Diagnostics diag;
  EXPECT_FALSE(compilePicture("t.txt", noLegend, p, diag));
  ASSERT_EQ(diag.errors.size(), 1u);
  EXPECT_NE(diag.errors[0].find("missing the line @legend"), std::string::npos);
}

TEST(Picture, CarriageReturnsBeforeLineFeedsAreIgnored) {
  Source src;
  std::string crlf;
  // Each line now ends in a carriage return and a line feed. If the carriage return counted as a
  // character, every row would have 81 columns and the markers would not match.
  for (char c : src.str()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  Picture p;
  Diagnostics diag;
  EXPECT_TRUE(compilePicture("t.txt", crlf, p, diag)) << diag.errors.front();
}

}  // namespace
}  // namespace datagen
