/*
 * Checks the boxes, messages, prompts and title rules of the dialogs against an in-memory screen,
 * with no terminal. Each HeadlessSession takes a key script; the screen functions read those keys
 * and draw through the platform layer, and the tests then compare characters, attributes, cursor,
 * window, bells and leftover keys. Text that is gone by the time a call returns is checked through
 * `<mark>`, which records the whole screen at that point of the script, numbered from 0. The
 * session must exist before the function under test is called, and table tests build a new one for
 * each case. Ending the program shows up as a platform::ProgramEnded exception, so the tests can
 * look at the screen afterwards.
 */
#include "screen/dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

using platform::HeadlessSession;

// Box characters as the headless screen shows them (UTF-8).
const std::string kH = "─";
// The rule character takes three bytes in UTF-8, so std::string(n, ch) cannot repeat it.
std::string hs(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kH;
  return s;
}

// Columns [from, from + width) of a screen row, as UTF-8.
std::string cells(HeadlessSession& s, int row, int from, int width) {
  std::string bytes;
  // Columns and rows count from 1. The code page bytes are collected first and converted together,
  // so `width` means screen cells, not UTF-8 bytes.
  for (int col = from; col < from + width; ++col)
    bytes += static_cast<char>(s.backend().charAt(col, row));
  return platform::cp437ToUtf8(bytes);
}

// One row, counted from 1, of a recorded screen, found by stepping over row - 1 line ends. The row
// must exist: a failed find gives npos, and npos + 1 would restart the search at the top. A
// missing mark makes at() throw.
std::string markLine(HeadlessSession& s, std::size_t mark, int row) {
  const std::string& text = s.backend().marks().at(mark);
  std::size_t pos = 0;
  for (int r = 1; r < row; ++r) pos = text.find('\n', pos) + 1;
  return text.substr(pos, text.find('\n', pos) - pos);
}

// The text at column `col` of a recorded screen, as long as `expected`; the columns before it
// must be single-byte characters.
std::string markAt(HeadlessSession& s, std::size_t mark, int row, int col,
                   const std::string& expected) {
  // `col` becomes a byte offset here, which is why a multi-byte character to the left would shift
  // the result. The length is that of `expected` in bytes, so box characters are compared whole.
  return markLine(s, mark, row).substr(static_cast<std::size_t>(col - 1), expected.size());
}

TEST(Dialogs, RepeatCharAndBlanks) {
  struct Case {
    int n;
    char ch;
    std::size_t length;
  };
  // A count below 1 gives an empty text and one above 100 is cut to 100, so 250 yields 100
  // characters.
  const Case cases[] = {{-3, 'x', 0},  {0, 'x', 0},     {1, '-', 1},
                        {57, '-', 57}, {100, 'a', 100}, {250, 'a', 100}};
  for (const Case& c : cases) {
    const std::string text = screen::repeatChar(c.n, c.ch);
    EXPECT_EQ(text, std::string(c.length, c.ch)) << c.n;
  }
  EXPECT_EQ(screen::blanks(3), "   ");
  EXPECT_EQ(screen::blanks(-1), "");
}

TEST(Dialogs, ErrorTextsFitTheNarrowLayout) {
  for (int code = 1; code <= 11; ++code) {
    EXPECT_FALSE(screen::errorText(code).empty()) << code;
    // 58 is the width of the error field in layout 1, the narrower one; a longer text would make
    // the padding in showError negative.
    EXPECT_LE(screen::errorText(code).size(), 58u) << code;
  }
  EXPECT_EQ(screen::errorText(6), "*** ERROR: Invalid character in file name ***");
  // Codes just outside 1 to 11 give an empty text instead of a neighbour's message.
  EXPECT_TRUE(screen::errorText(0).empty());
  EXPECT_EQ(screen::errorText(screen::kPrinterNotReady), "*** ERROR: Printer not ready ***");
  EXPECT_TRUE(screen::errorText(12).empty());
}

