#include <gtest/gtest.h>

#include <string>

#include "jordan/jordan.h"
#include "jordan_support.h"
#include "matrix/matrix_support.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

using matrix_test::mat;
using platform::HeadlessSession;

class JordanBasisViewTest : public jordan_test::DefaultTolerances {};

DisplaySettings printer(bool rational, int width = 56) {
  DisplaySettings s;
  s.toScreen = false;
  s.rational = rational;
  s.lineWidth = static_cast<std::uint8_t>(width);
  return s;
}

Matrix unitRows(int n) {
  Matrix p = base::identity(n);
  return p;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(JordanBasisViewTest, PrintedLines) {
  struct Case {
    const char* what;
    Matrix p;
    bool rational;
    int width;
    std::string text;
  };
  const std::string pad22(22, ' ');
  const Case cases[] = {
      // Integers: w = 1 + 4, the two fields take 12 columns, centred in 56.
      {"integers", mat({{1, 0}, {-2, 3}}), false, 56,
       pad22 + "(    1,    0)\n" + pad22 + "(   -2,    3)\n"},
      // Decimals: w = 1 + 4 + 4 = 9, 20 columns, indent 18.
      {"decimals", mat({{0.5, -0.75}}), false, 56,
       std::string(18, ' ') + "(   0.5000,  -0.7500)\n"},
      // Rational: trimmed to 2 leading blanks on the widest text (-3/4), w = 6, indent 21.
      {"rational", mat({{0.5, -0.75}}), true, 56, std::string(21, ' ') + "(   1/2,  -3/4)\n"},
      // Beyond the size limit: scientific text, 10 columns a field.
      {"scientific", mat({{3e9L, 1}}), false, 56,
       std::string(17, ' ') + "( 3.0E+0009, 1.0E+0000)\n"},
  };
  for (const Case& c : cases) {
    HeadlessSession session;
    jordan::showJordanBasis(c.p, printer(c.rational, c.width));
    EXPECT_EQ(session.backend().printerText(), c.text) << c.what;
  }
}

TEST_F(JordanBasisViewTest, LongVectorsContinueUnderTheirFirstComponent) {
  // 20 fields of 6 columns do not fit in 56: indent 1, nine fields a line, continuation lines
  // start under the first field.
  HeadlessSession session;
  Matrix p = unitRows(20);
  p.rows = 1;
  jordan::showJordanBasis(p, printer(false));
  const std::string field0 = "    0,", field1 = "    1,";
  std::string first = " (" + field1;
  for (int k = 0; k < 8; ++k) first += field0;
  std::string second = "  ";
  for (int k = 0; k < 9; ++k) second += field0;
  const std::string third = "  " + field0 + "    0)";
  EXPECT_EQ(session.backend().printerText(), first + "\n" + second + "\n" + third + "\n");
}

TEST_F(JordanBasisViewTest, ScreenPausesEverySixLines) {
  struct Case {
    const char* what;
    int order;
    int mode;
    bool toScreen;
    int pauses;
  };
  const Case cases[] = {
      {"7 rows of one line: after the 6th", 7, 1, true, 1},
      {"6 rows: after the 6th line only if a 7th follows", 6, 1, true, 0},
      {"5 rows: never", 5, 1, true, 0},
      {"mode 2: never", 7, 2, true, 0},
      {"printer: never", 7, 1, false, 0},
      // 20 rows of 3 lines each, the last line uncounted: 59 lines, a pause every 6.
      {"20 rows of three lines", 20, 1, true, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessSession session("xxxxxxxxxxxxxxxxxxxx");
    const std::size_t keys = session.backend().keysLeft();
    platform::setWindow(12, 13, 68, 19);
    DisplaySettings s;
    s.mode = static_cast<std::uint8_t>(c.mode);
    s.toScreen = c.toScreen;
    jordan::showJordanBasis(unitRows(c.order), s);
    EXPECT_EQ(keys - session.backend().keysLeft(), static_cast<std::size_t>(c.pauses));
    if (c.pauses > 0) {
      // The frame is drawn again after the key, titled.
      platform::present();
      EXPECT_EQ(count(session.backend().screenText(), " Basis related to Jordan form "), 1);
    }
  }
}

}  // namespace
