// The result screens of operations 0, 1, 2, 5 and 6 in both layouts, run from the main menu
// through the headless backend.
#include "shell/result_screens.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell_support.h"

namespace {

using shell_test::Outcome;
using shell_test::Session;
using shell_test::ShellTest;

// M for the small layout: det 21/2, an inverse in 21sts, a triangular form with 5/2 and 21/10.
Matrix small3() {
  return shell_test::square(3, {2, 1, 0, 1, 3, 1, 0, 1, 2.5});
}
// M for the large layout: det 1/128; the inverse, the triangular form and the powers hold small
// fractions in their first column.
Matrix large7() {
  return shell_test::lowerBidiagonal(7, 0.5L, 0.25L);
}

// P = diag(1, 2, 1, ...): P^-1 M P scales row 2 by 1/2 and column 2 by 2.
std::string typedP(int n) {
  Matrix p = shell_test::lowerBidiagonal(n, 1, 0);
  p.cell(2, 2) = 2;
  return "61" + shell_test::typedRows(p);
}

struct OpCase {
  const char* name;  // also the printer golden file
  bool large;
  std::string open;      // keys that open the screen from the menu
  const char* shown;     // a text of the first screen
  const char* view;      // keys after F4 that show the result again (large: in the column view)
  const char* rational;  // a text of that view
  const char* status;    // status text while computing; "" for none
  int statusTimes;       // how often it is presented over both visits
  int i, j;              // after F8, M(i, j) = value; i = 0: F7 instead, M unchanged
  Real value;
};

// Every screen: first visit, F5 answered no, F4, printing twice, F7; a second visit that shows
// the same screen without a status text and prints nothing more; then F8 (or F7) to the menu.
TEST_F(ShellTest, EachOperationInBothLayouts) {
  const OpCase cases[] = {
      {"det_3x3", false, "0", "Determinant of M = 10.5000", "", "Determinant of M =   21/2",
       " Calculating the determinant...", 1, 0, 0, 0},
      {"inverse_3x3", false, "1", "0.6190  -0.2381   0.0952", "", "13/21  -5/21   2/21",
       " Calculating the inverse matrix...", 1, 1, 1, 13.0L / 21},
      {"triangular_3x3", false, "2", "0.0000   2.5000   1.0000", "", "5/2",
       " Calculating a triangular form...", 1, 3, 3, 2.1L},
      {"power_3x3", false, "52<Enter>", "7.2500", "", "29/4", "", 0, 3, 3, 7.25L},
      {"similar_3x3", false, typedP(3), "0.5000   3.0000   0.5000", "", "1/2", "", 0, 2, 1, 0.5L},
      {"det_7x7", true, "0", "Determinant of M =  0.0078", "", "Determinant of M =   1/128",
       " Calculating the determinant...", 1, 0, 0, 0},
      {"inverse_7x7", true, "1", "PRESS [F9] TO SEE THE INVERSE MATRIX OF M", "<F9>", "-1/4",
       " Calculating the inverse matrix...", 1, 2, 1, -1},
      {"triangular_7x7", true, "2", "PRESS [F9] TO SEE THE TRIANGULAR FORM OF M", "<F9>", "1/2",
       " Calculating a triangular form...", 1, 2, 2, 0.5L},
      {"power_7x7", true, "5-2<Enter>", "PRESS [F9] TO SEE THE MATRIX M ^ -2", "<F9>", "5/4", "", 0,
       1, 1, 4},
      {"similar_7x7", true, typedP(7), "PRESS [F9] TO SEE THE MATRIX P  MP", "<F9>", "1/8",
       " Calculating a similar matrix to M...", 2, 2, 1, 0.125L},
  };
  for (const OpCase& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix m = c.large ? large7() : small3();
    const Matrix original = m;
    const std::string view = std::string(c.view) + "<mark>" + (c.view[0] != '\0' ? "<Esc>" : "");
    Session s(c.open + "<mark><F5>n<mark><F4>" + view + "<Alt-P><Alt-P><F7>" + c.open +
              "<mark><Alt-P>" + (c.i != 0 ? "<F8>" : "<F7>") + "<mark><F3>");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    ASSERT_EQ(s.backend().marks().size(), 5u);
    EXPECT_NE(s.mark(0).find(c.shown), std::string::npos) << s.mark(0);
    EXPECT_EQ(s.mark(1), s.mark(0)) << "F5 answered no restores the screen";
    EXPECT_NE(s.mark(2).find(c.rational), std::string::npos) << s.mark(2);
    EXPECT_EQ(s.mark(3), s.mark(0)) << "the second visit shows the same screen";
    if (c.status[0] != '\0') {
      EXPECT_EQ(s.backend().statusCount(c.status), c.statusTimes);
    }
    shell_test::expectGolden(std::string(c.name) + ".txt", s.backend().printerText());
    if (c.i == 0) {
      EXPECT_EQ(m.cell(1, 1), original.cell(1, 1));
      continue;
    }
    EXPECT_NEAR(static_cast<double>(m.cell(c.i, c.j)), static_cast<double>(c.value), 1e-15);
    if (c.large)
      EXPECT_NE(s.mark(4).find("PRESS [F6] TO SEE THE MATRIX"), std::string::npos);
    else
      EXPECT_NE(s.mark(4).find(c.shown), std::string::npos) << "the menu shows the new M";
  }
}

TEST_F(ShellTest, SmallInverseScreenGolden) {
  Matrix m = small3();
  Session s("1<mark><F7><F3>");
  ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
  shell_test::expectGolden("screen_inverse_3x3.txt", s.mark(0));
}

TEST_F(ShellTest, LargeDeterminantScreenGolden) {
  Matrix m = large7();
  Session s("0<mark><F7><F3>");
  ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
  shell_test::expectGolden("screen_det_7x7.txt", s.mark(0));
}

// A singular M: the rank falls below the order and the determinant is a plain zero, also when
// the elimination exchanged rows (an odd exchange count must not turn it into "-0").
TEST_F(ShellTest, SingularMatrixGivesZeroDeterminantAndLowerRank) {
  struct Case {
    Matrix m;
    const char* rank;
  };
  const Case cases[] = {
      {shell_test::square(3, {0, 1, 0, 1, 0, 0, 0, 0, 0}), "Rank of M =   2"},
      {shell_test::square(3, {1, 2, 3, 2, 4, 6, 1, 1, 1}), "Rank of M =   2"},
      {shell_test::square(2, {0, 0, 0, 0}), "Rank of M =   0"},
  };
  for (const Case& c : cases) {
    Matrix m = c.m;
    Session s("0<mark><F4><mark><F7><F3>");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_NE(s.mark(k).find(c.rank), std::string::npos) << s.mark(k);
      EXPECT_NE(s.mark(k).find("Determinant of M =   0 "), std::string::npos) << s.mark(k);
    }
  }
}

