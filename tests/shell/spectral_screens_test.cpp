// The result screens of operations 3, 4, 7 and 8 (eigenvalues, characteristic polynomial,
// minimal polynomial, eigenvectors) in both layouts, run from the main menu through the
// headless backend.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "shell_support.h"
#include "spectral/internal.h"
#include "spectral/spectral.h"

namespace {

using shell_test::Outcome;
using shell_test::rotations;
using shell_test::Session;
using shell_test::ShellTest;

// One eigenvalue 1/2 of multiplicity n in a single Jordan block: the coefficients of
// (x - 1/2)^n are fractions, the listing has n lines, and one eigenvector.
Matrix jordanHalf(int n) {
  return shell_test::lowerBidiagonal(n, 0.5L, 0.25L);
}

Matrix diagonal(std::initializer_list<Real> values) {
  Matrix m;
  m.rows = m.cols = static_cast<std::uint8_t>(values.size());
  int i = 1;
  for (Real v : values) {
    m.cell(i, i) = v;
    ++i;
  }
  return m;
}

// Rows of the presented screen from column col on, as code page 437 bytes.
std::string textAt(const platform::HeadlessBackend& b, int col, int row, int length) {
  std::string text;
  for (int c = col; c < col + length && c <= platform::kScreenCols; ++c)
    text += static_cast<char>(b.charAt(c, row));
  return text;
}

std::string fileText(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string row(const std::string& screen, int r) {
  std::istringstream lines(screen);
  std::string line;
  for (int i = 1; i <= r; ++i) std::getline(lines, line);
  return line;
}

const char* const kPolynomialStatus = " Calculating the characteristic polynomial...";
const char* const kEigenvalueStatus = " Calculating the eigenvalues...";
const char* const kMinimalStatus = " Calculating the minimal polynomial...";

// Each screen computes what it needs once, with its status texts, and shows the same picture
// on the second visit without any; F5 answered no restores it.
TEST_F(ShellTest, SpectralScreensComputeThroughTheCache) {
  struct Case {
    const char* open;
    int order;
    const char* shown;  // a text of the screen
    std::vector<const char*> statuses;
  };
  const Case cases[] = {
      {"3", 3, "                    0.5000", {kPolynomialStatus, kEigenvalueStatus}},
      {"3", 6, "                    0.5000", {kPolynomialStatus, kEigenvalueStatus}},
      {"4", 3, "P(x) =  x  -  1.5000 x  +  0.7500 x  -  0.1250", {kPolynomialStatus}},
      {"4", 6, "P(x) =  x  -   3 x  +  3.7500 x  -  2.5000 x  +", {kPolynomialStatus}},
      {"7", 3, "m(x) = (x -  0.5000)", {kPolynomialStatus, kEigenvalueStatus, kMinimalStatus}},
      {"7", 6, "m(x) = (x -  0.5000)", {kPolynomialStatus, kEigenvalueStatus, kMinimalStatus}},
      {"8", 3, "[ \xce\xb1 =  0.5000 | dim = 1 ]", {kPolynomialStatus, kEigenvalueStatus}},
      {"8", 6, "[ \xce\xb1 =  0.5000 | dim = 1 ]", {kPolynomialStatus, kEigenvalueStatus}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.open) + " order " + std::to_string(c.order));
    Matrix m = jordanHalf(c.order);
    Session s(std::string(c.open) + "<mark><F5>n<mark><F7>" + c.open + "<mark><F7><F3>");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    EXPECT_NE(s.mark(0).find(c.shown), std::string::npos) << s.mark(0);
    EXPECT_EQ(s.mark(1), s.mark(0)) << "F5 answered no";
    EXPECT_EQ(s.mark(2), s.mark(0)) << "the second visit";
    for (const char* status : c.statuses) EXPECT_EQ(s.backend().statusCount(status), 1) << status;
    EXPECT_EQ(row(s.mark(0), 22).find("Not all eigenvalues"), std::string::npos);
  }
}

// F4: the small screens redraw in rational text and keep it (printing is rational too); the
// large minimal polynomial does the same; the large eigenvalue, polynomial and eigenvector
// screens show the view once more in rational text until a key, then the decimal screen
// returns and printing stays decimal.
TEST_F(ShellTest, RationalFormatPerScreen) {
  struct Case {
    const char* open;
    Matrix m;
    const char* decimal;
    const char* rational;
    const char* formatting;  // the small layout's status text; "" for none
    bool kept;
    const char* pauses;  // keys for the eigenvector pauses of one run of the view
  };
  // The last eigenvalue's vector holds 1/2: (1/2, 1) for 3, after (1, 0) for 1.
  const Matrix vectors2 = shell_test::square(2, {1, 1, 0, 3});
  // Five vectors of 1 first, then (1/2, 0, 0, 0, 0, 1) for 3.
  Matrix vectors6 = shell_test::lowerBidiagonal(6, 1, 0);
  vectors6.cell(6, 6) = 3;
  vectors6.cell(1, 6) = 1;
  const Case cases[] = {
      {"3", jordanHalf(3), "0.5000", "1/2", "", true, ""},
      {"4", jordanHalf(3), "1.5000 x", "3/2 x", " Formating the coefficients... ", true, ""},
      {"7", jordanHalf(3), "(x -  0.5000)", "1/2)", " Formating the eigenvalues...  ", true, ""},
      {"8", vectors2, "0.5000", "1/2", "", true, "x"},
      {"3", jordanHalf(6), "0.5000", "1/2", "", false, ""},
      {"4", jordanHalf(6), "3.7500 x", "15/4 x", "", false, ""},
      {"7", jordanHalf(6), "(x -  0.5000)", "1/2)", "", true, ""},
      {"8", vectors6, "0.5000", "1/2", "", false, "xxxxx"},
  };
  for (const Case& c : cases) {
    Matrix m = c.m;
    const bool large = m.rows > 5;
    SCOPED_TRACE(std::string(c.open) + (large ? " large" : " small"));
    const bool heldView = large && !c.kept;
    const std::string pauses = c.pauses;
    Session s(std::string(c.open) + pauses + "<mark><F4>" + pauses + "<mark>" +
              (heldView ? "x" : "") + "<mark><Alt-P><F7><F3>");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    ASSERT_EQ(s.backend().marks().size(), 3u);
    EXPECT_NE(s.mark(1).find(c.rational), std::string::npos) << s.mark(1);
    if (heldView) {
      EXPECT_NE(s.mark(1).find("Press any key to continue"), std::string::npos) << s.mark(1);
      EXPECT_EQ(s.mark(2), s.mark(0)) << "the decimal screen returns";
    } else {
      EXPECT_EQ(s.mark(2), s.mark(1)) << "the rational screen stays";
    }
    if (c.formatting[0] != '\0') {
      EXPECT_EQ(s.backend().statusCount(c.formatting), 1);
    }
    const std::string& printed = s.backend().printerText();
    EXPECT_EQ(printed.find(c.rational) != std::string::npos, c.kept) << printed;
    EXPECT_EQ(printed.find(c.decimal) != std::string::npos, !c.kept) << printed;
  }
}

// F2 writes the report the spectral module lays out, behind the saving notice, and the
// screen comes back as it was.
TEST_F(ShellTest, F2WritesTheReportFiles) {
  for (int n : {3, 6}) {
    SCOPED_TRACE(n);
    const testing_support::ScratchDir dir;
    Matrix m = jordanHalf(n);
    m.cell(1, 1) = 2;  // eigenvalues 2 and 1/2 (n - 1 times)
    Session s("3<mark><F2><mark><F7>4<mark><F2><mark><F7><F3>");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    EXPECT_EQ(s.mark(1), s.mark(0));
    EXPECT_EQ(s.mark(3), s.mark(2));
    const spectral::Polynomial p = spectral::characteristicPolynomial(m);
    EXPECT_EQ(fileText("POLYNOM.CAR"), spectral::polynomialReportText(p));
    const std::string eigenvalues = fileText("EIGENVAL.UES");
    EXPECT_EQ(eigenvalues, spectral::eigenvalueReportText(spectral::computeEigenvalues(p)));
    EXPECT_NE(eigenvalues.find("2.000000000000000000"), std::string::npos) << eigenvalues;
    EXPECT_EQ(s.backend().statusCount("Saving..."), 2) << "each notice was shown";
  }
}

// A report that cannot be written (a directory stands in its place) shows error 1 in the
// layout's status line and the session goes on.
TEST_F(ShellTest, AReportThatCannotBeWrittenIsAnError) {
  for (int n : {3, 6}) {
    SCOPED_TRACE(n);
    const testing_support::ScratchDir dir;
    std::filesystem::create_directory("POLYNOM.CAR");
    std::filesystem::create_directory("EIGENVAL.UES");
    Matrix m = jordanHalf(n);
    std::vector<std::uint8_t> boxStart;  // attribute of column 10 on the error's status line
    Session s("4<mark><F2><mark>x<mark><F7>3<F2>x<F7>7<mark><F7><F3>");
    s.backend().onPresent = [&](const platform::ScreenBuffer&) {
      if (s.backend().screenLine(22).find("*** WRITING ERROR ***") != std::string::npos)
        boxStart.push_back(s.backend().attrAt(10, 22));
    };
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    EXPECT_NE(row(s.mark(1), 22).find("*** WRITING ERROR ***"), std::string::npos) << s.mark(1);
    EXPECT_EQ(s.mark(2), s.mark(0)) << "one key, and the screen is back";
    EXPECT_NE(s.mark(3).find("m(x) = (x -  0.5000)"), std::string::npos) << "the session goes on";
    ASSERT_EQ(boxStart.size(), 2u);
    // The small layout's error box spans columns 10-71, the large one's 11-69.
    const std::uint8_t grey = 7 << 4;
    for (std::uint8_t attr : boxStart) EXPECT_EQ((attr & 0x70) == grey, n <= 5) << int(attr);
    EXPECT_TRUE(std::filesystem::is_directory("POLYNOM.CAR"));
    EXPECT_TRUE(std::filesystem::is_directory("EIGENVAL.UES"));
  }
}

// F10 on the characteristic polynomial: the factored form, computing the eigenvalues under
// the factoring text only when the cache lacks them.
TEST_F(ShellTest, FactoredCharacteristicPolynomial) {
  const std::string smallText = " Factoring the characteristic polynomial... ";
  const std::string largeText = " Factoring the characteristic polynomial...               ";
  const std::string againBar = " F2: Save  F3: New matrix  F4: Rat. F7: Back  F10: Again  ";
  {
    SCOPED_TRACE("small, twice");
    Matrix m = diagonal({2, 3, 3});
    Session s("4<mark><F10><mark>x<mark><F10><mark>x<F7><F3>");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    EXPECT_NE(s.mark(1).find("P(x) = (x -   2)(x -   3)"), std::string::npos) << s.mark(1);
    EXPECT_EQ(s.mark(2), s.mark(0)) << "any key returns to the polynomial";
    EXPECT_EQ(s.mark(3), s.mark(1));
    EXPECT_EQ(s.backend().statusCount(smallText), 1);
    EXPECT_EQ(s.backend().statusCount(kEigenvalueStatus), 0);
  }
  {
    SCOPED_TRACE("large");
    Matrix m = diagonal({2, 3, 3, 4, 4, 4});
    Session s("4<F10><mark><F10><mark><F7><mark><F7>4<F10><mark><F7><F7><F3>");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    const std::string factored = "P(x) = (x -   2)(x -   3) (x -   4)";
    EXPECT_NE(s.mark(0).find(factored), std::string::npos) << s.mark(0);
    EXPECT_EQ(row(s.mark(0), 22).find(againBar), 10u) << "the bar of the factored view";
    EXPECT_EQ(s.mark(1), s.mark(0)) << "F10 draws it again";
    EXPECT_NE(s.mark(2).find("P(x) =  x  -  20 x"), std::string::npos) << "F7 returned";
    EXPECT_NE(s.mark(3).find(factored), std::string::npos);
    EXPECT_EQ(row(s.mark(3), 22).find(againBar), std::string::npos) << "no new computation";
    EXPECT_EQ(s.backend().statusCount(largeText), 1);
  }
}

// Operation 7 says when M can be diagonalized, below the result, in the frame's colours.
TEST_F(ShellTest, DiagonalizationNotice) {
  struct Case {
    Matrix m;
    bool diagonalizable;
  };
  const Case cases[] = {
      {diagonal({1, 1, 1}), true}, {jordanHalf(3), false}, {diagonal({1, 1, 1, 1, 1, 1}), true},
      {jordanHalf(6), false},      {rotations(6), true},  // over the complex numbers: m(x) = x^2 +
                                                          // 1
  };
  for (const Case& c : cases) {
    Matrix m = c.m;
    const bool large = m.rows > 5;
    SCOPED_TRACE(std::to_string(m.rows) + (c.diagonalizable ? " diagonalizable" : ""));
    Session s("7");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::KeysRanOut);
    const platform::HeadlessBackend& b = s.backend();
    const std::string notice =
        large ? " M CAN BE DIAGONALIZED " : " THE MATRIX CAN BE DIAGONALIZED ";
    const int col = large ? 28 : 24, r = large ? 20 : 21;
    EXPECT_EQ(textAt(b, col, r, static_cast<int>(notice.size())) == notice, c.diagonalizable)
        << b.screenLine(r);
    if (c.diagonalizable) {
      EXPECT_EQ(b.attrAt(col, r), large ? 0x70 : 0x17);
    }
    EXPECT_EQ(b.screenText().find("DIAGONALIZED") != std::string::npos, c.diagonalizable);
  }
}