// Every message centred in the field of both layouts, black blinking on light grey, with the
// bell, the failure flag and exactly one key consumed; the cells beside the field untouched.
TEST(Dialogs, ShowErrorCentresEveryMessage) {
  struct Layout {
    int layout, left, width;
  };
  const Layout layouts[] = {{1, 11, 58}, {2, 10, 61}};
  for (const Layout& l : layouts) {
    for (int code = 1; code <= 11; ++code) {
      // Two keys are scripted so that taking none, one or both can be told apart; one must be
      // left.
      HeadlessSession s("zq");
      bool failed = false;
      screen::showError(code, l.layout, failed);
      EXPECT_TRUE(failed);
      EXPECT_EQ(s.backend().bells(), 1);
      EXPECT_EQ(s.backend().keysLeft(), 1u);
      const std::string message(screen::errorText(code));
      // The division rounds down, so an odd remainder puts the extra blank on the right. Code 6
      // has 45 characters: in layout 1 that leaves 13 blanks, 6 before and 7 after; in layout 2 it
      // leaves 16, 8 on each side.
      const int lead = (l.width - static_cast<int>(message.size())) / 2;
      const int trail = l.width - lead - static_cast<int>(message.size());
      EXPECT_EQ(cells(s, 22, l.left, l.width),
                screen::blanks(lead) + message + screen::blanks(trail))
          << "code " << code << " layout " << l.layout;
      for (int col = l.left; col < l.left + l.width; ++col)
        ASSERT_EQ(s.backend().attrAt(col, 22), 0xF0) << col;
      // 0x07 is the untouched background; a field painted one column too wide on either side would
      // show 0xF0 here.
      EXPECT_EQ(s.backend().attrAt(l.left - 1, 22), 0x07);
      EXPECT_EQ(s.backend().attrAt(l.left + l.width, 22), 0x07);
    }
  }
}

// A failed print job shows the printer box once, in the caller's layout; a job that printed
// shows nothing and takes no key.
TEST(Dialogs, APrinterFailureIsShownOnceAfterTheJob) {
  HeadlessSession s("zq");
  platform::printerWrite("first job");
  EXPECT_FALSE(screen::showPrinterFailure(2));
  EXPECT_EQ(s.backend().bells(), 0);
  // The printer starts failing only after the first job has been checked, so one session covers
  // both outcomes.
  s.backend().setPrinterFails(true);
  platform::printerWrite("second job");
  // Two printer calls fail in this job, yet only one box may follow.
  platform::printerLineEnd();
  EXPECT_TRUE(screen::showPrinterFailure(2));
  EXPECT_EQ(s.backend().bells(), 1);
  EXPECT_EQ(s.backend().keysLeft(), 1u);
  EXPECT_EQ(cells(s, 22, 10, 61),
            screen::blanks(14) + "*** ERROR: Printer not ready ***" + screen::blanks(15));
  EXPECT_EQ(s.backend().attrAt(10, 22), 0xF0);
  EXPECT_FALSE(screen::showPrinterFailure(2));  // the failure was taken
  EXPECT_EQ(s.backend().keysLeft(), 1u);
  // Nothing of the failed job reaches the recorded printer text.
  EXPECT_EQ(s.backend().printerText(), "first job");
}

TEST(Dialogs, ShowErrorPaddingOfCodeSix) {
  HeadlessSession s("<Enter>");
  bool failed = false;
  screen::showError(6, 1, failed);
  const std::string row = s.backend().screenLine(22);
  // Offset 10 in the row is screen column 11, the left edge of the field in layout 1.
  EXPECT_EQ(row.substr(10, 58),
            "      *** ERROR: Invalid character in file name ***       ");  // 6 before, 7 after
}

// An extended key is read as a 0 followed by its scan code. If showError took only the 0, the scan
// code would be left behind and the next readKey would return it instead of 'x'.
TEST(Dialogs, ShowErrorTakesAnExtendedKeyWhole) {
  HeadlessSession s("<F5>x");
  bool failed = false;
  screen::showError(4, 1, failed);
  EXPECT_EQ(s.backend().keysLeft(), 1u);
  EXPECT_EQ(platform::readKey(), 'x');
}

