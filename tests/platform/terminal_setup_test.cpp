#include <gtest/gtest.h>
#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/terminal.h"
#include "test_support.h"

namespace {

// The notice of a small terminal: whole in every size from 20x5 up, with the way out (or, after
// F5, the question) below it, and never outside the terminal in the smaller ones.
TEST(SizeNotice, FitsEveryTerminalAndIsWholeFrom20x5) {
  for (bool asked : {false, true})
    for (int w = 1; w <= 200; ++w)
      for (int h = 1; h <= 30; ++h) {
        const auto lines = platform::sizeNotice(w, h, asked);
        ASSERT_LE(lines.size(), static_cast<std::size_t>(h)) << w << "x" << h;
        std::string joined;
        for (const std::string& line : lines) {
          ASSERT_LE(line.size(), static_cast<std::size_t>(w)) << w << "x" << h;
          joined += (joined.empty() ? "" : " ") + line;
        }
        if (w >= 20 && h >= 5) {
          const std::string size =
              "needs 80x25, now " + std::to_string(w) + "x" + std::to_string(h);
          EXPECT_EQ(joined.substr(0, size.size()), size);
          EXPECT_NE(lines.back().find(asked ? "y/n" : "F5 "), std::string::npos) << joined;
        }
      }
  using Lines = std::vector<std::string>;
  struct Case {
    int w, h;
    bool asked;
    Lines lines;
  };
  const Case cases[] = {
      {80, 24, false, {"needs 80x25, now 80x24", "F5 then y, or Ctrl+C, ends mcalc"}},
      {80, 24, true, {"needs 80x25, now 80x24", "End mcalc? (y/n)"}},
      {20, 5, false, {"needs 80x25,", "now 20x5", "F5 y or Ctrl+C: end"}},
      {12, 3, false, {"needs 80x25,", "now 12x3", "F5 y: end"}},
      {12, 3, true, {"needs 80x25,", "now 12x3", "End? y/n"}},
      {30, 2, false, {"needs 80x25, now 30x2", "F5 y or Ctrl+C: end"}},
      {30, 1, false, {"needs 80x25, now 30x1"}},
      {8, 2, false, {"needs 80", "now 8x2"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::sizeNotice(c.w, c.h, c.asked), c.lines) << c.w << "x" << c.h;
}

// LINES and COLUMNS give the size curses takes: one it could not allocate, or no size at all,
// is refused with the variable named; an unset or empty one stands for nothing.
TEST(SizeVariables, AnAbsurdValueIsNamed) {
  struct Case {
    const char* name;
    const char* value;
    const char* problem;
  };
  const Case cases[] = {
      {"LINES", nullptr, ""},
      {"LINES", "", ""},
      {"LINES", "25", ""},
      {"COLUMNS", "1", ""},
      {"COLUMNS", "1000", ""},
      {"LINES", "100000", "LINES=100000 is not a number of rows from 1 to 1000"},
      {"COLUMNS", "1001", "COLUMNS=1001 is not a number of columns from 1 to 1000"},
      {"LINES", "0", "LINES=0 is not a number of rows from 1 to 1000"},
      {"LINES", "-5", "LINES=-5 is not a number of rows from 1 to 1000"},
      {"COLUMNS", "80x", "COLUMNS=80x is not a number of columns from 1 to 1000"},
      {"COLUMNS", "99999999999999999999",
       "COLUMNS=99999999999999999999 is not a number of "
       "columns from 1 to 1000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::sizeVariableProblem(c.name, c.value), c.problem)
        << c.name << "=" << (c.value ? c.value : "(unset)");
}

// Monochrome: text the program writes in the monochrome grey on black (0x07) looks exactly like
// the dark panels it lands on, the menu's blue and the result screens' green alike, so no black
// patch shows; the light bars and dialogs (cyan, grey) are reverse video, and a character in its
// own background colour stays invisible.
TEST(MonoLook, TextLooksLikeThePanelItLandsOnAndTheLightBarsAreReversed) {
  struct Case {
    std::uint8_t attr;
    bool reverse, bold, blink, blank;
    const char* what;
  };
  const Case cases[] = {
      {0x07, false, false, false, false, "grey on black: text written in monochrome"},
      {0x17, false, false, false, false, "grey on blue: the menu's panel"},
      {0x1E, false, true, false, false, "yellow on blue: a highlighted word"},
      {0x20, false, false, false, false, "black on green: a result panel"},
      {0x27, false, false, false, false, "grey on green: a result panel"},
      {0x08, false, true, false, false, "dark grey on black: a dialog's shadow"},
      {0x30, true, false, false, false, "black on cyan: the title bar"},
      {0x3F, true, true, false, false, "white on cyan: the program's name in the bar"},
      {0x70, true, false, false, false, "black on grey: status row, dialog"},
      {0x74, true, false, false, false, "red on grey: a key name in a dialog"},
      {0xF0, true, false, true, false, "black on grey, blinking: an error on the status row"},
      {0xA7, false, false, true, false, "grey on green, blinking: the chosen way"},
      {0x00, false, false, false, true, "black on black: the title's shadow"},
      {0x77, true, false, false, true, "grey on grey"},
  };
  for (const Case& c : cases) {
    const platform::MonoLook look = platform::monoLook(c.attr);
    EXPECT_EQ(look.reverse, c.reverse) << c.what;
    EXPECT_EQ(look.bold, c.bold) << c.what;
    EXPECT_EQ(look.blink, c.blink) << c.what;
    EXPECT_EQ(look.blank, c.blank) << c.what;
  }
}

// Without UTF-8 every box-drawing character of the code page, single, double or mixed, has a
// line-drawing form of its shape, as have the shades, blocks, arrows and dots the pictures use;
// letters have none (they are drawn as themselves or by the locale).
TEST(LineDrawing, EveryBoxCharacterHasTheLetterOfItsShape) {
  for (int ch = 179; ch <= 218; ++ch)
    EXPECT_NE(platform::lineDrawingLetter(static_cast<std::uint8_t>(ch)), 0) << ch;
  struct Case {
    std::uint8_t ch;
    char letter;
  };
  const Case cases[] = {
      {201, 'l'}, {187, 'k'}, {200, 'm'}, {188, 'j'}, {205, 'q'}, {186, 'x'},  // double frame
      {199, 't'}, {182, 'u'}, {218, 'l'}, {217, 'j'}, {196, 'q'}, {179, 'x'},  // mixed, single
      {178, 'a'}, {219, '0'}, {16, '+'},  {26, '+'},  {27, ','},  {24, '-'},
      {25, '.'},  {241, 'g'}, {250, '~'}, {'A', 0},   {130, 0},   {32, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::lineDrawingLetter(c.ch), c.letter) << int(c.ch);
}

// Under a decimal-comma locale the program still writes and reads numbers with a point, and
// keeps the locale's character set.
TEST(ProgramLocale, NumbersAreWrittenInTheCLocaleTheCharacterSetIsTheUsers) {
  testing_support::ScratchDir dir;
  const testing_support::DecimalCommaLocale comma(dir.path());
  if (!comma.ok()) GTEST_SKIP() << "no de_DE.UTF-8 locale could be built here";

  platform::setProgramLocale();
  char text[64];
  std::snprintf(text, sizeof text, "%.17Le", 0.5L);
  EXPECT_STREQ(text, "5.00000000000000000e-01");
  EXPECT_EQ(std::strtold("2.5", nullptr), 2.5L);
  EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
  EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), "de_DE.UTF-8");
}

}  // namespace