// Without a real eigenvalue the eigenvector screen says so and closes after one key.
TEST_F(ShellTest, NoRealEigenvalues) {
  struct Case {
    int order;
    int r;
    std::string notice;  // from the left edge of the result area
  };
  const std::string side = "\u2502";  // the frame's edge left of the result area
  const Case cases[] = {
      {2, 17, side + std::string(25, ' ') + "NO REAL EIGENVALUES "},            // column 36
      {6, 16, side + std::string(14, ' ') + "THERE ARE NOT REAL EIGENVALUES"},  // column 26
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    Matrix m = rotations(c.order);
    Session s("<mark>8<mark>x<mark><F3>");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    EXPECT_NE(row(s.mark(1), c.r).find(c.notice), std::string::npos) << s.mark(1);
    EXPECT_EQ(s.mark(2), s.mark(0)) << "back on the menu after one key";
  }
}

// An eigenvalue whose eigenspace the solver finds empty (here 1e300, far beyond the
// solver's tolerance) still gets its heading on screen and a proper end of the view.
TEST_F(ShellTest, AnEmptyEigenspaceStillEndsTheView) {
  Matrix m = shell_test::square(2, {1e300L, 1, 1, 1e-300L});
  Session s("8<mark>x<mark><F7><F3>");
  ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
  EXPECT_NE((s.mark(0) + s.mark(1)).find("| dim = 0 ]"), std::string::npos);
  EXPECT_NE(row(s.mark(0), 22).find("Press any key to continue"), std::string::npos);
  EXPECT_NE(row(s.mark(1), 22).find("F4: Rational format"), std::string::npos) << s.mark(1);
}