// After F8 M is another matrix: every result, the determinant included, is computed anew.
TEST_F(ShellTest, SwitchEmptiesTheCache) {
  Matrix m = small3();
  Session s("0<F7>1<F8>0<mark><F7>0<F7><F3>");
  ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
  EXPECT_EQ(s.backend().statusCount(" Calculating the determinant..."), 2);
  EXPECT_NE(s.mark(0).find("Determinant of M = "), std::string::npos);
  EXPECT_NE(s.mark(0).find("0.0952"), std::string::npos) << "the result frame shows the new M";
}

// The numbers of the column view (the text between the frame's sides).
std::string columnViewText(const std::string& screen) {
  const std::string side = "\u2502";  // the frame's vertical line
  std::string text;
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(side, 0) != 0) continue;
    const std::size_t end = line.find(side, side.size());
    if (end != std::string::npos) text += line.substr(side.size(), end - side.size()) + "|";
  }
  return text;
}

// In the large layout F4 arms the rational format for the next column views; which of F6 (M)
// and F9 (the result) clear it again depends on the operation.
TEST_F(ShellTest, LargeScreensArmTheRationalFormat) {
  struct Case {
    const char* open;
    const char* first;   // F4 then this column view
    const char* second;  // then this one
    bool firstRational, secondRational;
  };
  const Case cases[] = {
      {"1", "<F6>", "<F6>", true, false},         // inverse: F6 clears
      {"1", "<F9>", "<F6>", true, false},         // inverse: F9 clears
      {"2", "<F9>", "<F6>", true, true},          // triangular: F9 keeps
      {"2", "<F6>", "<F9>", true, false},         // triangular: F6 clears
      {"51<Enter>", "<F6>", "<F9>", true, true},  // power: kept
      {"0", "<F6>", "<F6>", true, false},         // determinant: F6 clears
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.open) + c.first + c.second);
    // M, its inverse and its triangular form all hold small fractions in their first column.
    Matrix m = shell_test::lowerBidiagonal(7, 0.5L, 0.25L);
    Session s(std::string(c.open) + "<F4>" + c.first + "<mark><Esc>" + c.second +
              "<mark><Esc><F7><F3>");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    ASSERT_EQ(s.backend().marks().size(), 2u);
    const bool rational[] = {c.firstRational, c.secondRational};
    for (std::size_t k = 0; k < 2; ++k) {
      const std::string numbers = columnViewText(s.mark(k));
      ASSERT_NE(s.mark(k).find("Column  1"), std::string::npos) << s.mark(k);
      EXPECT_EQ(numbers.find('/') != std::string::npos, rational[k]) << k << ": " << numbers;
      EXPECT_EQ(numbers.find('.') != std::string::npos, !rational[k]) << k << ": " << numbers;
    }
  }
}