TEST(Dialogs, PromptTextEditing) {
  struct Case {
    std::string keys;
    std::string result;
  };
  // Backspace on an empty field keeps it empty; extended keys other than Left do nothing; the
  // text is not filtered (the callers check it), and like every text it holds 255 characters.
  const Case cases[] = {
      {"AB<BS>C<Enter>", "AC"},
      {"<BS><BS>A<Enter>", "A"},
      {"AB<Left>C<Enter>", "AC"},
      {"A<Right><F1><Up>B<Enter>", "AB"},
      {"AB<Esc>", screen::kEscText},
      {"<Esc>", screen::kEscText},
      {"<Enter>", ""},
      {"a+b.c<Enter>", "a+b.c"},
      {std::string(300, 'a') + "<Enter>", std::string(255, 'a')},
  };
  for (const Case& c : cases) {
    HeadlessSession s(c.keys);
    EXPECT_EQ(screen::promptText(42, 17, " M's  order? "), c.result) << c.keys;
    // Nothing may be left over: in the last case the 45 characters beyond the 255th are read and
    // dropped, and do not stay queued for the next prompt.
    EXPECT_EQ(s.backend().keysLeft(), 0u) << c.keys;
  }
}

TEST(Dialogs, PromptTextBoxAndField) {
  // The mark comes before Enter because the typed text is blanked on Enter; only the recorded
  // screen still shows it.
  HeadlessSession s("12<mark><Enter>");
  EXPECT_EQ(screen::promptText(42, 17, " M's  order? "), "12");
  // The title has 13 characters, so 6 rules on each side and two corners give the 27 columns of
  // the box.
  const std::string top = "┌" + hs(6) + " M's  order? " + hs(6) + "┐";
  const std::string field = "│        12               │";
  const std::string bottom = "└" + hs(6) + "  ESC: Back  " + hs(6) + "┘";
  EXPECT_EQ(markAt(s, 0, 17, 42, top), top);
  EXPECT_EQ(markAt(s, 0, 18, 42, field), field);
  EXPECT_EQ(markAt(s, 0, 19, 42, bottom), bottom);
  platform::present();
  EXPECT_EQ(cells(s, 18, 51, 9), "         ");  // the field is blanked on Enter
  EXPECT_EQ(platform::whereX(), 6);
  // Row 2 is relative to the window the prompt leaves active; on the screen the box covers rows 17
  // to 19.
  EXPECT_EQ(platform::whereY(), 2);
  EXPECT_EQ(s.backend().attrAt(42, 17), 0x70);
}

TEST(Dialogs, PromptTextEvenTitleMakesTheTopEdgeLonger) {
  HeadlessSession s("<Esc>");
  screen::promptText(42, 17, " Matrix name? ");
  // The rules on each side number (26 - title length) / 2. A title of 14 characters gets 6 and 6,
  // making the top edge 28 columns wide, while the sides stay 27 apart.
  EXPECT_EQ(cells(s, 17, 42, 28), "┌" + hs(6) + " Matrix name? " + hs(6) + "┐");
  EXPECT_EQ(cells(s, 18, 42, 27), "│" + screen::blanks(25) + "│");
}

// A redraw blanks only 9 columns: past that, a removed character stays visible.
TEST(Dialogs, PromptTextLongTextKeepsRemovedCharacterVisible) {
  HeadlessSession s("ABCDEFGHIJK<BS><mark><Enter>");
  EXPECT_EQ(screen::promptText(42, 17, " M's  order? "), "ABCDEFGHIJ");
  // Typing starts in column 51, so K stands in column 61. After Backspace the redraw blanks
  // columns 51 to 59 and writes the ten remaining characters up to 60, which leaves K on the
  // screen though it is no longer in the result.
  const std::string field = "│        ABCDEFGHIJK      │";
  EXPECT_EQ(markAt(s, 0, 18, 42, field), field);
}

TEST(Dialogs, ShowNotice) {
  HeadlessSession s;
  screen::showNotice(22, 21, "Saving... ");
  platform::present();
  EXPECT_EQ(cells(s, 21, 22, 27), "┌" + hs(25) + "┐");
  EXPECT_EQ(cells(s, 22, 22, 27), "│        Saving...        │");
  EXPECT_EQ(cells(s, 23, 22, 27), "└" + hs(25) + "┘");
  // Column 31 is the first letter of the text: the border is at 22 and eight blanks follow it.
  EXPECT_EQ(s.backend().attrAt(31, 22), 0x70);
}