// The list of an unsolvable polynomial is incomplete: the screens built on it say so on the
// status line; the printout and the report say it too.
TEST_F(ShellTest, IncompleteEigenvaluesAreSaidSo) {
  const testing_support::ScratchDir dir;
  Matrix m = shell_test::unsolvable();
  // The long polynomial pauses after every second line pair; surplus keys do nothing.
  const std::string pages(10, 'x');
  Session s("3<mark><Alt-P><F2><F7>4" + pages + "<mark><F10><mark>x<F7>7<mark>x<mark>8<mark>x" +
            "<mark><F3>");
  ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
  ASSERT_EQ(s.backend().marks().size(), 7u);
  const std::string status = " Not all eigenvalues were found" + std::string(27, ' ');
  struct Mark {
    std::size_t index;
    bool incomplete;
    const char* area;
  };
  const Mark marks[] = {
      {0, true, "NO EIGENVALUE WAS FOUND"},
      {1, false, "E+0059"},  // the polynomial itself is complete
      {2, true, "NO EIGENVALUE WAS FOUND"},
      {3, true, "THE MINIMAL POLYNOMIAL IS NOT KNOWN"},
      {5, true, "NO REAL EIGENVALUE WAS FOUND"},
  };
  for (const Mark& k : marks) {
    SCOPED_TRACE(k.index);
    EXPECT_EQ(row(s.mark(k.index), 22).find(status) == 10u, k.incomplete) << s.mark(k.index);
    EXPECT_NE(s.mark(k.index).find(k.area), std::string::npos) << s.mark(k.index);
  }
  EXPECT_NE(s.mark(4).find("Main menu"), std::string::npos) << "one key closed the screen";
  EXPECT_NE(s.mark(6).find("Main menu"), std::string::npos) << "one key closed the screen";
  EXPECT_NE(s.backend().printerText().find("EIGENVALUES"), std::string::npos);
  EXPECT_NE(s.backend().printerText().find("Not all eigenvalues were found"), std::string::npos);
  EXPECT_NE(fileText("EIGENVAL.UES").find("Not all eigenvalues were found"), std::string::npos);
}