// The no-inverse notices: one key and the screen closes.
TEST_F(ShellTest, NoInverseNoticesCloseAfterOneKey) {
  struct Case {
    bool large;
    const char* open;
    const char* notice;
  };
  const Case cases[] = {
      {false, "1", "                  MATRIX WITHOUT INVERSE"},
      {true, "1", "                   MATRIX WITHOUT INVERSE "},
      {false, "5-1<Enter>", "                  MATRIX WITHOUT INVERSE"},
      {true, "5-3<Enter>", "                   MATRIX WITHOUT INVERSE "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.large ? "large " : "small ") + c.open);
    Matrix m = shell_test::lowerBidiagonal(c.large ? 7 : 3, 1, 2);
    m.cell(2, 2) = 0;  // a zero column below row 1 makes M singular
    m.cell(3, 2) = 0;
    Session s(std::string("<mark>") + c.open + "<mark>x<mark><F3>");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    EXPECT_NE(s.mark(1).find(c.notice), std::string::npos) << s.mark(1);
    EXPECT_EQ(s.mark(2), s.mark(0)) << "back on the menu";
  }
}

// P^-1 M P with a singular P, a P generated at random, and a P from a file that does not
// exist: error 2 in the layout's status line, and one key later the menu as it was.
TEST_F(ShellTest, SimilarMatrixFlows) {
  const std::string singular3 =
      "61" + shell_test::typedRows(shell_test::square(3, {1, 2, 3, 2, 4, 6, 0, 0, 1}));
  Matrix sing7 = shell_test::lowerBidiagonal(7, 1, 0);
  sing7.cell(7, 7) = 0;
  const std::string singular7 = "61" + shell_test::typedRows(sing7);
  struct Case {
    bool large;
    std::string open;
    const char* text;  // shown at the mark after opening
  };
  const Case cases[] = {
      {false, singular3, "*** ERROR: The P matrix has no inverse ***"},
      {true, singular7, "                  THE MATRIX P HAS NO INVERSE "},
      {false, "63", " SIMILAR MATRIX TO M "},
      {true, "63", "PRESS [F9] TO SEE THE MATRIX P  MP"},
      {false, "62<Esc>2<Esc>2name<Enter>", "*** READING ERROR ***"},
      {true, "62name<Enter>", "*** READING ERROR ***"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open);
    Matrix m = c.large ? large7() : small3();
    Session s("<mark>" + c.open + "<mark>x<mark><F3>");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    EXPECT_NE(s.mark(1).find(c.text), std::string::npos) << s.mark(1);
    if (c.open.find("62") == 0) {
      EXPECT_EQ(s.mark(2), s.mark(0)) << "back on the menu";
    }
  }
}

// From order 18 the column view's frame reaches the status line and its key help moves to
// column 28: the formatting text written before it is indented so that no stray letters stay
// in columns 26 and 27 (the menu's F6 and a large screen's F6 alike).
TEST_F(ShellTest, OrdersAbove17UseTheIndentedFormattingText) {
  const std::string indented = "   \u2192 Next col.";
  for (int n : {17, 18, 20}) {
    SCOPED_TRACE(n);
    Matrix m = shell_test::lowerBidiagonal(n, 2, 1);
    Session s("<F6><mark><Esc>1<F6><mark><Esc><F7><F3>");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    for (std::size_t k = 0; k < 2; ++k) {
      std::istringstream lines(s.mark(k));
      std::string row;
      for (int r = 1; r <= 22; ++r) std::getline(lines, row);
      if (n <= 17)
        EXPECT_NE(row.find("\u2192 Next column"), std::string::npos) << row;
      else
        EXPECT_NE(row.find(indented), std::string::npos) << row;
    }
  }
}

