/*
 * Draws matrices on a headless platform session and checks what reaches the screen or the printer.
 * A test creates the session, with scripted keys if the view will read any, opens the menu window
 * for the small framed forms, shows a matrix, and compares the outcome with golden files or
 * literal text. The framed forms call platform::present before the screen is read; the column view
 * tests read it, or the snapshots taken by the mark keys, once showMatrix has returned. Window
 * coordinates are relative to the current window, so many expected positions are a window position
 * plus an offset.
 */
#include "matrix/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/internal.h"
#include "test_support.h"

namespace {

// Compares a whole screen (or printer text) with tests/golden/display/<name>.
void expectGolden(const std::string& name, const std::string& actual) {
  testing_support::expectGolden("display/" + name, actual);
}

// Cells count up row by row: with n = 4, first 0.5 and step -0.25 the last cell is 0.5 - 0.25 * 15
// = -3.25. The order must fit the record, as n x n cells are written.
Matrix sequence(int n, Real first = 1, Real step = 1) {
  Matrix m;
  m.rows = m.cols = static_cast<std::uint8_t>(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m.cell(i, j) = first + step * ((i - 1) * n + (j - 1));
  return m;
}

DisplaySettings screenSettings(bool rational = false) {
  DisplaySettings s;
  s.rational = rational;
  return s;
}

DisplaySettings printerSettings(bool rational = false) {
  DisplaySettings s;
  s.toScreen = false;
  s.lineWidth = 80;
  s.rational = rational;
  return s;
}

class Display : public ::testing::Test {
 protected:
  // Resets the configuration before each test, so a snap tolerance set elsewhere cannot alter the
  // printed numbers.
  void SetUp() override { screen::setConfig(screen::Config{}); }
};

// The main menu's matrix window: columns 11-69, rows 3-9, grey on blue.
void openMenuWindow() {
  // Clearing comes last so that it acts on this window and uses these colours; background 1 with
  // foreground 7 gives the attribute 0x17 expected below.
  platform::setWindow(11, 3, 69, 9);
  platform::setColours(1, 7);
  platform::clearWindow();
}

std::string shownScreen(platform::HeadlessSession& s) {
  platform::present();
  return s.backend().screenText();
}

// Must follow the layout of screenText, 25 lines of 80 characters with a line break after each,
// since the two are compared whole.
std::string blankScreen() {
  std::string text;
  for (int row = 0; row < 25; ++row) text += std::string(80, ' ') + "\n";
  return text;
}

// Code page 437 bytes of the presented screen, from (col, row) on.
std::string rawText(platform::HeadlessSession& s, int col, int row, int length) {
  std::string text;
  // Columns count from 1, and the text comes out shorter than length if it would run past column
  // 80.
  for (int c = col; c < col + length && c <= 80; ++c)
    text += static_cast<char>(s.backend().charAt(c, row));
  return text;
}

TEST_F(Display, BracketFrameInDecimalAndRational) {
  {
    // w = 5, margin (56 - 10) / 2 = 23: the frame starts at window column 23, window row 2.
    platform::HeadlessSession s;
    openMenuWindow();
    matrix::showMatrix(sequence(2), screenSettings());
    const std::string screen = shownScreen(s);
    expectGolden("frame_2x2_decimal.txt", screen);
    // The window starts at screen column 11 and row 3, so window column 23 is screen column 10 +
    // 23 and window row 2 is screen row 4. Code 218 is the upper left corner in code page 437.
    EXPECT_EQ(s.backend().charAt(10 + 23, 4), 218);
    // Fourteen characters: a bar, two fields of 5, two blanks and the closing bar.
    EXPECT_EQ(rawText(s, 33, 5, 14), "\xB3    1    2  \xB3");
    EXPECT_EQ(s.backend().attrAt(33, 5), 0x17);
  }
  {
    // Rational: every text "    1" has four leading blanks, so w narrows to 3, margin 25.
    platform::HeadlessSession s;
    openMenuWindow();
    matrix::showMatrix(sequence(2), screenSettings(true));
    expectGolden("frame_2x2_rational.txt", shownScreen(s));
    // The narrowing leaves two blanks before the widest text, and (56 - 2 * 3) / 2 = 25.
    EXPECT_EQ(s.backend().charAt(10 + 25, 4), 218);
  }
  {
    // Quarters: w = 9 narrows to 7 ("-13/4" has four blanks), margin 14; 4 rows start on
    // window row 1.
    platform::HeadlessSession s;
    openMenuWindow();
    // The last cell, -3.25, prints as -13/4 and is the widest text. The margin follows from (56 -
    // 4 * 7) / 2 = 14.
    matrix::showMatrix(sequence(4, 0.5L, -0.25L), screenSettings(true));
    expectGolden("frame_4x4_rational.txt", shownScreen(s));
  }
}

TEST_F(Display, ScientificFallbackWithoutFrame) {
  // 5e9 is beyond the size limit: w = 0, two line breaks, margin 13, no frame.
  platform::HeadlessSession s;
  openMenuWindow();
  Matrix m = sequence(3);
  m.cell(2, 2) = 5e9L;
  m.cell(3, 1) = -0.00042L;
  matrix::showMatrix(m, screenSettings());
  expectGolden("scientific_3x3.txt", shownScreen(s));
  // Window row 3 is screen row 5. The substring skips the ten columns left of the window, then
  // covers the margin and three fields of 11 characters.
  EXPECT_EQ(s.backend().screenLine(5).substr(10, 13 + 33),
            std::string(13, ' ') + " 1.0E+0000  2.0E+0000  3.0E+0000 ");
}

TEST_F(Display, MarginsOfTheScientificFallback) {
  struct Case {
    int order, firstRow, margin;
  };
  // The margins equal (59 - 11 * order) / 2 rounded down, for a window 59 columns wide: order 4
  // gives (59 - 44) / 2 = 7. Orders 4 and 5 start one row higher.
  const Case cases[] = {{2, 3, 18}, {3, 3, 13}, {4, 2, 7}, {5, 2, 2}};
  for (const Case& c : cases) {
    platform::HeadlessSession s;
    openMenuWindow();
    Matrix m = sequence(c.order);
    // A single cell beyond the size limit switches the whole matrix to scientific text.
    m.cell(1, 1) = 3e9L;
    matrix::showMatrix(m, screenSettings());
    platform::present();
    const std::string line = s.backend().screenLine(2 + c.firstRow);
    EXPECT_EQ(line.substr(10, static_cast<std::size_t>(c.margin) + 10),
              std::string(static_cast<std::size_t>(c.margin), ' ') + " 3.0E+0009")
        << "order " << c.order;
  }
}

TEST_F(Display, ColumnViewRingsAtBothEnds) {
  // Left at column 1 rings; Right walks to column 6, then rings.
  platform::HeadlessSession s("<Left><mark>a<Right><Right><Right><Right><Right><mark><Right><Esc>");
  Matrix m = sequence(6, 1, 0.5L);
  matrix::showMatrix(m, screenSettings());
  EXPECT_EQ(s.backend().bells(), 2);
  // No key may be left over: the view has to read the whole script and end at Esc.
  EXPECT_EQ(s.backend().keysLeft(), 0u);
  ASSERT_EQ(s.backend().marks().size(), 2u);
  expectGolden("column_6x6_first.txt", s.backend().marks()[0]);
  expectGolden("column_6x6_last.txt", s.backend().marks()[1]);
}

TEST_F(Display, ColumnViewOfOrder20UsesNarrowStatus) {
  // Integers: w = 5 with fields from column 10; the frame reaches row 24, the status moves to
  // column 28.
  platform::HeadlessSession s("<Esc>");
  Matrix m = sequence(20);
  for (int i = 1; i <= 20; ++i)
    for (int j = 1; j <= 20; ++j) m.cell(i, j) = (i * j) % 31 - 15;  // -15..15
  matrix::showMatrix(m, screenSettings());
  expectGolden("column_20x20.txt", s.backend().screenText());
  // Cell (1,1) holds 1 % 31 - 15 = -14, right-aligned in a field of 5.
  EXPECT_EQ(rawText(s, 10, 3, 5), "  -14");
  EXPECT_EQ(s.backend().bells(), 0);
}

TEST_F(Display, ColumnViewCells) {
  struct Case {
    const char* label;
    Real value;
    bool rational;
    const char* text;  // screen columns 10.. of row 3
  };
  // Only cell (1,1) changes; the others stay small integers, so this value decides the width. With
  // four decimals 123456.1235 already takes 11 characters, which is over the limit of 10.
  const Case cases[] = {
      {"decimal, w = 10", 1.5L, false, "    1.5000"},
      {"rational, w trimmed to 5", 1.5L, true, "  3/2"},
      {"w above 10 becomes scientific", 123456.123456789L, false, " 1.2E+0005"},
      {"scientific in rational text", 123456.123456789L, true, " 1.2E+0005  "},
  };
  for (const Case& c : cases) {
    platform::HeadlessSession s("<Esc>");
    Matrix m = sequence(6);
    m.cell(1, 1) = c.value;
    matrix::showMatrix(m, screenSettings(c.rational));
    const std::string text = c.text;
    // The expected text sets how much of the row is read, so trailing blanks in a case are checked
    // too.
    EXPECT_EQ(rawText(s, 10, 3, static_cast<int>(text.size())), text) << c.label;
  }
}

TEST_F(Display, ColumnViewIgnoresOrdinaryAndOtherExtendedKeys) {
  platform::HeadlessSession s("x<Up><F1>7<Right><mark><Esc>");
  matrix::showMatrix(sequence(6), screenSettings());
  EXPECT_EQ(s.backend().bells(), 0);
  ASSERT_EQ(s.backend().marks().size(), 1u);
  // Column 2 shows that the one Right counted and the four keys before it moved nothing.
  EXPECT_NE(s.backend().marks()[0].find("Column  2"), std::string::npos);
}

TEST_F(Display, PrinterFormHasNoFrameAndNoColumnView) {
  {
    platform::HeadlessSession s;
    matrix::showMatrix(sequence(6, 1, 0.5L), printerSettings());
    expectGolden("printer_6x6.txt", s.backend().printerText());
    // Printer output must leave the screen untouched, and the session has no script because this
    // form should ask for no key.
    EXPECT_EQ(shownScreen(s), blankScreen());
    EXPECT_EQ(s.backend().keysLeft(), 0u);
  }
  {
    platform::HeadlessSession s;
    matrix::showMatrix(sequence(2), printerSettings(true));
    // Two fields of 3 make 6 characters, so the margin is (80 - 6) / 2 = 37.
    EXPECT_EQ(s.backend().printerText(),
              std::string(37, ' ') + "  1  2\n" + std::string(37, ' ') + "  3  4\n");
  }
  {
    // A row too wide for the line: scientific text from margin 1, no line breaks before it.
    platform::HeadlessSession s;
    DisplaySettings narrow = printerSettings();
    narrow.lineWidth = 20;
    Matrix m = sequence(2);
    m.cell(1, 2) = -2.5L;
    matrix::showMatrix(m, narrow);
    EXPECT_EQ(s.backend().printerText(), "  1.0E+0000 -2.5E+0000 \n  3.0E+0000  4.0E+0000 \n");
  }
}

TEST_F(Display, DamagedRecordsStayInsideTheRecord) {
  {
    // More rows than the record holds: the column view draws nothing and reads no key.
    platform::HeadlessSession s;
    Matrix m = sequence(3);
    // Only the counts are damaged; the cells still hold the 3 x 3 sequence.
    m.rows = m.cols = 200;
    matrix::showMatrix(m, screenSettings());
    EXPECT_EQ(shownScreen(s), blankScreen());
  }
  {
    // Not square, with more columns than the record: rows 1..3 of columns 1..21 are browsed.
    std::string keys;
    for (int i = 0; i < 21; ++i) keys += "<Right>";
    platform::HeadlessSession s(keys + "<mark><Esc>");
    Matrix m = sequence(3);
    m.cols = 30;
    matrix::showMatrix(m, screenSettings());
    // Twenty Rights lead from column 1 to column 21, the last one in the record, and the
    // twenty-first rings.
    EXPECT_EQ(s.backend().bells(), 1);
    ASSERT_EQ(s.backend().marks().size(), 1u);
    EXPECT_NE(s.backend().marks()[0].find("Column 21"), std::string::npos);
    EXPECT_NE(s.backend().marks()[0].find("Order =  3 x 21"), std::string::npos);
  }
  {
    platform::HeadlessSession s;
    Matrix m = sequence(3);
    m.rows = 25;
    m.cols = 25;
    matrix::showMatrix(m, printerSettings());
    const std::string text = s.backend().printerText();
    // One line break per printed row: the 25 claimed rows are cut to the 20 that the record holds.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20);
  }
}

TEST_F(Display, ResultFrameOfThePowerScreen) {
  platform::HeadlessSession s;
  screen::ScreenImage background;
  // The image alternates character and attribute bytes, hence the step of 2. A patterned
  // background makes the parts that the frame leaves uncovered recognisable in the golden file.
  for (std::size_t p = 0; p < background.size(); p += 2) {
    background[p] = 176;  // light shade
    background[p + 1] = 0x13;
  }
  matrix::showResultFrame(sequence(3), screenSettings(), " M ^ -3 ",
                          " F2: Save   F3: New matrix  F4: Rat.  F7: Back    F8: Switch ",
                          background);
  expectGolden("result_frame_op5.txt", shownScreen(s));
  // " M ^ -3 " is 8 characters: window column (62 - 8) / 2 = 27, screen column 36, row 13.
  EXPECT_EQ(rawText(s, 36, 13, 8), " M ^ -3 ");
  EXPECT_EQ(s.backend().attrAt(36, 13), 0x17);
  EXPECT_EQ(s.backend().attrAt(10, 22), 0x70);
  // The call leaves a window of the menu window's width, rows 14 to 20, as the current one, along
  // with its text colours, so later output lands inside it.
  const platform::Window w = platform::window();
  EXPECT_EQ(w.left, 11);
  EXPECT_EQ(w.top, 14);
  EXPECT_EQ(w.right, 69);
  EXPECT_EQ(w.bottom, 20);
  EXPECT_EQ(platform::textAttr(), 0x27);
}

}  // namespace