// Some eigenvalues found, others not: what was found is shown, with the same warning.
TEST_F(ShellTest, PartlyFoundEigenvaluesAreSaidSo) {
  Matrix m = shell_test::unsolvable();
  m.rows = m.cols = 18;
  m.cell(17, 17) = 1;
  m.cell(18, 18) = 2;
  const spectral::EigenvalueList l =
      spectral::computeEigenvalues(spectral::characteristicPolynomial(m));
  ASSERT_TRUE(l.incomplete);
  ASSERT_GT(l.realCount, 0) << "the fixture must find a real eigenvalue";
  // One pause per vector, or per empty eigenspace, except after the last.
  int pages = 0;
  for (int i = 0; i < l.realCount; ++i) {
    const Real lambda = l.real[static_cast<std::size_t>(i)].value;
    pages += std::max<int>(1, spectral::computeEigenspace(m, lambda).dimension);
  }
  const std::string pauses(static_cast<std::size_t>(pages - 1), 'x');
  Session s("3<mark><F7>4" + std::string(10, 'x') + "<F10><mark>x<F7>8" + pauses +
            "<mark><F7><F3>");
  ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
  const std::string status = " Not all eigenvalues were found ";
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(row(s.mark(k), 22).find(status), 10u) << s.mark(k);
  }
  EXPECT_NE(s.mark(0).find("│                      2 "), std::string::npos) << s.mark(0);
  EXPECT_NE(s.mark(1).find("P(x) = (x -   2)(x -   1)"), std::string::npos) << s.mark(1);
  EXPECT_NE(s.mark(2).find("| dim = "), std::string::npos) << s.mark(2);
}

