// The main menu through the headless backend: the rational view, the column view, printing M,
// transposing, the End confirmation, "Value of n?", help and the keys that do nothing.
#include "shell/main_menu.h"

#include <filesystem>
#include <string>

#include "shell_support.h"

namespace {

using shell_test::Outcome;
using shell_test::Session;
using shell_test::ShellTest;

// A 3x3 matrix with a fraction in it, so that the rational view differs from the decimal one.
Matrix fractional3() {
  return shell_test::square(3, {2, 1, 0, 1, 3, 1, 0, 1, 2.5});
}

TEST_F(ShellTest, F4KeepsTheRationalViewOnTheMenuOfASmallMatrix) {
  Matrix m = fractional3();
  Session s("<F4><mark>x<mark><F3>");
  ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
  EXPECT_GE(s.backend().statusCount(" Formating matrix elements..."), 1);
  shell_test::expectGolden("menu_3x3_rational.txt", s.mark(0));
  EXPECT_EQ(s.mark(1), s.mark(0)) << "an ordinary key other than a digit changes nothing";
}

// With more than 5 rows F4 only arms the rational format: the next F6 shows rational columns,
// the one after that decimal ones again.
TEST_F(ShellTest, F4ArmsTheNextColumnViewOfALargeMatrix) {
  Matrix m = shell_test::lowerBidiagonal(8, 0.5L, 3);
  Session s("<mark><F4><mark><F6><mark><Esc><F6><mark><Esc><F3>");
  ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
  EXPECT_EQ(s.mark(1), s.mark(0));
  EXPECT_NE(s.mark(2).find("Column  1"), std::string::npos);
  EXPECT_NE(s.mark(2).find("1/2"), std::string::npos);
  EXPECT_EQ(s.mark(2).find("0.5000"), std::string::npos);
  EXPECT_NE(s.mark(3).find("0.5000"), std::string::npos);
  EXPECT_EQ(s.mark(3).find("1/2"), std::string::npos);
}

// M is printed once per matrix, each result once; Alt+T makes a new matrix that can be printed
// again, and redraws the window (with the other hint text for a large matrix).
TEST_F(ShellTest, PrintsMOncePerMatrixAndEachResultOnce) {
  Matrix m = shell_test::square(3, {1, 2, 0, 0, 1, 3, 4, 0, 1});
  Session s("<Alt-P><Alt-P>0<Alt-P><F7>1<Alt-P><Alt-I><F7><Alt-L><Alt-T><Alt-P><Alt-I><F3>");
  ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
  shell_test::expectGolden("print_menu_and_screens.txt", s.backend().printerText());
  EXPECT_EQ(m.cell(1, 3), 4) << "Alt+T transposed M";

  Matrix large = shell_test::lowerBidiagonal(8, 2, 1);
  Session t("<mark><Alt-T><mark><F3>");
  ASSERT_EQ(shell_test::runMenu(large), Outcome::Returned);
  EXPECT_NE(t.mark(0).find("       PRESS [F6] TO SEE THE MATRIX COLUMN BY COLUMN  "),
            std::string::npos);
  EXPECT_NE(t.mark(1).find("    PRESS [F6] TO SEE THE MATRIX COLUMN BY COLUMN"), std::string::npos);
  EXPECT_EQ(large.cell(1, 2), 1);
}

TEST_F(ShellTest, EndConfirmationNoRestoresTheMenuAndYesEndsWithCodeZero) {
  Matrix m = fractional3();
  Session s("<mark><F5><mark>x<mark>n<mark><F3>");
  ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
  EXPECT_NE(s.mark(1).find("Are you sure? (y/n)"), std::string::npos);
  EXPECT_EQ(s.mark(2), s.mark(1)) << "a key other than y or n is ignored and not shown";
  EXPECT_EQ(s.mark(3), s.mark(0));

  Session end("<F5>y");
  int code = -1;
  EXPECT_EQ(shell_test::runMenu(m, &code), Outcome::Ended);
  EXPECT_EQ(code, 0);
}

// The answer to "Value of n?": an integer in -128..127 opens the power screen (F8 there makes
// M^n the new M); anything else does nothing.
TEST_F(ShellTest, ValueOfNOpensThePowerScreenOnlyForAnIntegerInRange) {
  struct Case {
    const char* answer;
    const char* title;   // nullptr: nothing happens
    Real a11, a12, a22;  // M after F8
  };
  const Case cases[] = {
      {"3<Enter>", " M ^ 3 ", 13, 8, 5}, {"-2<Enter>", " M ^ -2 ", 2, -3, 5},
      {"0<Enter>", " M ^ 0 ", 1, 0, 1},  {" $2<Enter>", " M ^ 2 ", 5, 3, 2},
      {"2.5<Enter>", nullptr, 2, 1, 1},  {"200<Enter>", nullptr, 2, 1, 1},
      {"-129<Enter>", nullptr, 2, 1, 1}, {"<Enter>", nullptr, 2, 1, 1},
      {"3<Esc>", nullptr, 2, 1, 1},
  };
  for (const Case& c : cases) {
    Matrix m = shell_test::square(2, {2, 1, 1, 1});
    Session s(std::string("<mark>5") + c.answer + "<mark><F8><mark><F3>");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned) << c.answer;
    if (c.title != nullptr)
      EXPECT_NE(s.mark(1).find(c.title), std::string::npos) << c.answer;
    else
      EXPECT_EQ(s.mark(1), s.mark(0)) << c.answer;
    EXPECT_EQ(m.cell(1, 1), c.a11) << c.answer;
    EXPECT_EQ(m.cell(1, 2), c.a12) << c.answer;
    EXPECT_EQ(m.cell(2, 2), c.a22) << c.answer;
  }
}