TEST(Dialogs, PageFrameAndNextPage) {
  HeadlessSession s("<mark><F1>");
  // Sets colours other than the frame's own, so that the 0x70 checked below must come from the
  // frame code.
  platform::setColours(1, 14);
  screen::drawPageFrame(" EIGENVALUES ");  // 13 characters: 24 rules before, 20 after
  platform::gotoXY(3, 3);
  // Gives nextPage something to remove; the rows inside the frame must be blank afterwards.
  platform::write("old page");
  screen::nextPage(" EIGENVALUES ");
  const std::string waiting = "└" + hs(15) + " Press any key to continue " + hs(15) + "┘";
  // While nextPage waits, the bottom edge carries the prompt; once the key is read it must be a
  // plain rule again, as checked on row 20 below.
  EXPECT_EQ(markAt(s, 0, 20, 11, waiting), waiting);
  EXPECT_EQ(s.backend().keysLeft(), 0u);  // F1 counted with its scan code
  platform::present();
  EXPECT_EQ(cells(s, 11, 11, 59), "┌" + hs(24) + " EIGENVALUES " + hs(20) + "┐");
  for (int row = 12; row <= 19; ++row)
    EXPECT_EQ(cells(s, row, 11, 59), "│" + screen::blanks(57) + "│");
  EXPECT_EQ(cells(s, 20, 11, 59), "└" + hs(57) + "┘");
  EXPECT_EQ(s.backend().attrAt(11, 11), 0x70);
  // The window is as wide as the inside of the frame but starts at row 13, so row 12 stays blank
  // under the title.
  const platform::Window w = platform::window();
  EXPECT_EQ(w.left, 12);
  EXPECT_EQ(w.top, 13);
  EXPECT_EQ(w.right, 68);
  EXPECT_EQ(w.bottom, 19);
}

TEST(Dialogs, ClearPanelPaintsTheGreenWindowOnly) {
  HeadlessSession s;
  // Fills every cell of the 80x25 screen but the last, so that any cell the panel clears, or
  // wrongly clears, stands out against the X's.
  platform::write(std::string(2000 - 1, 'X'));
  screen::clearPanel();
  platform::present();
  // The panel covers columns 11 to 69 and rows 11 to 20; the X on each side and the one in row 21
  // show that it stops there.
  EXPECT_EQ(cells(s, 11, 10, 61), "X" + screen::blanks(59) + "X");
  EXPECT_EQ(cells(s, 20, 11, 59), screen::blanks(59));
  EXPECT_EQ(cells(s, 21, 11, 1), "X");
  EXPECT_EQ(s.backend().attrAt(11, 11), 0x27);
  EXPECT_EQ(s.backend().attrAt(69, 20), 0x27);
  EXPECT_EQ(s.backend().attrAt(70, 20), 0x07);
}

TEST(Dialogs, WriteTitleRule) {
  struct Case {
    const char* title;
    int width;
    int before, after;
  };
  // The dashes fill the width less the title and one blank on each side, and an odd one goes to
  // the right: " INVERSE " has 9 characters, so 40 - 9 - 2 = 29 splits into 14 and 15.
  const Case cases[] = {{" MATRIX M ", 80, 34, 34}, {"ABC", 56, 25, 26}, {" INVERSE ", 40, 14, 15}};
  for (const Case& c : cases) {
    HeadlessSession s;
    DisplaySettings settings;
    settings.toScreen = false;
    // The width is stored in 8 bits, so a case added here must not exceed 255.
    settings.lineWidth = static_cast<std::uint8_t>(c.width);
    screen::writeTitleRule(c.title, settings);
    EXPECT_EQ(s.backend().printerText(),
              std::string(static_cast<std::size_t>(c.before), '-') + " " + c.title + " " +
                  std::string(static_cast<std::size_t>(c.after), '-') + "\n")
        << c.title;
    platform::present();
    EXPECT_EQ(s.backend().screenLine(1), screen::blanks(80));  // nothing on the screen
  }
}

TEST(Dialogs, WriteTitleRuleOnTheScreen) {
  HeadlessSession s;
  DisplaySettings settings;  // the screen, 56 columns
  screen::writeTitleRule(" RANK ", settings);
  platform::present();
  // The title brings its own blanks and the rule adds one more on each side, hence the double
  // spaces: 24 + 8 + 24 = 56.
  EXPECT_EQ(s.backend().screenLine(1).substr(0, 56),
            std::string(24, '-') + "  RANK  " + std::string(24, '-'));
  EXPECT_EQ(platform::whereY(), 2);  // the line is ended
  EXPECT_TRUE(s.backend().printerText().empty());
}

