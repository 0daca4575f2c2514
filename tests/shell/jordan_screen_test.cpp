// The result screen of operation 9 in both layouts, with its basis view behind F10, run from
// the main menu through the headless backend.
#include <sstream>
#include <string>
#include <vector>

#include "shell_support.h"

namespace {

using shell_test::Outcome;
using shell_test::rotations;
using shell_test::Session;
using shell_test::ShellTest;

// Eigenvalue 2 with blocks of 2 and 1; its basis rows are (-4, 0, -8), (1, 0, 0), (-3/4, 1, 0).
Matrix defective3() {
  return shell_test::square(3, {-2, -3, 2, 0, 2, 0, -8, -6, 6});
}

// Eigenvalue 2 with blocks 3 and 1, eigenvalue -1 with blocks 2 and 1.
Matrix chains7() {
  return shell_test::square(
      7, {2,  1, 0, 0, 0,  0, 0, 1, 2, 1,  0,  1, 0, 0, -2, 0,  1, 0,  1, -1, 1, -1, 0, -1, 2,
          -1, 0, 0, 2, -1, 1, 0, 1, 1, -1, -1, 3, 3, 0, 2,  -2, 1, -3, 0, -3, 0, -3, 0, -1});
}

std::string row(const std::string& screen, int r) {
  std::istringstream lines(screen);
  std::string line;
  for (int i = 1; i <= r; ++i) std::getline(lines, line);
  return line;
}

// The screen column (1-based) where text starts on a line of UTF-8 text; 0 when absent.
int columnOf(const std::string& line, const std::string& text) {
  const auto at = line.find(text);
  if (at == std::string::npos) return 0;
  int column = 1;
  for (std::size_t i = 0; i < at; ++i)
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
  return column;
}

bool holds(const std::string& screen, const std::string& text) {
  return screen.find(text) != std::string::npos;
}

const char* const kJordanStatus = " Calculating the Jordan form...";
const char* const kMinimalStatus = " Calculating the minimal polynomial...";
const char* const kFormRefused = "*** ERROR: I can't calculate Jordan form in this case ***";
const char* const kBasisRefused = "*** ERROR: I can't calculate the basis in this case ***";

// The form and its basis are computed once each, with their status texts; a second visit and
// a second F10 show the same pictures without any.
TEST_F(ShellTest, JordanScreenComputesThroughTheCache) {
  struct Case {
    Matrix m;
    const char* form;   // a text of the screen
    const char* basis;  // a text of the basis view
    const char* basisStatus;
    const char* pages;  // keys for the basis view's page pauses
  };
  const Case cases[] = {
      {defective3(), "│    2    1    0  │", "(  -4.0000,   0.0000,  -8.0000)",
       " Calculating Jordan form's basis...", ""},
      {chains7(), "PRESS [F9] TO SEE THE JORDAN FORM OF M", "Basis related to Jordan form of M",
       " Calculating the basis related to Jordan form...", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m.rows);
    Matrix m = c.m;
    const std::string pages = c.pages;
    Session s("9<mark><F10><mark>" + pages + "x<mark><F7>9<mark><F10><mark>" + pages + "x<F7><F3>");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    EXPECT_TRUE(holds(s.mark(0), c.form)) << s.mark(0);
    EXPECT_TRUE(holds(s.mark(1), c.basis)) << s.mark(1);
    EXPECT_EQ(s.mark(2), s.mark(0)) << "the form returns after the basis view's key";
    EXPECT_EQ(s.mark(3), s.mark(0)) << "the second visit";
    EXPECT_EQ(s.mark(4), s.mark(1)) << "the second F10";
    for (const char* status : {kMinimalStatus, kJordanStatus, c.basisStatus})
      EXPECT_EQ(s.backend().statusCount(status), 1) << status;
  }
}

// Message 8 closes the screen with slot 9 empty, so the next visit tries again; message 9
// closes it after F10. An incomplete eigenvalue list gets message 8: the blocks of the
// eigenvalues found are not the Jordan form of M. Complex pairs are refused only beyond the
// exact analysis (a cell of 1e-300 beside cells of 1): a pair of multiplicity 3 in blocks of 1,
// and F10 with any complex pair.
TEST_F(ShellTest, JordanRefusalsAreMessages8And9) {
  Matrix unsolvable = shell_test::unsolvable();
  Matrix partly = unsolvable;
  partly.rows = partly.cols = 18;
  partly.cell(17, 17) = 1;
  partly.cell(18, 18) = 2;
  const auto beyondExact = [](Matrix m) {  // in the first cell that is 0
    for (int k = 0; k < m.rows * m.rows; ++k)
      if (m.cell(1 + k / m.rows, 1 + k % m.rows) == 0) {
        m.cell(1 + k / m.rows, 1 + k % m.rows) = 1e-300L;
        break;
      }
    return m;
  };
  const Matrix complexPair4 =
      beyondExact(shell_test::square(4, {5, 0, -4, 6, -1, 1, 0, -1, -1, -2, 3, -3, 0, 4, 4, -1}));
  struct Case {
    const char* what;
    Matrix m;
    const char* keys;
    const char* message;
    int jordanStatuses;  // the form is tried on each visit, once the exponents are known
  };
  const Case cases[] = {
      {"no eigenvalue found", unsolvable, "9<mark>x9<mark>x", kFormRefused, 0},
      {"some eigenvalues found", partly, "9<mark>x9<mark>x", kFormRefused, 0},
      {"+-i three times in blocks of 1", beyondExact(rotations(6)), "9<mark>x9<mark>x",
       kFormRefused, 2},
      {"+-i, 2x2", beyondExact(rotations(2)), "9<F10><mark>x9<F10><mark>x", kBasisRefused, 1},
      {"1 +- 2i and 3, 4x4", complexPair4, "9<F10><mark>x9<F10><mark>x", kBasisRefused, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Matrix m = c.m;
    Session s(std::string(c.keys) + "<mark><F3>");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    ASSERT_EQ(s.backend().marks().size(), 3u);
    // Centred on the layout's status line: columns 11-69 (large) or 10-71 (small).
    const int length = static_cast<int>(std::string(c.message).size());
    const int column = c.m.rows > 5 ? 11 + (58 - length) / 2 : 10 + (61 - length) / 2;
    for (std::size_t k = 0; k < 2; ++k)
      EXPECT_EQ(columnOf(row(s.mark(k), 22), c.message), column) << s.mark(k);
    EXPECT_TRUE(holds(s.mark(2), "Main menu")) << "the screen closed";
    EXPECT_EQ(s.backend().statusCount(kJordanStatus), c.jordanStatuses);
    EXPECT_EQ(s.backend().statusCount("Jordan form's basis"), 0) << "no basis computed";
    EXPECT_EQ(s.backend().statusCount("Calculating the basis"), 0) << "no basis computed";
  }
}

// The basis view takes one key: only F2, F3, F4, F5, F7, F8, Alt+I, Alt+P and Alt+L do
// anything; then the screen's saved picture returns and its own keys go on.
TEST_F(ShellTest, TheBasisViewTakesExactlyItsKeys) {
  for (const Matrix& start : {defective3(), chains7()}) {
    const bool large = start.rows > 5;
    SCOPED_TRACE(large ? "large" : "small");
    const std::string basis = large ? "<F10>x" : "<F10>";  // the large one pauses once
    const std::string open = "9" + basis;
    {
      SCOPED_TRACE("keys that do nothing");
      Matrix m = start;
      Session s("9<mark>" + basis + "<F6><mark>" + basis + "<F9><mark>" + basis + "<F1><mark>" +
                basis + "<F10><mark>" + basis + "z<mark><F7><F3>");
      ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
      for (std::size_t k = 1; k <= 5; ++k) EXPECT_EQ(s.mark(k), s.mark(0)) << k;
      EXPECT_EQ(s.backend().printerText(), "");
    }
    {
      SCOPED_TRACE("F5 at column 27, row 16, answered no");
      Matrix m = start;
      Session s("9<mark>" + basis + "<F5><mark>n<mark><F7><F3>");
      ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
      EXPECT_EQ(columnOf(row(s.mark(1), 17), "Are you sure? (y/n)"), 30) << s.mark(1);
      EXPECT_EQ(s.mark(2), s.mark(0));
    }
    {
      SCOPED_TRACE("F2 asks for a name");
      Matrix m = start;
      Session s(open + "<F2><mark><Esc><F7><F3>");
      ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
      EXPECT_TRUE(holds(s.mark(0), " Matrix  name? ")) << s.mark(0);
    }
    {
      SCOPED_TRACE("F3 and F7 leave the screen");
      Matrix m = start;
      Session s(open + "<F7><mark>" + open + "<F3>");
      ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
      EXPECT_TRUE(holds(s.mark(0), "Main menu")) << s.mark(0);
    }
    {
      SCOPED_TRACE("F8 makes the basis M");
      Matrix m = start;
      Session s(open + "<F8><F3>");
      ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
      if (large) {
        EXPECT_EQ(m.cell(1, 3), -1);
        EXPECT_EQ(m.cell(1, 6), -1);
      } else {
        EXPECT_EQ(m.cell(1, 1), -4);
        EXPECT_EQ(m.cell(3, 1), -0.75L);
      }
    }
    {
      SCOPED_TRACE("Alt+P prints M and the basis, each once; Alt+L feeds a line");
      Matrix m = start;
      Session s(open + "<Alt-L>" + basis + "<Alt-P>" + basis + "<Alt-I><F7><F3>");
      ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
      const std::string& printed = s.backend().printerText();
      EXPECT_EQ(printed.rfind("\n", 0), 0u) << "the line feed comes first";
      EXPECT_EQ(printed.find(" MATRIX M "), printed.rfind(" MATRIX M ")) << printed;
      const auto basis = printed.find(" BASIS RELATED TO JORDAN FORM ");
      ASSERT_NE(basis, std::string::npos) << printed;
      EXPECT_EQ(basis, printed.rfind(" BASIS RELATED TO JORDAN FORM "));
      EXPECT_EQ(printed.find(" JORDAN FORM OF M "), std::string::npos) << "not the form";
      EXPECT_TRUE(holds(printed.substr(basis), large ? "(    0,    0,   -1,    0,    1,   -1,    0)"
                                                     : "(  -4.0000,   0.0000,  -8.0000)"))
          << printed;
    }
    {
      SCOPED_TRACE("F4: the basis in rational text becomes the saved picture");
      Matrix m = start;
      const std::string pages = large ? "x" : "";
      Session s(open + "<F4>" + pages + "<mark>z<mark><Alt-P><F7><F3>");
      ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
      EXPECT_EQ(s.mark(1), s.mark(0)) << "the rational basis stays";
      EXPECT_TRUE(holds(s.mark(0), large ? "(   0,   0,   0,   1,   0,   0,   0)" : "-3/4"))
          << s.mark(0);
      const std::string& printed = s.backend().printerText();
      EXPECT_TRUE(holds(printed, " JORDAN FORM OF M ")) << printed;
      EXPECT_FALSE(holds(printed, "BASIS")) << "the saved picture's keys are the form's";
    }
  }
}

// Where the written choice of chain tops finds no basis the screen still shows one: two
// blocks of 2 for 0, whose second chain the choice makes dependent.
TEST_F(ShellTest, TheBasisOfTwoEqualBlocksIsShown) {
  Matrix m = shell_test::square(4, {4, 2, -5, 1, -6, -3, 6, -1, 2, 1, -4, 1, 6, 3, -12, 3});
  Session s("9<mark><F10><mark><F7><F3>");
  ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
  EXPECT_TRUE(holds(s.mark(0), "│    0    1    0    0  │")) << s.mark(0);
  EXPECT_FALSE(holds(s.mark(1), kBasisRefused)) << s.mark(1);
  EXPECT_TRUE(holds(s.mark(1), "BASIS RELATED TO JORDAN FORM OF M")) << s.mark(1);
}

}  // namespace

namespace {

// A characteristic polynomial beyond the range of numbers: the out-of-range notice, nothing
// computed from it.
TEST_F(ShellTest, JordanOfAPolynomialOutOfRangeIsANotice) {
  for (int n : {2, 6}) {
    SCOPED_TRACE(n);
    Matrix m = shell_test::lowerBidiagonal(n, 1e4900L, 1);
    Session s("9<mark>x<mark><F3>");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    EXPECT_TRUE(holds(s.mark(0), "RESULT OUT OF RANGE")) << s.mark(0);
    EXPECT_TRUE(holds(s.mark(1), "Main menu")) << s.mark(1);
    EXPECT_EQ(s.backend().statusCount(kJordanStatus), 0);
  }
}

// One chain of 20: the basis view pages through 20 vectors of 20 components, in decimal and in
// rational text; F4 leaves the last rational page as the saved picture, and F8 makes the
// basis M.
TEST_F(ShellTest, TheLongestBasisPagesThrough) {
  Matrix m = shell_test::lowerBidiagonal(20, 1, 1);
  std::string keys = "9<F10>";
  for (int k = 0; k < 40; ++k) keys += "<mark>x";
  Session probe(keys);
  ASSERT_EQ(shell_test::runMenu(m), Outcome::KeysRanOut);
  std::size_t pauses = 0;
  while (pauses < probe.backend().marks().size() &&
         holds(probe.mark(pauses), "Press any key to continue"))
    ++pauses;
  EXPECT_GE(pauses, 6u) << "20 vectors over 6-line pages";
  EXPECT_TRUE(holds(probe.mark(0), "Basis related to Jordan form of M")) << probe.mark(0);
  EXPECT_TRUE(holds(probe.mark(pauses - 1), " Basis related to Jordan form ")) << probe.mark(1);
  EXPECT_FALSE(holds(probe.mark(pauses), "Press any key"))
      << "the last page waits for the view's key";

  const std::string decimalPages(pauses, 'x');
  Session s("9<F10>" + decimalPages + "<F4><mark>" + std::string(40, 'x') + "<mark><F10>" +
            decimalPages + "<F8><F3>");
  ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
  EXPECT_TRUE(holds(s.mark(0), "Press any key to continue")) << "rational pages too";
  EXPECT_TRUE(holds(s.mark(1), " Basis related to Jordan form ")) << s.mark(1);
  EXPECT_TRUE(holds(s.mark(1), "1,")) << s.mark(1);
  EXPECT_FALSE(holds(s.mark(1), ".0000")) << "rational text";
  EXPECT_EQ(m.rows, 20);
  EXPECT_EQ(m.cell(1, 1), 0) << "M is the basis: first the eigenvector e20";
  EXPECT_EQ(m.cell(1, 20), 1);
}

}  // namespace