// A characteristic polynomial beyond the range of numbers: no result is shown, in any of the
// four screens, and nothing is computed from it.
TEST_F(ShellTest, APolynomialOutOfRangeIsANotice) {
  for (int n : {2, 6}) {
    Matrix m = shell_test::lowerBidiagonal(n, 1e4900L, 1);
    Session s("3<mark>x4<mark>x7<mark>x8<mark>x<mark><F3>");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    for (std::size_t k = 0; k < 4; ++k) {
      SCOPED_TRACE(std::to_string(n) + " mark " + std::to_string(k));
      EXPECT_NE(s.mark(k).find("RESULT OUT OF RANGE"), std::string::npos) << s.mark(k);
      EXPECT_EQ(s.mark(k).find("nf"), std::string::npos);
      EXPECT_EQ(s.mark(k).find("NaN"), std::string::npos);
    }
    EXPECT_NE(s.mark(4).find("Main menu"), std::string::npos);
    EXPECT_EQ(s.backend().statusCount(kEigenvalueStatus), 0);
  }
}

// The large screens' F6 shows M in the menu's format, while their own result starts in
// decimal text whatever the menu armed.
TEST_F(ShellTest, LargeColumnViewKeepsTheMenusFormat) {
  for (const char* op : {"3", "4", "7", "8"}) {
    SCOPED_TRACE(op);
    Matrix m = jordanHalf(6);
    Session s(std::string("<F4>") + op + "<mark><F6><mark><Esc><F7><F3>");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    EXPECT_NE(s.mark(0).find("0."), std::string::npos) << s.mark(0);
    EXPECT_EQ(s.mark(0).find('/'), std::string::npos) << s.mark(0);
    EXPECT_NE(s.mark(1).find("Column  1"), std::string::npos) << s.mark(1);
    EXPECT_NE(s.mark(1).find("1/2"), std::string::npos) << s.mark(1);
  }
}

// Printing each result once per matrix, after M once.
TEST_F(ShellTest, EachSpectralResultPrintsOnce) {
  Matrix m = diagonal({2, 3, 3});
  Session s("3<Alt-P><Alt-I><F7>4<Alt-P><F7>7<Alt-P><F7>8xx<Alt-P><F7>3<Alt-P><F7><F3>");
  ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
  const std::string& printed = s.backend().printerText();
  for (const char* title : {" MATRIX M ", " EIGENVALUES ", " CHARACTERISTIC POLYNOMIAL ",
                            " MINIMAL POLYNOMIAL ", " EIGENVECTORS "}) {
    const std::size_t first = printed.find(title);
    EXPECT_NE(first, std::string::npos) << title;
    EXPECT_EQ(printed.find(title, first + 1), std::string::npos) << title;
  }
  EXPECT_NE(printed.find("[ x =   3 | dim = 2 ]"), std::string::npos) << printed;
}

}  // namespace