// A caller's screen, the start-up screen to end on, and an ascending cell order.
class ConfirmEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // An image holds pairs of character and attribute. The two images differ in both bytes of
    // every cell, so a comparison cannot confuse the caller's screen with the final one.
    for (std::size_t p = 0; p < restore->size(); p += 2) {
      (*restore)[p] = 'r';
      (*restore)[p + 1] = 0x1E;
      (*final)[p] = 's';
      (*final)[p + 1] = 0x07;
    }
    // Cell numbers start at 1, and each occurs once, so a dissolve that follows the order reaches
    // the whole screen.
    for (std::size_t i = 0; i < order->size(); ++i) (*order)[i] = static_cast<std::uint16_t>(i + 1);
  }
  std::unique_ptr<screen::ScreenImage> restore = std::make_unique<screen::ScreenImage>();
  std::unique_ptr<screen::ScreenImage> final = std::make_unique<screen::ScreenImage>();
  std::unique_ptr<screen::CellOrder> order = std::make_unique<screen::CellOrder>();
};

TEST_F(ConfirmEnd, OtherKeysIgnoredAndNoRestores) {
  // 0 89 is an extended key whose scan code is the code of 'Y': not an answer.
  HeadlessSession s("x<0><89><mark>n");
  screen::confirmEnd(42, 17, 7, 5, *restore, *order, *final);
  const std::string top = "┌" + hs(10) + " END " + hs(10) + "┐";
  const std::string question = "│  Are you sure? (y/n)    │";  // no 'x'
  const std::string bottom = "└" + hs(25) + "┘";
  EXPECT_EQ(markAt(s, 0, 17, 42, top), top);
  EXPECT_EQ(markAt(s, 0, 18, 42, question), question);
  EXPECT_EQ(markAt(s, 0, 19, 42, bottom), bottom);
  // Answering no puts the caller's screen back exactly, and the empty list of pauses shows that no
  // dissolve began.
  EXPECT_EQ(platform::screenBuffer(), *restore);
  EXPECT_EQ(s.backend().keysLeft(), 0u);
  EXPECT_TRUE(s.backend().pauses().empty());
}

TEST_F(ConfirmEnd, YesDissolvesAndEnds) {
  struct Case {
    const char* keys;
    int startRow;
    int cursorRow;
  };
  // The cursor ends one row above the start row, but never above row 1: 5 gives 4, 25 gives 24,
  // and 1 stays 1.
  const Case cases[] = {{"y", 5, 4}, {"Y", 25, 24}, {"y", 1, 1}};
  for (const Case& c : cases) {
    HeadlessSession s(c.keys);
    // Code 0 is the expected exit code, so -1 marks the case where confirmEnd returns without
    // ending the program.
    int code = -1;
    try {
      screen::confirmEnd(42, 17, 7, c.startRow, *restore, *order, *final);
    } catch (const platform::ProgramEnded& e) {
      code = e.code;
    }
    EXPECT_EQ(code, 0) << c.keys;
    EXPECT_EQ(platform::screenBuffer(), *final);
    // One pause for each of the 80 x 25 cells, adding up to 2000 ms, so 1 ms each on average.
    EXPECT_EQ(s.backend().pauses().size(), 2000u);
    EXPECT_EQ(s.backend().pausedMs(), 2000);
    const platform::Window w = platform::window();
    EXPECT_EQ(w.left, 1);
    EXPECT_EQ(w.top, 1);
    EXPECT_EQ(w.right, 80);
    EXPECT_EQ(w.bottom, 25);
    EXPECT_EQ(platform::whereX(), 1);
    EXPECT_EQ(platform::whereY(), c.cursorRow) << c.startRow;
  }
}

// Borrows the images and the cell order of ConfirmEnd, since F5 in this dialog opens the End
// question, which needs them.
class DefineDialog : public ConfirmEnd {};

