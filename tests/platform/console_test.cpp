/*
 * Exercises the text console through the free functions of the platform layer, with a headless
 * session standing in for screen, keyboard and printer. Each test declares its HeadlessSession
 * before its first console call, and keyboard input is a script handed to the constructor. Output
 * is checked in the raw screen buffer, which counts cells from the whole screen's corner, while
 * cursor positions are relative to the current window. Bells, pauses, marks and printer text are
 * read back from the session's backend.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/headless.h"
#include "platform/platform.h"

namespace {

using platform::HeadlessSession;

// The text of one screen row as the console buffer holds it (CP437 bytes).
std::string rowText(int row, int from = 1, int to = 80) {
  std::string s;
  // A row takes 160 bytes: 80 cells of a character byte followed by its attribute byte. Row 3,
  // column 11 is therefore at 2 * 160 + 10 * 2 = 340.
  for (int c = from; c <= to; ++c)
    s += static_cast<char>(platform::screenBuffer()[(row - 1) * 160 + (c - 1) * 2]);
  return s;
}

// Takes the column first, unlike rowText, and reads the odd byte of the cell.
std::uint8_t attrAt(int col, int row) {
  return platform::screenBuffer()[(row - 1) * 160 + (col - 1) * 2 + 1];
}

TEST(Console, TextWrapsAtTheWindowEdgeAndScrollsOnlyTheWindow) {
  HeadlessSession s;
  platform::gotoXY(1, 1);
  platform::write("OUTSIDE-TOP");
  platform::gotoXY(1, 6);
  platform::write("OUTSIDE-BOTTOM");
  platform::setWindow(11, 3, 15, 5);  // 5 columns, 3 rows
  platform::write("abcdefghij");      // two full rows: the cursor wraps onto the third
  EXPECT_EQ(rowText(3, 11, 15), "abcde");
  EXPECT_EQ(rowText(4, 11, 15), "fghij");
  EXPECT_EQ(platform::whereX(), 1);
  EXPECT_EQ(platform::whereY(), 3);
  // The wrap after "o" finds no row left in the window, so "fghij" and "klmno" move up and XY
  // starts a blank row.
  platform::write("klmnoXY");  // fills row 5, then scrolls the window once
  EXPECT_EQ(rowText(3, 11, 15), "fghij");
  EXPECT_EQ(rowText(4, 11, 15), "klmno");
  EXPECT_EQ(rowText(5, 11, 15), "XY   ");
  EXPECT_EQ(rowText(1, 1, 11), "OUTSIDE-TOP");         // above the window: untouched
  EXPECT_EQ(rowText(6, 1, 14), "OUTSIDE-BOTTOM");      // below the window: untouched
  EXPECT_EQ(rowText(3, 1, 10), std::string(10, ' '));  // left of it: untouched
}

TEST(Console, LineEndsCursorQueriesAndClearing) {
  HeadlessSession s;
  platform::setWindow(5, 10, 20, 12);
  platform::writeLine("one");
  platform::write("two");
  EXPECT_EQ(platform::whereX(), 4);
  EXPECT_EQ(platform::whereY(), 2);
  platform::gotoXY(2, 1);
  platform::clearToEol();
  EXPECT_EQ(rowText(10, 5, 20), "o" + std::string(15, ' '));
  platform::gotoXY(30, 1);  // outside the window: the cursor stays
  EXPECT_EQ(platform::whereX(), 2);
  platform::gotoXY(1, 2);
  // With the cursor on the window's second row, "two" is pushed from screen row 11 to row 12.
  platform::insertLine();
  EXPECT_EQ(rowText(11, 5, 8), "    ");
  EXPECT_EQ(rowText(12, 5, 8), "two ");
  platform::clearWindow();
  EXPECT_EQ(rowText(12, 5, 20), std::string(16, ' '));
  EXPECT_EQ(platform::whereX(), 1);
  EXPECT_EQ(platform::whereY(), 1);
}

TEST(Console, ColoursFollowTheColourFlag) {
  HeadlessSession s;
  platform::setColourEnabled(true);
  struct Case {
    int bg, fg;
    std::uint8_t attr;
  };
  // The low three bits of bg go to bits 4-6, and 128 in fg sets the blink bit: {2, 135} gives 0x20
  // + 0x80 + 7 = 0xA7, and bg 9 counts as 1.
  const Case cases[] = {{1, 7, 0x17},   {2, 0, 0x20},  {7, 128, 0xF0},
                        {2, 135, 0xA7}, {0, 15, 0x0F}, {9, 3, 0x13}};
  for (const Case& c : cases) {
    platform::setColours(c.bg, c.fg);
    EXPECT_EQ(platform::textAttr(), c.attr) << c.bg << "," << c.fg;
  }
  // Without colour the look of a terminal without colours: reverse video on cyan and grey,
  // bright as bold, blink kept, a character in its own background blank.
  platform::setColourEnabled(false);
  const Case mono[] = {{1, 7, 0x07},  {2, 0, 0x07},   {4, 14, 0x0F},  {7, 0, 0x70},
                       {3, 15, 0x78}, {7, 128, 0xF0}, {2, 135, 0x87}, {1, 1, 0x00}};
  for (const Case& c : mono) {
    platform::setColours(c.bg, c.fg);
    EXPECT_EQ(platform::textAttr(), c.attr) << c.bg << "," << c.fg;
  }
  platform::write("x");
  EXPECT_EQ(attrAt(1, 1), 0x00);
  platform::setColourEnabled(true);
}

TEST(Console, BellAndControlCharacters) {
  HeadlessSession s;
  // The bell takes no cell. After "abcd" the return puts X over a, and the backspace steps back so
  // that Y replaces X.
  platform::write("ab\acd\rX\bY");
  EXPECT_EQ(s.backend().bells(), 1);
  EXPECT_EQ(rowText(1, 1, 5), "Ybcd ");
}

TEST(Console, LineInputEchoesAndEditsWithBackspace) {
  // F4 arrives as two bytes, 0 and 62 ('>'), and neither may enter the line. The two backspaces
  // after x then remove x and 3, leaving "1 " before "/4".
  HeadlessSession s("1 2<BS>3<F4>x<BS><BS>/4<Enter>");
  platform::setWindow(5, 8, 70, 22);
  std::string line = platform::readLine();
  EXPECT_EQ(line, "1 /4");
  EXPECT_EQ(rowText(8, 5, 12), "1 /4    ");
  EXPECT_EQ(platform::whereY(), 2);  // Enter moved to the next line
  EXPECT_EQ(platform::whereX(), 1);
}

TEST(Console, KeysArriveAsTheDosKeyStream) {
  HeadlessSession s("a<F1><Alt-T><Enter><Esc><Left><200>");
  // Extended keys take two reads, a 0 and then the scan code, so F1 is 0, 59. A read past the
  // script's end throws instead of waiting.
  const int expected[] = {'a', 0, 59, 0, 20, 13, 27, 0, 75, 200};
  for (int k : expected) EXPECT_EQ(platform::readKey(), k);
  EXPECT_FALSE(platform::keyPressed());
  EXPECT_THROW(platform::readKey(), platform::ScriptExhausted);
}

TEST(Console, PausesAreInstantButRecordedAndMarksCaptureTheScreen) {
  // The mark is captured when readKey reaches it in the script, not when the session is built, so
  // it already holds "hello".
  HeadlessSession s("<mark>k");
  platform::write("hello");
  platform::pause(3000);
  platform::pause(1);
  EXPECT_EQ(s.backend().pausedMs(), 3001);
  EXPECT_EQ(platform::readKey(), 'k');
  ASSERT_EQ(s.backend().marks().size(), 1u);
  EXPECT_EQ(s.backend().marks()[0].substr(0, 5), "hello");
}

TEST(Console, EmitWritesToTheScreenOrThePrinter) {
  HeadlessSession s;
  platform::emit(false, "printed");
  platform::emitLineEnd(false);
  platform::emit(true, "shown");
  EXPECT_EQ(s.backend().printerText(), "printed\n");
  // "shown" starting in column 1 also proves that the printer output neither echoed nor moved the
  // cursor.
  EXPECT_EQ(rowText(1, 1, 5), "shown");
}

TEST(Console, TheEndOfTheProgramIsIntercepted) {
  HeadlessSession s;
  // runtimeError must leave by throwing ProgramEnded, which carries the exit code and message;
  // reaching FAIL means it came back to its caller.
  try {
    platform::runtimeError(platform::kDiskReadError, "ZOR.DTA: too short");
    FAIL() << "runtimeError returned";
  } catch (const platform::ProgramEnded& e) {
    EXPECT_EQ(e.code, 100);
    EXPECT_EQ(e.stderrText, "mcalc: run-time error 100: ZOR.DTA: too short\n");
  }
}

}  // namespace