// Matrices that only a damaged or foreign file could hold: not square, not numbers. The screens
// have to come back to the menu, whatever they show.
TEST_F(ShellTest, OddMatricesDoNotBreakTheScreens) {
  Matrix wide;
  wide.rows = 3;
  wide.cols = 4;
  Matrix tall;
  tall.rows = 8;
  tall.cols = 5;
  Matrix odd = small3();
  odd.cell(1, 1) = std::nanl("");
  odd.cell(2, 2) = HUGE_VALL;
  odd.cell(3, 3) = -HUGE_VALL;
  for (int i = 1; i <= 8; ++i)
    for (int j = 1; j <= 5; ++j) {
      if (i <= 3) wide.cell(i, j) = i + j;
      tall.cell(i, j) = i * j - 3;
    }
  const std::string each = "<Esc><F4><Esc><F6><Esc><F9><Esc><Alt-P><Esc><F7><Esc><Esc>";
  std::string spectral;  // with the report files (F2) and the factored form (F10)
  for (const char* op : {"3", "4", "7", "8"}) spectral += op + ("<Esc><F10><Esc><Esc><F2>" + each);
  const std::string keys = "<Esc>0" + each + "1" + each + "2" + each + "52<Enter>" + each +
                           "5-1<Enter>" + each + "63" + each + spectral +
                           "<Alt-T><Esc><F4><Esc><F6>" + "<Esc><Alt-P><Esc>0" + each + "1" + each +
                           spectral + "<F3>";
  for (Matrix* m : {&wide, &tall, &odd}) {
    SCOPED_TRACE(std::to_string(m->rows) + "x" + std::to_string(m->cols));
    const testing_support::ScratchDir dir;
    Session s(keys + "<Esc><F3><Esc><F3><Esc><F3><Esc><F3>");
    EXPECT_EQ(shell_test::runMenu(*m), Outcome::Returned);
  }
}

}  // namespace

namespace {

// ZOR.DTA byte 3 is the printer width; a missing file keeps 80 and a short one stops start-up.
TEST_F(ShellTest, StartupReadsThePrinterWidth) {
  struct Case {
    std::vector<unsigned char> bytes;  // empty: no file
    int width;                         // -1: start-up stops
    const char* indent;                // before "Rank of M = " in a print
  };
  const Case cases[] = {
      {{}, 80, "                         Rank"},
      {{4, 1, 40, 200}, 40, "     Rank"},
      {{4, 1, 20}, 20, " Rank"},  // (20 - 30) div 2 is negative: one blank
      {{4, 1}, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const testing_support::ScratchDir dir;
    if (!c.bytes.empty())
      std::ofstream("ZOR.DTA", std::ios::binary)
          .write(reinterpret_cast<const char*>(c.bytes.data()),
                 static_cast<std::streamsize>(c.bytes.size()));
    Session s("0<Alt-P><F7><F3>");
    bool stopped = false;
    try {
      shell::resultScreensStartup();
    } catch (const platform::ProgramEnded& e) {
      stopped = e.code != 0;
    }
    if (c.width < 0) {
      EXPECT_TRUE(stopped);
      continue;
    }
    ASSERT_FALSE(stopped);
    EXPECT_EQ(shell::printerWidth(), c.width);
    Matrix m = small3();
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    const std::string& printed = s.backend().printerText();
    EXPECT_EQ(printed.find('\n'), static_cast<std::size_t>(c.width)) << "the title rule";
    EXPECT_NE(printed.find(std::string("\n") + c.indent + " of M = "), std::string::npos)
        << printed;
  }
}

TEST_F(ShellTest, EndConfirmedInAResultScreenEndsTheProgram) {
  for (Matrix m : {small3(), large7()}) {
    Session s("1<F5>y");
    int code = -1;
    EXPECT_EQ(shell_test::runMenu(m, &code), Outcome::Ended);
    EXPECT_EQ(code, 0);
  }
}

}  // namespace
