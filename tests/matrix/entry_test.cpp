#include "matrix/entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "matrix/internal.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/dialogs.h"

namespace {

using platform::HeadlessSession;

constexpr Real kInf = std::numeric_limits<Real>::infinity();

TEST(Entry, ReadNumber) {
  struct Case {
    const char* text;
    Real value;
  };
  const Case cases[] = {
      {"2.5", 2.5L},
      {".5", 0.5L},
      {"5.", 5},
      {"1e3", 1000},
      {"1E-2", 0.01L},
      {"1e+2", 100},
      {"+5", 5},
      {" 5", 5},
      {"-5", -5},
      {"-.25", -0.25L},
      {"0.1", 0.1L},
      {"007", 7},
      {"2.5e-1", 0.25L},
      {"1e0003", 1000},
      {"12345678901234567890", 12345678901234567890.0L},
      {"3a", 0},
      {"", 0},
      {".", 0},
      {"-", 0},
      {"1.2.3", 0},
      {"1e", 0},
      {"1e+", 0},
      {"e3", 0},
      {"--5", 0},
      {"- 5", 0},
      {"5 ", 0},
      {"1,5", 0},
      {"0x10", 0},
      {"inf", 0},
      {"nan", 0},
      {"1e5000", kInf},
      {"-1e5000", -kInf},
      {"1e-5000", 0},
      {"0.0001e-4950", 0},
      {"1e99999999999999999", kInf},
  };
  for (const Case& c : cases)
    EXPECT_EQ(matrix::readNumber(c.text), c.value) << '"' << c.text << '"';
  EXPECT_FALSE(std::signbit(matrix::readNumber("-0")));
}

TEST(Entry, ParseRow) {
  struct Case {
    std::string line;
    int cols;
    std::vector<Real> values;
  };
  const Case cases[] = {
      {"1 2,5 3/4 -2^3", 4, {1, 2.5L, 0.75L, -8}},
      {"   7", 3, {7, 0, 0}},
      {"1 2 3 4", 2, {1, 2}},
      {"2^-1 -2^2 1/-4", 3, {0.5L, -4, -0.25L}},
      {"3^2 2^10 -3^5 2^-3 10^2", 5, {9, 1024, -243, 0.125L, 100}},  // exact, as e^(b ln a) is not
      {"0/-5 -2^-99999", 2, {0, 0}},
      {"", 3, {0, 0, 0}},
      {"3a x 1,5e1 ,5", 4, {0, 0, 15, 0.5L}},
      {"2^0,5 -0 4/2,5 -0/5", 4, {std::sqrt(2.0L), 0, 1.6L, 0}},  // zeros have no sign
      {"+2^2 2^2/4", 2, {4, 0}},                                  // '/' first: "2^2" reads 0
      {"9 8 7", 20, {9, 8, 7}},
      // A token keeps its first 20 characters; the rest of it is skipped.
      {"1234567890123456789012 5", 2, {12345678901234567890.0L, 5}},
      // A row keeps its first 80 characters.
      {std::string(77, ' ') + "1 23", 3, {1, 2, 0}},
  };
  for (const Case& c : cases) {
    std::array<Real, kMaxCols> values;
    values.fill(99);
    std::string error;
    ASSERT_TRUE(matrix::parseRow(c.line, c.cols, values, error)) << c.line << ": " << error;
    for (std::size_t j = 0; j < values.size(); ++j) {
      const Real expected = j < c.values.size() ? c.values[j] : 0;
      EXPECT_EQ(values[j], expected) << '"' << c.line << "\" column " << j + 1;
      if (values[j] == 0) {
        EXPECT_FALSE(std::signbit(values[j])) << c.line << " column " << j + 1;
      }
    }
  }
}

TEST(Entry, ParseRowRefusesWhatHasNoValue) {
  struct Case {
    std::string line;
    const char* error;
  };
  const Case cases[] = {
      {"1 2/0 3", "*** ERROR: Zero denominator in 2/0 ***"},
      {"2/3/4", "*** ERROR: Zero denominator in 2/3/4 ***"},  // "3/4" reads 0
      {"1/x", "*** ERROR: Zero denominator in 1/x ***"},
      {"7 1/", "*** ERROR: Zero denominator in 1/ ***"},
      {"1/000000000000000000005", "*** ERROR: Zero denominator in 1/000000000000000000 ***"},
      {"0^2", "*** ERROR: Base not positive in 0^2 ***"},
      {"x^2", "*** ERROR: Base not positive in x^2 ***"},
      {"--2^2", "*** ERROR: Base not positive in --2^2 ***"},
      {"0,0^1", "*** ERROR: Base not positive in 0,0^1 ***"},  // shown as typed
      {"1e5000", "*** ERROR: Value out of range in 1e5000 ***"},
      {"1e4000/1e-4000", "*** ERROR: Value out of range in 1e4000/1e-4000 ***"},
      {"1/1e5000", "*** ERROR: Value out of range in 1/1e5000 ***"},
      {"9^99999", "*** ERROR: Value out of range in 9^99999 ***"},
      {"2^1e5000", "*** ERROR: Value out of range in 2^1e5000 ***"},
      {"000000000000000000^2", "*** ERROR: Base not positive in 000000000000000000^2 ***"},
  };
  for (const Case& c : cases) {
    std::array<Real, kMaxCols> values{};
    std::string error;
    EXPECT_FALSE(matrix::parseRow(c.line, 3, values, error)) << c.line;
    EXPECT_EQ(error, c.error);
    EXPECT_LE(error.size(), 58u);  // fits the status line field
  }
  // A refused token beyond the columns asked for is never read.
  std::array<Real, kMaxCols> values{};
  std::string error;
  EXPECT_TRUE(matrix::parseRow("1 2 3/0", 2, values, error));
}

// Keyboard entry on the background the caller drew: SCREEN4's window is light grey on blue.
class KeyboardEntry : public ::testing::Test {
 protected:
  static Matrix shaped(int rows, int cols) {
    Matrix m;
    m.rows = static_cast<std::uint8_t>(rows);
    m.cols = static_cast<std::uint8_t>(cols);
    for (auto& row : m.cells) row.fill(99);
    return m;
  }
  // `width` columns of a screen row from `col` on, as UTF-8.
  static std::string at(HeadlessSession& s, int row, int col, int width) {
    std::string bytes;
    for (int c = col; c < col + width; ++c) bytes += static_cast<char>(s.backend().charAt(c, row));
    return platform::cp437ToUtf8(bytes);
  }
};

TEST_F(KeyboardEntry, RowsPromptsAndUntouchedCells) {
  HeadlessSession s("1 2,5 3/4<Enter>   7<Enter><Enter>");
  Matrix m = shaped(3, 3);
  matrix::enterByKeyboard(m);
  const Real expected[3][3] = {{1, 2.5L, 0.75L}, {7, 0, 0}, {0, 0, 0}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(m.cell(i, j), expected[i - 1][j - 1]) << i << "," << j;
  EXPECT_EQ(m.cell(1, 4), 99);
  EXPECT_EQ(m.cell(4, 1), 99);
  platform::present();
  EXPECT_EQ(at(s, 8, 5, 16), "[ 1] ► 1 2,5 3/4");
  EXPECT_EQ(at(s, 9, 5, 11), "[ 2] ►    7");
  EXPECT_EQ(at(s, 10, 5, 7), "[ 3] ► ");
  EXPECT_EQ(s.backend().attrAt(5, 8), 0x17);
  EXPECT_EQ(platform::whereY(), 4);
}

// A refused row is shown on the status line, then asked for again at the same place; the rows
// before it are kept and neither the refused text nor the message leaves a trace.
TEST_F(KeyboardEntry, RefusedRowIsAskedAgain) {
  HeadlessSession s("1 2<Enter>3 2/0<Enter><mark>x<mark>0^2 4<Enter>q5 6<Enter><Enter>");
  Matrix m = shaped(3, 2);
  matrix::enterByKeyboard(m);
  EXPECT_EQ(s.backend().bells(), 2);
  const Real expected[3][2] = {{1, 2}, {5, 6}, {0, 0}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 2; ++j) EXPECT_EQ(m.cell(i, j), expected[i - 1][j - 1]) << i << "," << j;
  ASSERT_EQ(s.backend().marks().size(), 2u);
  const std::string message = "*** ERROR: Zero denominator in 2/0 ***";  // 38 in 58 columns
  EXPECT_NE(s.backend().marks()[0].find(screen::blanks(10) + message + screen::blanks(10) + "  "),
            std::string::npos);
  const std::string& again = s.backend().marks()[1];
  EXPECT_EQ(again.find("2/0"), std::string::npos);
  EXPECT_EQ(again.find("ERROR"), std::string::npos);
  platform::present();
  EXPECT_EQ(at(s, 8, 5, 10), "[ 1] ► 1 2");
  EXPECT_EQ(at(s, 9, 5, 10), "[ 2] ► 5 6");
  EXPECT_EQ(at(s, 10, 5, 7), "[ 3] ► ");
  EXPECT_EQ(s.backend().screenLine(11), screen::blanks(80));
  EXPECT_EQ(s.backend().screenLine(22), screen::blanks(80));
  EXPECT_EQ(s.backend().attrAt(40, 22), 0x07);  // the status line as the caller drew it
  EXPECT_EQ(s.backend().attrAt(5, 10), 0x17);   // entry colours back after the message
}

// Past the 15 rows of the window the entry scrolls: a refused row on the status line itself
// comes back there, with the earlier rows where they stood.
TEST_F(KeyboardEntry, RefusedRowAfterTheWindowScrolled) {
  std::string keys;
  for (int i = 1; i <= 15; ++i) keys += std::to_string(i) + "<Enter>";
  keys += "1/0<Enter>x16<Enter>";
  HeadlessSession s(keys);
  Matrix m = shaped(16, 1);
  matrix::enterByKeyboard(m);
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(m.cell(i, 1), i);
  platform::present();
  EXPECT_EQ(at(s, 8, 5, 8), "[ 3] ► 3");
  EXPECT_EQ(at(s, 20, 5, 9), "[15] ► 15");
  EXPECT_EQ(at(s, 21, 5, 9), "[16] ► 16");
  EXPECT_EQ(s.backend().screenLine(22), screen::blanks(80));
  EXPECT_EQ(s.backend().screenLine(7), screen::blanks(80));  // above the window: untouched
}

TEST_F(KeyboardEntry, RowTextBeyondEightyCharactersIsDropped) {
  // 78 blanks, then "1" (character 79), "2" (80) and "3" (81).
  HeadlessSession s(std::string(78, ' ') + "123<Enter>");
  Matrix m = shaped(1, 2);
  matrix::enterByKeyboard(m);
  EXPECT_EQ(m.cell(1, 1), 12);
  EXPECT_EQ(m.cell(1, 2), 0);
}

// Random generation: 12x12 and then 7x7 use k = 3, a 4x4 sets k = 9 and a 7x7 keeps it.
TEST(Entry, RandomRangeSequence) {
  struct Step {
    int order;
    int range;
  };
  const Step steps[] = {{12, 3}, {7, 3}, {4, 9}, {7, 9}, {10, 3}, {5, 9}, {2, 9}, {20, 3}};
  HeadlessSession s;
  for (const Step& step : steps) {
    Matrix m;
    m.rows = m.cols = static_cast<std::uint8_t>(step.order);
    for (auto& row : m.cells) row.fill(99);
    matrix::fillAtRandom(m);
    EXPECT_EQ(matrix::randomRange(), step.range) << step.order;
    const int limit = step.range - 1;
    int largest = 0;
    for (int i = 1; i <= kMaxOrder; ++i) {
      for (int j = 1; j <= kMaxCols; ++j) {
        const Real v = m.cell(i, j);
        if (i > step.order || j > step.order) {
          ASSERT_EQ(v, 99) << "outside the matrix at " << i << "," << j;
          continue;
        }
        ASSERT_EQ(v, std::trunc(v));
        ASSERT_LE(std::fabs(v), limit) << step.order << " at " << i << "," << j;
        ASSERT_FALSE(std::signbit(v) && v == 0);
        largest = std::max(largest, static_cast<int>(std::fabs(v)));
      }
    }
    // The range really is k: a narrower one would fail these with odds below 1e-6.
    if (step.range == 3) {
      EXPECT_EQ(largest, 2) << step.order;
    } else if (step.order == 4) {
      EXPECT_GE(largest, 3);
    } else if (step.order >= 5) {
      EXPECT_GE(largest, 5) << step.order;
    }
  }
  EXPECT_EQ(s.backend().presents(), 0);  // no screen output
}

// Every generation is seeded afresh, also within one millisecond of the clock.
TEST(Entry, RandomGenerationsDiffer) {
  HeadlessSession s;
  Matrix a, b;
  a.rows = a.cols = b.rows = b.cols = 8;
  matrix::fillAtRandom(a);
  matrix::fillAtRandom(b);
  EXPECT_NE(a.cells, b.cells);
  s.backend().setTimeOfDayMs(1000);
  Matrix c = a;
  matrix::fillAtRandom(c);
  EXPECT_NE(c.cells, a.cells);
}

}  // namespace

// Rows given as text (the report's standard input): the keyboard's syntax, every token read
// whole and every one a number; a text the keyboard reads as 0 is refused here.
TEST(Entry, ParseTextRowTakesNumbersOnly) {
  struct Case {
    const char* line;
    int count;  // -1: refused with `error`
    Real first;
    const char* error;
  };
  const Case cases[] = {
      {"1 -2.5 3/4", 3, 1, ""},
      {"  2,5   2^-1 ", 2, 2.5L, ""},
      {"0.333333333333333333333333", 1, 0.333333333333333333333333L, ""},  // not cut at 20
      {"", 0, 0, ""},
      {"-0 .0 0.", 3, 0, ""},
      {"1 x", -1, 0, "*** ERROR: Not a number: x ***"},
      {"1,2,3", -1, 0, "*** ERROR: Not a number: 1,2,3 ***"},
      {"1 . 2", -1, 0, "*** ERROR: Not a number: . ***"},
      {"1/x", -1, 0, "*** ERROR: Not a number: 1/x ***"},
      {"2/0", -1, 0, "*** ERROR: Zero denominator in 2/0 ***"},
      {"0^2", -1, 0, "*** ERROR: Base not positive in 0^2 ***"},
      {"1e5000", -1, 0, "*** ERROR: Value out of range in 1e5000 ***"},
      {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21", -1, 0,
       "*** ERROR: More than 20 numbers in the row ***"},
  };
  for (const Case& c : cases) {
    std::array<Real, kMaxCols> values{};
    int count = 0;
    std::string error;
    const bool ok = matrix::parseTextRow(c.line, values, count, error);
    EXPECT_EQ(ok, c.count >= 0) << c.line;
    if (!ok) {
      EXPECT_EQ(error, c.error) << c.line;
      continue;
    }
    EXPECT_EQ(count, c.count) << c.line;
    EXPECT_EQ(values[0], c.first) << c.line;
    EXPECT_FALSE(std::signbit(values[0])) << c.line;
  }
}
