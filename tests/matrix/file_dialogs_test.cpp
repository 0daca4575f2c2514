#include "matrix/file_dialogs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "base/catalog_format.h"
#include "base/file_io.h"
#include "base/matrix_file.h"
#include "matrix/internal.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/terminal.h"
#include "screen/dialogs.h"
#include "test_support.h"

namespace {

using platform::HeadlessSession;
using testing_support::ScratchDir;

base::MatrixBytes bytesOf(const Matrix& m) {
  base::MatrixBytes b{};
  base::matrixToBytes(m, b);
  return b;
}

Matrix square(int n, int seed = 1) {
  Matrix m;
  m.rows = m.cols = static_cast<std::uint8_t>(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m.cell(i, j) = static_cast<Real>(seed * 1000 + i * 21 + j) / 3;
  return m;
}

std::string repeat(const std::string& keys, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += keys;
  return out;
}

// Columns [col, col + width) of a screen row as UTF-8, from the presented screen or a mark.
std::string cells(HeadlessSession& s, int row, int col, int width) {
  std::string bytes;
  for (int c = col; c < col + width; ++c) bytes += static_cast<char>(s.backend().charAt(c, row));
  return platform::cp437ToUtf8(bytes);
}
std::string markRow(HeadlessSession& s, std::size_t mark, int row) {
  const std::string& text = s.backend().marks().at(mark);
  std::size_t pos = 0;
  for (int r = 1; r < row; ++r) pos = text.find('\n', pos) + 1;
  return text.substr(pos, text.find('\n', pos) - pos);
}

// A catalog MAT of `count` lines M1 .. Mcount, each a 2 x 2 matrix.
void writeCatalog(int count) {
  std::string text;
  for (int k = 1; k <= count; ++k) text += base::catalogLine("M" + std::to_string(k), 2, 2);
  ASSERT_TRUE(base::replaceFile("MAT", text));
}

class Disk : public ::testing::Test {
 protected:
  void SetUp() override { platform::setColourEnabled(true); }
  void TearDown() override { platform::setColourEnabled(true); }
  ScratchDir dir_;
};

// Picker rows: list row r (1..20) is screen row r + 2; entries start at screen column 6.
constexpr int kListTop = 3;
std::string listRow(HeadlessSession& s, std::size_t mark, int r) {
  return markRow(s, mark, kListTop + r - 1).substr(4, 20);  // after "│" (3 bytes) and a blank
}

TEST_F(Disk, PickerFrame) {
  writeCatalog(3);
  HeadlessSession s("<mark><Esc>");
  EXPECT_EQ(matrix::pickFromCatalog(), "");
  const std::string top = "┌─ Matrizes no disco ─┐", bottom = "└─ Use ↑ ↓ ENTER ESC ─┘";
  EXPECT_EQ(markRow(s, 0, 1).substr(0, top.size() + 1), top + " ");
  for (int row = 2; row <= 23; ++row) {
    const std::string line = markRow(s, 0, row);
    EXPECT_EQ(line.substr(0, 3), "│") << row;
    EXPECT_EQ(line.find("│", 3), 3u + 21u) << row;  // 21 columns between the sides
  }
  EXPECT_EQ(markRow(s, 0, 24).substr(0, bottom.size() + 1), bottom + " ");
  EXPECT_EQ(listRow(s, 0, 1), "   M1        2x 2   ");
  EXPECT_EQ(listRow(s, 0, 3), "   M3        2x 2   ");
  EXPECT_EQ(listRow(s, 0, 4), std::string(20, ' '));
  EXPECT_EQ(s.backend().attrAt(1, 1), 0x70);
  EXPECT_EQ(s.backend().attrAt(25, 1), 0x07);  // the window is 24 columns, the frame 23
  const platform::Window w = platform::window();
  EXPECT_EQ(w.left, 42);
  EXPECT_EQ(w.top, 17);
  EXPECT_EQ(w.right, 70);
  EXPECT_EQ(w.bottom, 19);
  EXPECT_EQ(platform::whereX(), 5);
  EXPECT_EQ(platform::whereY(), 2);
}

// 25 entries: down to entry 21 the page scrolls to entries 2..21 with the highlight on its last
// line; Up at entry 1 and Down at entry 25 change nothing; other keys are ignored.
TEST_F(Disk, PickerPagesAndLimits) {
  writeCatalog(25);
  HeadlessSession s("<Up><mark>" + repeat("<Down>", 20) + "<mark>x<F1>" + repeat("<Down>", 9) +
                    "<mark><Enter>");
  EXPECT_EQ(matrix::pickFromCatalog(), "M25     ");
  EXPECT_EQ(listRow(s, 0, 1), "   M1        2x 2   ");
  EXPECT_EQ(listRow(s, 0, 20), "   M20       2x 2   ");
  EXPECT_EQ(listRow(s, 1, 1), "   M2        2x 2   ");
  EXPECT_EQ(listRow(s, 1, 20), "   M21       2x 2   ");
  EXPECT_EQ(listRow(s, 2, 1), "   M6        2x 2   ");
  EXPECT_EQ(listRow(s, 2, 20), "   M25       2x 2   ");
  // The last page as presented: the highlight, light grey on black, covers the entry only.
  EXPECT_EQ(s.backend().attrAt(5, 22), 0x70);
  for (int col = 6; col < 6 + 14; ++col) EXPECT_EQ(s.backend().attrAt(col, 22), 0x07) << col;
  EXPECT_EQ(s.backend().attrAt(20, 22), 0x70);
  EXPECT_EQ(s.backend().attrAt(6, 21), 0x70);
}

TEST_F(Disk, PickerHighlightFollowsTheSelection) {
  writeCatalog(5);
  HeadlessSession s("<Down><Down><Enter>");
  EXPECT_EQ(matrix::pickFromCatalog(), "M3      ");
  EXPECT_EQ(s.backend().attrAt(6, kListTop), 0x70);
  EXPECT_EQ(s.backend().attrAt(6, kListTop + 2), 0x07);
}

TEST_F(Disk, PickerListsTheFirst100Of130Lines) {
  writeCatalog(130);
  HeadlessSession s(repeat("<Down>", 120) + "<mark><Enter>");
  EXPECT_EQ(matrix::pickFromCatalog(), "M100    ");
  EXPECT_EQ(listRow(s, 0, 20), "   M100      2x 2   ");
}

// The highlight writes the entry right-justified in 8 columns; an empty catalog is one empty
// entry; control characters of a damaged catalog are shown as '?' and do not ring the bell.
TEST_F(Disk, PickerShortAndOddEntries) {
  {
    ASSERT_TRUE(base::replaceFile("MAT", "AB\r\nA\aB\bC\r\n"));
    HeadlessSession s("<mark><Down><Enter>");
    EXPECT_EQ(matrix::pickFromCatalog(), "A\aB\bC");
    EXPECT_EQ(listRow(s, 0, 1), "         AB         ");
    EXPECT_EQ(listRow(s, 0, 2), "   A?B?C            ");
    EXPECT_EQ(s.backend().bells(), 0);
  }
  {
    ASSERT_TRUE(base::replaceFile("MAT", ""));
    HeadlessSession s("<Down><mark><Enter>");
    EXPECT_EQ(matrix::pickFromCatalog(), "");
    EXPECT_EQ(listRow(s, 0, 1), std::string(20, ' '));
  }
}

// Without colour (ZOR.DTA byte 2 = 0, or a terminal without colours) the selected entry is the
// one line of the list not in reverse video; the frame and the other entries are.
TEST_F(Disk, PickerInMonochromeMarksTheSelection) {
  writeCatalog(3);
  for (const bool colourFlag : {false, true}) {
    platform::setColourEnabled(colourFlag);
    HeadlessSession s("<Down><Enter>");
    EXPECT_EQ(matrix::pickFromCatalog(), "M2      ");
    const auto reverse = [&](int col, int row) {
      return platform::monoLook(s.backend().attrAt(col, row)).reverse;
    };
    EXPECT_TRUE(reverse(1, 1)) << colourFlag;
    EXPECT_TRUE(reverse(2, kListTop + 1)) << colourFlag;
    for (int col = 6; col < 6 + 8; ++col) {
      EXPECT_TRUE(reverse(col, kListTop)) << colourFlag << " " << col;
      EXPECT_FALSE(reverse(col, kListTop + 1)) << colourFlag << " " << col;
      EXPECT_TRUE(reverse(col, kListTop + 2)) << colourFlag << " " << col;
    }
  }
  platform::setColourEnabled(true);
}

// Without a catalog the picker shows error 3; a MAT that is there but does not open (a FIFO,
// refused at once and never waited on) names the cause.
TEST_F(Disk, PickerWithoutCatalogShowsError3OrTheCause) {
  struct Case {
    bool fifo;
    const char* box;
    std::size_t at;
  };
  const Case cases[] = {{false, "*** ERROR: File not found (MAT) ***", 11},
                        {true, "*** ERROR: MAT: not a regular file ***", 10}};
  for (const Case& c : cases) {
    std::remove("MAT");
    if (c.fifo) {
      ASSERT_EQ(::mkfifo("MAT", 0600), 0);
    }
    HeadlessSession s("x");
    EXPECT_EQ(matrix::pickFromCatalog(), "");
    EXPECT_EQ(s.backend().bells(), 1);
    EXPECT_EQ(cells(s, 22, 11, 58).find(c.box), c.at) << c.box;
    EXPECT_EQ(s.backend().keysLeft(), 0u);
  }
}

TEST_F(Disk, LoadByNameCutsAtThePoint) {
  const Matrix foo = square(3);
  ASSERT_TRUE(base::writeMatrixFile("foo.MAT", foo));
  HeadlessSession s;
  platform::gotoXY(10, 5);
  Matrix m = square(6, 2);
  bool failed = false;
  matrix::loadMatrix(m, "foo.txt", failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(bytesOf(m), bytesOf(foo));
  platform::present();
  EXPECT_EQ(cells(s, 5, 10, 11), "Loading... ");
}

// Asked mode: the question at the cursor, the name read as a whole line, then the whole screen
// cleared and the cursor back where the question stood.
TEST_F(Disk, LoadAsksForAMissingName) {
  ASSERT_TRUE(base::writeMatrixFile("FOO.MAT", square(4)));
  HeadlessSession s("<mark>FOO<Enter>");
  platform::write("something on the screen");
  platform::gotoXY(3, 4);
  Matrix m = square(2, 5);
  bool failed = false;
  matrix::loadMatrix(m, "", failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(m.rows, 4);
  EXPECT_EQ(markRow(s, 0, 4).substr(0, 18), "  Nome da matrix? ");
  platform::present();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(cells(s, row, 1, 80), std::string(80, ' ')) << row;
  EXPECT_EQ(platform::whereX(), 3);
  EXPECT_EQ(platform::whereY(), 4);
}

// Every file that cannot give a working matrix: error 2, the failure flag, M as it was.
TEST_F(Disk, RefusedFilesLeaveMUnchanged) {
  auto record = [](int rows, int cols, Real cell) {
    Matrix r = square(3);
    r.rows = static_cast<std::uint8_t>(rows);
    r.cols = static_cast<std::uint8_t>(cols);
    r.cell(1, 1) = cell;
    const base::MatrixBytes b = bytesOf(r);
    return std::vector<std::uint8_t>(b.begin(), b.end());
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;  // empty: made by `special`
    int special;                      // 0 none, 1 missing, 2 FIFO, 3 directory
  };
  const Case cases[] = {
      {"missing", {}, 1},
      {"FIFO", {}, 2},
      {"directory", {}, 3},
      {"short", std::vector<std::uint8_t>(4201, 3), 0},
      {"one byte", std::vector<std::uint8_t>(1, 3), 0},
      {"0 x 0", record(0, 0, 1), 0},
      {"1 x 1", record(1, 1, 1), 0},
      {"21 x 21", record(21, 21, 1), 0},
      {"3 x 4", record(3, 4, 1), 0},
      {"NaN", record(3, 3, std::numeric_limits<Real>::quiet_NaN()), 0},
      {"infinity", record(3, 3, std::numeric_limits<Real>::infinity()), 0},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all("BAD.MAT");
    if (c.special == 2) {
      ASSERT_EQ(::mkfifo("BAD.MAT", 0600), 0);
    }
    if (c.special == 3) {
      ASSERT_EQ(::mkdir("BAD.MAT", 0700), 0);
    }
    if (c.special == 0) ScratchDir::writeBytes("BAD.MAT", c.bytes);
    for (int order : {3, 6}) {
      HeadlessSession s("x");
      platform::gotoXY(10, 5);
      const Matrix before = square(order);
      Matrix m = before;
      bool failed = false;
      matrix::loadMatrix(m, "BAD", failed);
      EXPECT_TRUE(failed) << c.what;
      EXPECT_EQ(bytesOf(m), bytesOf(before)) << c.what;
      EXPECT_EQ(s.backend().bells(), 1) << c.what;
      EXPECT_EQ(s.backend().keysLeft(), 0u) << c.what;
      // Layout 2 (columns 10-71) while M has at most 5 rows, layout 1 (11-69) otherwise.
      const std::string field = order <= 5 ? cells(s, 22, 10, 62) : cells(s, 22, 11, 59);
      EXPECT_EQ(field, std::string(order <= 5 ? 19 : 18, ' ') + "*** READING ERROR *** " +
                           std::string(order <= 5 ? 20 : 18, ' ') + " ")
          << c.what << " order " << order;
      EXPECT_EQ(cells(s, 5, 10, 10), std::string(10, ' ')) << c.what;  // no "Loading..."
    }
  }
}

TEST_F(Disk, LoadFromThePicker) {
  ASSERT_TRUE(base::writeMatrixFile("FOO.MAT", square(3)));
  ASSERT_TRUE(base::writeMatrixFile("BAR.MAT", square(5)));
  ASSERT_TRUE(
      base::replaceFile("MAT", base::catalogLine("FOO", 3, 3) + base::catalogLine("BAR", 5, 5)));
  HeadlessSession s("<Down><Enter>");
  Matrix m = square(2);
  bool failed = false;
  matrix::loadMatrix(m, "m*", failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(bytesOf(m), bytesOf(square(5)));
  platform::present();
  EXPECT_EQ(cells(s, 18, 46, 10), "Loading...");  // (5, 2) of the window (42, 17, 70, 19)
}

// Esc in the picker: the screen from before comes back and " Matrix name? " asks for a name.
TEST_F(Disk, EscInThePickerAsksForAName) {
  writeCatalog(3);
  ASSERT_TRUE(base::writeMatrixFile("FOO.MAT", square(4)));
  HeadlessSession s("<Esc><mark>FOO<Enter>");
  platform::gotoXY(30, 10);
  platform::write("BEHIND THE PICKER");
  Matrix m = square(2);
  bool failed = false;
  matrix::loadMatrix(m, "?", failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(m.rows, 4);
  EXPECT_EQ(markRow(s, 0, 10).substr(29, 17), "BEHIND THE PICKER");
  EXPECT_EQ(markRow(s, 0, 1).substr(0, 1), " ");  // the picker's frame is gone
  EXPECT_NE(markRow(s, 0, 17).find(" Matrix name? "), std::string::npos);
  platform::present();
  EXPECT_EQ(cells(s, 18, 47, 10), "Loading...");  // after the prompt the cursor is at (6, 2)
}

// No MAT: error 3, then as on Esc; an Esc in the prompt is the name Esc, which fails: error 2.
TEST_F(Disk, MissingCatalogThenEscFailsTheLoad) {
  HeadlessSession s("<mark>x<mark><Esc><mark>y");
  Matrix m = square(3);
  bool failed = false;
  matrix::loadMatrix(m, "*", failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(bytesOf(m), bytesOf(square(3)));
  EXPECT_NE(markRow(s, 0, 22).find("*** ERROR: File not found (MAT) ***"), std::string::npos);
  EXPECT_EQ(markRow(s, 1, 22).find("***"), std::string::npos);
  EXPECT_NE(markRow(s, 1, 17).find(" Matrix name? "), std::string::npos);
  EXPECT_NE(markRow(s, 2, 22).find("*** READING ERROR *** "), std::string::npos);
  EXPECT_EQ(s.backend().bells(), 2);
}

// A catalog entry that is itself a wildcard opens the picker again.
TEST_F(Disk, WildcardFromThePickerOpensItAgain) {
  ASSERT_TRUE(base::replaceFile("MAT", "A*\r\nFOO\r\n"));
  ASSERT_TRUE(base::writeMatrixFile("FOO.MAT", square(2)));
  HeadlessSession s("<Enter><Down><Enter>");
  Matrix m = square(3);
  bool failed = false;
  matrix::loadMatrix(m, "*", failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(m.rows, 2);
}

TEST_F(Disk, SaveWritesTheWholeRecord) {
  HeadlessSession s;
  platform::gotoXY(20, 7);
  Matrix m = square(2);
  m.cell(5, 5) = 42;  // outside the matrix, written all the same
  ASSERT_TRUE(base::writeMatrixFile("old.MAT", square(7)));
  const screen::ScreenImage restore{};
  matrix::saveMatrix(m, 1, "old.new", restore);
  const std::vector<std::uint8_t> file = ScratchDir::readBytes("old.MAT");
  const base::MatrixBytes want = bytesOf(m);
  EXPECT_EQ(file, std::vector<std::uint8_t>(want.begin(), want.end()));
  platform::present();
  EXPECT_EQ(cells(s, 7, 20, 10), "Saving... ");
  EXPECT_EQ(s.backend().bells(), 0);
}

TEST_F(Disk, SaveAsksForAMissingName) {
  HeadlessSession s("<mark>NEW<Enter>");
  platform::gotoXY(3, 4);
  const screen::ScreenImage restore{};
  matrix::saveMatrix(square(3), 2, "", restore);
  EXPECT_EQ(markRow(s, 0, 4).substr(0, 15), "  Matrix name? ");
  Matrix back;
  ASSERT_EQ(base::readMatrixFile("NEW.MAT", back), base::MatrixFileStatus::ok);
  EXPECT_EQ(bytesOf(back), bytesOf(square(3)));
  platform::present();
  EXPECT_EQ(cells(s, 4, 1, 80), std::string(80, ' '));
  EXPECT_EQ(platform::whereX(), 3);
  EXPECT_EQ(platform::whereY(), 4);
}

// A file that cannot be written: the caller's picture comes back, then error 1 in the layout
// the mode and the order choose; whatever stood under that name stays as it was.
TEST_F(Disk, FailedSaveRestoresTheScreenAndKeepsTheOldFile) {
  ASSERT_EQ(::mkdir("DIR.MAT", 0700), 0);
  ASSERT_TRUE(base::writeMatrixFile("RO.MAT", square(4)));
  ASSERT_EQ(::chmod("RO.MAT", 0444), 0);
  struct Case {
    int mode, order, layout;
    const char* name;
  };
  const Case cases[] = {{2, 3, 1, "DIR"}, {1, 3, 2, "DIR"}, {1, 5, 2, "RO"}, {1, 6, 1, "RO"},
                        {2, 8, 1, "DIR"}, {1, 2, 2, "m*"},  {1, 2, 2, "a/b"}};
  screen::ScreenImage restore{};
  for (std::size_t p = 0; p < restore.size(); p += 2) {
    restore[p] = 'R';
    restore[p + 1] = 0x1E;
  }
  for (const Case& c : cases) {
    HeadlessSession s("x");
    matrix::saveMatrix(square(c.order), c.mode, c.name, restore);
    EXPECT_EQ(s.backend().bells(), 1) << c.name;
    EXPECT_EQ(cells(s, 10, 1, 80), std::string(80, 'R')) << c.name;
    const int left = c.layout == 1 ? 11 : 10, width = c.layout == 1 ? 58 : 61;
    EXPECT_NE(cells(s, 22, left, width).find("*** WRITING ERROR *** "), std::string::npos);
    EXPECT_EQ(cells(s, 22, left - 1, 1), "R") << c.name << " layout " << c.layout;
    EXPECT_EQ(cells(s, 22, left + width, 1), "R") << c.name << " layout " << c.layout;
  }
  EXPECT_TRUE(std::filesystem::is_directory("DIR.MAT"));
  Matrix m;
  ASSERT_EQ(base::readMatrixFile("RO.MAT", m), base::MatrixFileStatus::ok);
  EXPECT_EQ(bytesOf(m), bytesOf(square(4)));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2);
}

// Saved and loaded again, a matrix comes back bit for bit, whatever its values.
TEST_F(Disk, SaveThenLoadIsBitForBit) {
  Matrix m = square(20, 9);
  m.cell(1, 1) = -0.0L;
  m.cell(2, 2) = std::numeric_limits<Real>::denorm_min();
  m.cell(3, 3) = std::numeric_limits<Real>::max();
  m.cell(4, 4) = 1.0L / 3;
  const screen::ScreenImage restore{};
  HeadlessSession s;
  matrix::saveMatrix(m, 1, "BIG", restore);
  EXPECT_EQ(ScratchDir::readBytes("BIG.MAT").size(), 4202u);
  Matrix back;
  bool failed = false;
  matrix::loadMatrix(back, "BIG", failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(bytesOf(back), bytesOf(m));
}

TEST(DiskNames, TheCallersCharacterCheck) {
  for (char c : std::string("\"+,/;<=>[]^|")) EXPECT_FALSE(matrix::isFileNameChar(c)) << c;
  for (char c : std::string("\x1b !#$%&'()*-.09:?@AZ\\_`az{}~"))
    EXPECT_TRUE(matrix::isFileNameChar(c)) << c;
  EXPECT_FALSE(matrix::isFileNameChar('\x7f'));
  EXPECT_FALSE(matrix::isFileNameChar('\n'));
}

}  // namespace