TEST_F(DefineDialog, PModeReturnsAtOnceForKeyboardAndRandom) {
  for (char way : {'1', '3'}) {
    HeadlessSession s(std::string(1, way));
    char result = '0';
    // "P" in the text on entry selects this mode. Ways 1 and 3 then return without a prompt and
    // leave the text as it was.
    std::string text = "P";
    screen::defineDialog(result, text, 5, *final, *order);
    EXPECT_EQ(result, way);
    EXPECT_EQ(text, "P");
    EXPECT_EQ(s.backend().keysLeft(), 0u);
    platform::present();
    EXPECT_EQ(cells(s, 9, 16, 50), "       SELECT THE WAY TO DEFINE THE MATRIX P      ");
    EXPECT_EQ(s.backend().attrAt(16, 9), 0xF0);
    EXPECT_EQ(cells(s, 12, 16, 50), screen::blanks(50));  // no option highlighted
  }
}

TEST_F(DefineDialog, PModeLoadAsksForTheName) {
  // The x is no option and is skipped; 2 opens the name prompt, whose answer replaces the "P"
  // passed in.
  HeadlessSession s("x2AB<Enter>");
  char way = '0';
  std::string text = "P";
  screen::defineDialog(way, text, 5, *final, *order);
  EXPECT_EQ(way, '2');
  EXPECT_EQ(text, "AB");
  platform::present();
  EXPECT_EQ(cells(s, 14, 16, 50), "   [2] The matrix will be loaded from disk        ");
  EXPECT_EQ(s.backend().attrAt(16, 14), 0xA7);  // green, blinking light grey
  EXPECT_EQ(cells(s, 17, 42, 27), "┌" + hs(5) + " Matrix  name? " + hs(5) + "┐");
}

TEST_F(DefineDialog, EachWayHighlightsItsOptionAndPrompts) {
  struct Case {
    const char* keys;
    char way;
    int row;
    const char* option;
    const char* title;
    std::string text;
  };
  const Case cases[] = {
      {"q1"
       "12<Enter>",
       '1', 12, "   [1] The matrix will be entered by keyboard     ", " M's  order? ", "12"},
      {"2MAT1<Enter>", '2', 14, "   [2] The matrix will be loaded from disk        ",
       " Matrix  name? ", "MAT1"},
      {"3<Esc>", '3', 16, "   [3] The matrix will be generated ramdomly      ", " M's  order? ",
       screen::kEscText},
  };
  for (const Case& c : cases) {
    HeadlessSession s(c.keys);
    char way = '0';
    std::string text;
    screen::defineDialog(way, text, 5, *final, *order);
    EXPECT_EQ(way, c.way);
    // After Esc the way still holds the chosen digit; only kEscText in the text tells the caller
    // that the prompt was left.
    EXPECT_EQ(text, c.text);
    platform::present();
    EXPECT_EQ(cells(s, c.row, 16, 50), c.option);
    EXPECT_EQ(s.backend().attrAt(16, c.row), 0xA7);
    EXPECT_EQ(cells(s, 9, 16, 50), screen::blanks(50));  // no P title
    const std::string title = c.title;
    // Same rounding as in the prompt itself: titles of 13 and 15 characters get 6 and 5 rules a
    // side, and both boxes come out 27 wide.
    const int pad = (26 - static_cast<int>(title.size())) / 2;
    EXPECT_EQ(cells(s, 17, 42, 27), "┌" + hs(pad) + title + hs(pad) + "┐");
  }
}

TEST_F(DefineDialog, F5AnsweredNoComesBackToTheDialog) {
  // The first mark is taken while the End question is open, the second after the answer no, when
  // the dialog is reading keys again; 1 and Esc then let it return.
  HeadlessSession s("<F5><mark>n<mark>1<Esc>");
  char way = '0';
  std::string text;
  screen::defineDialog(way, text, 5, *final, *order);
  EXPECT_EQ(way, '1');
  EXPECT_EQ(text, screen::kEscText);
  EXPECT_NE(markLine(s, 0, 17).find(" END "), std::string::npos);
  EXPECT_EQ(markLine(s, 1, 17), screen::blanks(80));  // the End box is gone
  platform::present();
  EXPECT_EQ(cells(s, 12, 16, 50), "   [1] The matrix will be entered by keyboard     ");
}

TEST_F(DefineDialog, F5AnsweredYesEnds) {
  HeadlessSession s("<F5>y");
  char way = '0';
  std::string text;
  int code = -1;
  // The exception has to pass through defineDialog unchanged; if it were caught there, code would
  // stay -1.
  try {
    screen::defineDialog(way, text, 5, *final, *order);
  } catch (const platform::ProgramEnded& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(platform::screenBuffer(), *final);
}

}  // namespace
