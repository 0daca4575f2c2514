// The services the menu and the result screens share: the operation table, the F2 flow, the
// out-of-range notice for results that are not numbers, and the standard keys on a second view.
#include <cmath>
#include <cstring>
#include <string>

#include "matrix/display.h"
#include "shell/operations.h"
#include "shell/result_screens.h"
#include "shell_support.h"

namespace {

using shell_test::Outcome;
using shell_test::Session;
using shell_test::ShellTest;

TEST(OperationTable, TitlesCarryNOnlyForThePower) {
  struct Case {
    int op, power;
    const char* small;
    const char* large;
    const char* print;
  };
  const Case cases[] = {
      {0, 2, "", "", " DETERMINANT/RANK "},
      {1, 2, " INVERSE MATRIX OF M ", " INVERSE MATRIX OF M ", " INVERSE MATRIX OF M "},
      {4, 2, " CHARACTERISTIC POLYNOMIAL ", " Characterist polynomial ",
       " CHARACTERISTIC POLYNOMIAL "},
      {5, -3, " M ^ -3 ", " MATRIX M ^ -3", " MATRIX M ^ -3"},
      {5, 127, " M ^ 127 ", " MATRIX M ^ 127", " MATRIX M ^ 127"},
      {9, 2, " JORDAN FORM ", " JORDAN FORM OF M ", " JORDAN FORM OF M "},
      {10, 2, " BASIS RELATED TO JORDAN FORM OF M ", " Basis related to Jordan form of M ",
       " BASIS RELATED TO JORDAN FORM "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::smallTitle(c.op, c.power), c.small) << c.op;
    EXPECT_EQ(shell::largeHeading(c.op, c.power), c.large) << c.op;
    EXPECT_EQ(shell::printTitle(c.op, c.power), c.print) << c.op;
  }
}

// Each bar fills its status line: 61 characters small (60 for the basis view), 58 large; the
// slot of every operation is its number, and so is the menu digit that opens it.
TEST(OperationTable, KeyBarsFillTheirStatusLineAndSlotsFollowTheOperation) {
  for (int op = 0; op < shell::kOperationCount; ++op) {
    EXPECT_EQ(shell::keyBar(op, false).size(), op == shell::kOpBasis ? 60u : 61u) << op;
    EXPECT_EQ(shell::keyBar(op, true).size(), 58u) << op;
    EXPECT_EQ(shell::operation(op).slot, op);
    // Every menu digit opens its own screen; the basis view opens from the Jordan screen only.
    const shell::Operation* entry = shell::menuOperation(op);
    if (op == shell::kOpBasis)
      EXPECT_EQ(entry, nullptr);
    else
      EXPECT_EQ(entry, &shell::operation(op));
  }
  EXPECT_EQ(shell::menuOperation(-1), nullptr);
  EXPECT_EQ(shell::menuOperation(shell::kOperationCount), nullptr);
  EXPECT_EQ(shell::keyBar(10, true), shell::keyBar(9, true));
}

Matrix small3() {
  return shell_test::square(3, {2, 1, 0, 1, 3, 1, 0, 1, 2.5});
}

// F2 asks for a name, shows one error box per character outside the file-name set (the
// screen shown again before each in the small layout and on the menu), and an Esc answer
// saves nothing and shows nothing.
TEST_F(ShellTest, SaveAsksForANameAndChecksItsCharacters) {
  struct Case {
    const char* open;  // "" : the menu's own F2
    const char* prompt;
  };
  const Case cases[] = {{"1", " Matrix  name? "}, {"", " Matrix  name? "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.open ? "inverse screen" : "menu");
    Matrix m = small3();
    Session s(std::string(c.open) + "<mark><F2><mark>a+b+<Enter><mark>k<mark>k<mark><F2><Esc>" +
              "<mark>" + (*c.open ? "<F7>" : "") + "<F3>");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    EXPECT_NE(s.mark(1).find(c.prompt), std::string::npos) << s.mark(1);
    for (std::size_t k : {2u, 3u})
      EXPECT_NE(s.mark(k).find("Invalid character in file name"), std::string::npos) << k;
    EXPECT_EQ(s.mark(4), s.mark(0));
    EXPECT_EQ(s.mark(5), s.mark(0)) << "Esc: nothing";
    EXPECT_EQ(s.backend().bells(), 2);
  }
}

// The largest entries typing allows, and results whose values are not numbers: the screen
// shows a one-line notice instead, one key closes it, nothing is printed and M stays.
TEST_F(ShellTest, AResultThatIsNotANumberIsANotice) {
  struct Case {
    const char* label;
    Matrix m;
    const char* open;
  };
  Matrix huge7 = shell_test::lowerBidiagonal(7, 1e4900L, 1);
  const Case cases[] = {
      {"M^2 overflows", shell_test::square(2, {1e4900L, 1, 1, 1}), "52<Enter>"},
      {"triangular form overflows", shell_test::square(2, {1, 1e4900L, 1e4900L, 1}), "2"},
      {"determinant overflows", shell_test::square(3, {1e3000L, 0, 0, 0, 1e3000L, 0, 0, 0, 1}),
       "0"},
      {"large M^2", huge7, "52<Enter>"},
      {"large determinant", huge7, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Matrix m = c.m;
    Session s(std::string("<mark>") + c.open + "<mark><Alt-P><mark><F8><F3>");
    ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
    EXPECT_NE(s.mark(1).find("RESULT OUT OF RANGE"), std::string::npos) << s.mark(1);
    for (const char* bad : {"Inf", "inf", "NaN", "nan"})
      EXPECT_EQ(s.mark(1).find(bad), std::string::npos) << s.mark(1);
    EXPECT_EQ(s.mark(2), s.mark(0)) << "one key, back on the menu";
    EXPECT_EQ(s.backend().printerText(), "");
    EXPECT_EQ(m.cell(1, 1), c.m.cell(1, 1)) << "F8 of the menu does nothing";
  }
}

// A negative tolerance is used as read; the numeric determinant it gives is no number and is
// not shown. (Cells 1e-3000 and 1e3000 keep the matrix from the exact analysis, which needs
// no tolerance.)
TEST_F(ShellTest, ANegativeToleranceGivesANoticeNotANaN) {
  const testing_support::ScratchDir dir;
  std::vector<std::uint8_t> bytes;
  for (const Real value : {-1.0L, -1.0L, -1.0L, 1e-10L, 1e-8L}) {
    std::uint8_t record[16] = {};
    std::memcpy(record, &value, sizeof value);
    bytes.insert(bytes.end(), record, record + 10);
  }
  testing_support::ScratchDir::writeBytes("MATRICES.ERR", bytes);
  shell::startModules();
  Matrix m = shell_test::square(2, {1e-3000L, 0, 1e3000L, 0});
  Session s("0<mark>k<F3>");
  ASSERT_EQ(shell_test::runMenu(m), Outcome::Returned);
  EXPECT_NE(s.mark(0).find("RESULT OUT OF RANGE"), std::string::npos) << s.mark(0);
  EXPECT_EQ(s.mark(0).find("NaN"), std::string::npos) << s.mark(0);
}

// A screen with a second view, as the Jordan screen has the basis: F10 hands the next key to
// the standard keys of the basis view, which print its title and switch to its matrix, and
// refuse both when the basis is not finite.
class TwoViewScreen final : public shell::ResultScreen {
 public:
  TwoViewScreen(const shell::ScreenContext& ctx, const Matrix& basis)
      : ResultScreen(9, ctx), basis_(basis) {}

 private:
  bool show() override {
    matrix::showMatrix(mCopy(), settings());
    return true;
  }
  const Matrix* resultMatrix() const override { return &mCopy(); }
  bool ownKey(int scan) override {
    if (scan != platform::keys::kF10) return false;
    const platform::Key key = platform::readWholeKey();
    const shell::ResultView basis{shell::kSlotJordanBasis, &basis_,
                                  shell::printTitle(shell::kOpBasis, 0),
                                  shell::keyBar(shell::kOpBasis, large())};
    if (key.extended) viewKey(basis, key.code);
    return true;
  }
  Matrix basis_;
};

TEST_F(ShellTest, TheStandardKeysServeASecondView) {
  struct Case {
    Real corner;
    bool switched;
  };
  for (const Case& c : {Case{7, true}, Case{HUGE_VALL, false}}) {
    SCOPED_TRACE(static_cast<double>(c.corner));
    Matrix m = small3();
    Matrix basis = shell_test::square(3, {1, 0, 0, 0, 1, 0, 0, 0, c.corner});
    shell::ResultCache cache;
    DisplaySettings settings;
    settings.power = 3;
    bool newMatrix = false, redraw = false;
    const shell::ScreenContext ctx{m,
                                   cache,
                                   settings,
                                   newMatrix,
                                   redraw,
                                   shell_test::pictures(),
                                   shell_test::pictures().esfarela};
    Session s("<F10><Alt-P>k<F10><F8>k<F7>");
    try {
      TwoViewScreen screen(ctx, basis);
      screen.run();
    } catch (const platform::ScriptExhausted&) {
      FAIL() << "the screen did not close";
    }
    const std::string& printed = s.backend().printerText();
    EXPECT_EQ(printed.find(" BASIS RELATED TO JORDAN FORM ") != std::string::npos, c.switched)
        << printed;
    EXPECT_EQ(printed.find(" JORDAN FORM OF M "), std::string::npos) << "not the main view";
    EXPECT_EQ(m.cell(3, 3), c.switched ? c.corner : Real(2.5));
    EXPECT_EQ(redraw, c.switched);
  }
}

}  // namespace