// Letters, Enter, Esc, the function keys of the result screens and the cursor keys have no
// action in the menu: the screen, the printer and the working directory stay as they were.
TEST_F(ShellTest, KeysWithoutAnActionChangeNothing) {
  Matrix m = fractional3();
  Session s(
      "<mark>ab Z<Enter><Esc><BS><F7><F8><F9><F10><Up><Down><Left><Right><Home><End><PgUp>"
      "<PgDn><mark><F3>");
  ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
  EXPECT_EQ(s.mark(1), s.mark(0));
  EXPECT_EQ(s.backend().printerText(), "");
  EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
}

// F1 writes its status text, runs the help viewer on the pages of the working directory and
// comes back to the menu.
TEST_F(ShellTest, HelpShowsItsStatusTextAndReturnsToTheMenu) {
  const testing_support::ScratchDir pages(true);
  Matrix m = fractional3();
  Session s("<mark><F1><mark><Esc><mark><F3>");
  ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
  EXPECT_GE(s.backend().statusCount(" Loading help files..."), 1);
  EXPECT_NE(s.mark(1), s.mark(0));
  EXPECT_EQ(s.mark(2), s.mark(0));
}

// A help page that is there but does not open (here a directory of its name) shows an error box
// that names it and the cause, and the menu comes back as it was.
TEST_F(ShellTest, AHelpPageThatDoesNotOpenShowsTheCauseAndTheMenuGoesOn) {
  const testing_support::ScratchDir dir(true);
  std::filesystem::remove("INFO3");
  std::filesystem::create_directory("INFO3");
  Matrix m = fractional3();
  Session s("<mark><F1><mark>x<mark><F3>");
  ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
  EXPECT_NE(s.mark(1).find("*** ERROR: INFO3: not a regular file ***"), std::string::npos);
  EXPECT_EQ(s.mark(2), s.mark(0));
}

}  // namespace

// A printer that fails shows its box and the session goes on; the failed job marks nothing as
// printed, so the next Alt+P (the printer ready again) prints M and the result after all.
TEST_F(ShellTest, FailedPrintShowsTheBoxAndTheNextPrintTriesAgain) {
  class FailsOnce : public shell_test::RecordingBackend {
   public:
    using RecordingBackend::RecordingBackend;
    bool takePrinterFailure() override {
      const bool failed = RecordingBackend::takePrinterFailure();
      if (failed) setPrinterFails(false);
      return failed;
    }
  };
  Matrix m = shell_test::square(2, {1, 2, 3, 4});
  FailsOnce backend("0<Alt-P><mark> <mark><Alt-P><F7><F3>");
  platform::installBackend(&backend);
  platform::setColourEnabled(true);
  platform::resetConsole();
  backend.setPrinterFails(true);
  const Outcome outcome = shell_test::runMenu(m);
  platform::installBackend(nullptr);
  ASSERT_EQ(outcome, Outcome::Returned);
  EXPECT_NE(backend.marks().at(0).find("*** ERROR: Printer not ready ***"), std::string::npos);
  EXPECT_EQ(backend.marks().at(1).find("Printer not ready"), std::string::npos);
  const std::string& printed = backend.printerText();
  EXPECT_NE(printed.find(" MATRIX M "), std::string::npos);
  EXPECT_NE(printed.find(" DETERMINANT/RANK "), std::string::npos);
  EXPECT_NE(printed.find("Determinant of M = "), std::string::npos);
}
