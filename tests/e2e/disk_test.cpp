// Matrix files through the whole program: every matrix result saved with F2 and loaded again is
// the same record bit for bit; files that are no usable matrix cost an error box and leave M as
// it was; hostile names never reach outside the current directory; a save that cannot be
// written (read-only file, FIFO, directory, full disk) leaves what was there; the picker on a
// long or hostile catalog.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "base/matrix.h"
#include "base/matrix_file.h"
#include "e2e/run_support.h"
#include "jordan/jordan.h"
#include "matrix/algorithms.h"
#include "shell/shell_support.h"
#include "special_files.h"
#include "spectral/spectral.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

using e2e::McalcRun;
using e2e::runMcalc;

bool holds(const McalcRun& r, std::size_t mark, const std::string& text) {
  return mark < r.marks.size() && r.marks[mark].find(text) != std::string::npos;
}

std::vector<std::uint8_t> recordOf(const Matrix& m) {
  base::MatrixBytes bytes{};
  base::matrixToBytes(m, bytes);
  return {bytes.begin(), bytes.end()};
}

void writeRecord(const std::string& name, const Matrix& m) {
  ScratchDir::writeBytes(name, recordOf(m));
}

std::size_t entriesHere() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("."), {}));
}

constexpr const char* kReadingError = "*** READING ERROR ***";
constexpr const char* kWritingError = "*** WRITING ERROR ***";
constexpr const char* kDialog = "SELECT THE WAY TO DEFINE THE MATRIX M";
constexpr const char* kMenuKeys = "F1: Help  F2: Save    F3: New matrix    F4: Rat.  F5: End";

// The results of M as the screens compute them, from the same algorithms.
Matrix inverseOf(const Matrix& m) {
  Matrix r = m;
  bool ok = false;
  matrix::checkedInverse(r, ok);
  EXPECT_TRUE(ok);
  return r;
}
Matrix triangularOf(const Matrix& m, matrix::PivotRule rule) {
  Matrix r = m;
  matrix::echelonForm(r, rule);
  return r;
}
Matrix powerOf(const Matrix& m, int n) {
  Matrix r = m;
  bool ok = false;
  matrix::matrixPower(r, n, ok);
  EXPECT_TRUE(ok);
  return r;
}
Matrix similarOf(const Matrix& m, const Matrix& p) {
  Matrix q = inverseOf(p);
  matrix::multiply(q, m, q);
  matrix::multiply(q, p, q);
  return q;
}

// The Jordan form (and, when `basis`, the basis related to it) as operation 9 computes them.
Matrix jordanOf(const Matrix& m, bool basis) {
  const spectral::EigenvalueList l =
      spectral::computeEigenvalues(m, spectral::characteristicPolynomial(m));
  spectral::Exponents e{};
  spectral::minimalPolynomialExponents(m, l, e);
  jordan::JordanStructure s;
  EXPECT_EQ(jordan::analyseJordanBlocks(m, l, e, s), jordan::Refusal::none);
  if (!basis) return jordan::buildJordanMatrix(s, m.rows, l, e);
  Matrix q;
  bool ok = false;
  jordan::buildJordanBasis(m, s, e, q, ok);
  EXPECT_TRUE(ok);
  return q;
}

// Each matrix result saved with F2 from its screen holds exactly the record of the result (all
// 4202 bytes); loading that file (mcalc 2 NAME) and saving M again from the menu gives the same
// bytes, so nothing is lost on the way in either. Entries like 1/21 make every bit count.
TEST(Disk, EveryMatrixResultSavedWithF2LoadsBackBitForBit) {
  struct Layout {
    const char* label;
    Matrix m, p;
    matrix::PivotRule rule;
  };
  const Layout layouts[] = {
      {"small 3x3", shell_test::square(3, {3, 1, 0, 1, 3, 1, 0, 1, 3}),
       shell_test::square(3, {1, 2, 0, 0, 1, 0, 1, 0, 1}), matrix::PivotRule::First},
      {"large 7x7", shell_test::lowerBidiagonal(7, 3, 1), shell_test::lowerBidiagonal(7, 1, 2),
       matrix::PivotRule::Largest},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.label);
    ScratchDir dir(true);
    writeRecord("PFILE.MAT", l.p);
    struct Result {
      const char* keys;  // from the menu to the open screen
      const char* name;
      Matrix expected;
    };
    const Result results[] = {
        {"1", "INV", inverseOf(l.m)},
        {"2", "TRI", triangularOf(l.m, l.rule)},
        {"53<Enter>", "POW", powerOf(l.m, 3)},
        {"5-2<Enter>", "NEG", powerOf(l.m, -2)},
        {"62PFILE<Enter>", "SIM", similarOf(l.m, l.p)},
        {"9", "JOR", jordanOf(l.m, false)},
    };
    std::string keys = shell_test::typedRows(l.m);
    for (const Result& r : results) keys += std::string(r.keys) + "<F2>" + r.name + "<Enter><F7>";
    // The basis view of the small layout takes one key, F2 here, then the Jordan form returns.
    const bool small = l.m.rows <= 5;
    if (small) keys += "9<F10><F2>JBASIS<Enter><F7>";
    const std::string order = std::to_string(l.m.rows);
    ASSERT_EQ(runMcalc({"1", order}, keys + "<F5>y").outcome, "0");

    for (const Result& r : results) {
      SCOPED_TRACE(r.name);
      const std::string file = std::string(r.name) + ".MAT";
      const auto saved = ScratchDir::readBytes(file);
      EXPECT_EQ(saved.size(), 4202u);
      EXPECT_EQ(saved, recordOf(r.expected));
      ASSERT_EQ(runMcalc({"2", r.name}, "<F2>AGAIN<Enter><F5>y").outcome, "0");
      EXPECT_EQ(ScratchDir::readBytes("AGAIN.MAT"), saved);
    }
    if (small) {
      EXPECT_EQ(ScratchDir::readBytes("JBASIS.MAT"), recordOf(jordanOf(l.m, true)));
    }
  }
  // A 2x2 sample loaded and saved from the menu: the whole record, 4202 bytes, unchanged.
  ScratchDir dir(true);
  ASSERT_EQ(runMcalc({"2", "ROTATE2"}, "<F2>COPY<Enter><F5>y").outcome, "0");
  EXPECT_EQ(fs::file_size("COPY.MAT"), 4202u);
  EXPECT_EQ(ScratchDir::readBytes("COPY.MAT"), ScratchDir::readBytes("ROTATE2.MAT"));
}

// Files that hold no matrix the calculator can work with: error 2, and M stays as it was. As M
// (mcalc 2 BAD) the definition dialog follows; as P of operation 6 (small and large layout)
// the menu comes back unchanged, and M saved afterwards is still the typed record.
TEST(Disk, RefusedFilesShowError2AndLeaveMAsItWas) {
  Matrix nan3 = shell_test::square(3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  nan3.cell(2, 3) = std::numeric_limits<Real>::quiet_NaN();
  Matrix inf3 = shell_test::square(3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  inf3.cell(3, 3) = -std::numeric_limits<Real>::infinity();
  Matrix big = shell_test::lowerBidiagonal(20, 1, 0);
  big.rows = big.cols = 21;
  Matrix wide = shell_test::square(3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  wide.cols = 4;
  struct Case {
    const char* label;
    std::vector<std::uint8_t> bytes;  // empty: made by `special`
    testing_support::Special special;
  };
  const Case cases[] = {
      {"a record of 21x21", recordOf(big), {}},
      {"NaN in a cell", recordOf(nan3), {}},
      {"an infinite cell", recordOf(inf3), {}},
      {"3x4, not square", recordOf(wide), {}},
      {"0x0", recordOf(Matrix{}), {}},
      {"shorter than one record", std::vector<std::uint8_t>(4201, 0), {}},
      {"a directory", {}, testing_support::Special::Directory},
      {"a FIFO", {}, testing_support::Special::Fifo},
  };
  const Matrix small = shell_test::square(3, {2, 1, 0, 1, 3, 1, 0, 1, 2});
  const Matrix large = shell_test::lowerBidiagonal(7, 2, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir(true);
    if (c.bytes.empty())
      ASSERT_TRUE(testing_support::makeSpecial("BAD.MAT", c.special));
    else
      ScratchDir::writeBytes("BAD.MAT", c.bytes);
    // A FIFO opened the blocking way would wait here for ever: the alarm ends the test instead.
    ::alarm(60);
    const McalcRun asM = runMcalc({"2", "BAD"}, "<mark>x<mark><F5>y");
    EXPECT_EQ(asM.outcome, "0");
    EXPECT_TRUE(holds(asM, 0, kReadingError)) << asM.marks.at(0);
    EXPECT_TRUE(holds(asM, 1, kDialog)) << "the dialog follows, without the title";

    for (const Matrix* m : {&small, &large}) {
      const std::string order = std::to_string(m->rows);
      const McalcRun asP = runMcalc({"1", order}, shell_test::typedRows(*m) +
                                                      "<mark>62BAD<Enter><mark>x<mark>"
                                                      "<F2>KEPT<Enter><F5>y");
      EXPECT_EQ(asP.outcome, "0");
      EXPECT_TRUE(holds(asP, 1, kReadingError)) << asP.marks.at(1);
      ASSERT_EQ(asP.marks.size(), 3u);
      EXPECT_EQ(asP.marks[2], asP.marks[0]) << "the menu as it was";
      EXPECT_EQ(ScratchDir::readBytes("KEPT.MAT"), recordOf(*m)) << "M is unchanged";
    }
    ::alarm(0);
  }
}

// Names from the command line are taken unchanged, so they are where a path could slip in.
// Only files of the current directory are read: '/' never passes, ':' and '\' are ordinary
// characters, a name is cut at its first '.' and to 8 characters, trailing blanks dropped.
TEST(Disk, NamesNeverReachOutsideTheCurrentDirectory) {
  ScratchDir dir(true);
  fs::create_directory("sub");
  const Matrix rotation = shell_test::square(2, {0, -1, 1, 0});
  const Matrix twos = shell_test::square(2, {2, 2, 2, 2});
  writeRecord("sub/FOO.MAT", twos);
  writeRecord("sub\\FOO.MAT", rotation);
  writeRecord("C:FOO.MAT", rotation);
  struct Case {
    std::string name;
    bool loads;  // the rotation ROTATE2 (or one of its copies above) becomes M
  };
  const Case cases[] = {
      {"sub/FOO", false},
      {"../FOO", false},
      {"./ROTATE2", false},
      {"x/../ROTATE2", false},
      {fs::absolute("sub/FOO").string(), false},
      {"sub\\FOO", true},
      {"C:FOO", true},
      {"ROTATE2.TXT", true},
      {"ROTATE2   ", true},
      {"ROTATE2XYZ", false},                        // ROTATE2X.MAT
      {"ROTATE2 " + std::string(5000, 'x'), true},  // ROTATE2.MAT
      {"ROTATE2" + std::string(5000, '2'), false},  // ROTATE22.MAT
      {"ROTATE2", true},
      {"   ", false},
      {".", false},
      {"\x1b", false},
      {"ROT\x07TE2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 40));
    const McalcRun r = runMcalc({"2", c.name}, "<mark>x<mark><F5>y");
    if (c.loads) {
      EXPECT_TRUE(holds(r, 0, "│    0   -1  │")) << r.marks.at(0);
      EXPECT_TRUE(holds(r, 0, kMenuKeys));
    } else {
      EXPECT_TRUE(holds(r, 0, kReadingError)) << r.marks.at(0);
      EXPECT_TRUE(holds(r, 1, kDialog));
    }
  }
  // Eight characters and more: the first eight name the file, as on DOS.
  ASSERT_EQ(runMcalc({"2", "ROTATE2"}, "<F2>LONGNAME123<Enter><F5>y").outcome, "0");
  EXPECT_TRUE(fs::exists("LONGNAME.MAT"));
  EXPECT_TRUE(holds(runMcalc({"2", "LONGNAMEZZZ"}, "<mark><F5>y"), 0, "│    0   -1  │"));
  // A save asked for at the cursor (the prompt answered with an empty line) is not checked by
  // the prompt: the path is refused there as well, and nothing lands in sub/.
  const McalcRun asked = runMcalc({"2", "ROTATE2"}, "<F2><Enter>sub/NEW<Enter><mark>x<F5>y");
  EXPECT_TRUE(holds(asked, 0, kWritingError)) << asked.marks.at(0);
  EXPECT_FALSE(fs::exists("sub/NEW.MAT"));
}

// A save that cannot be written shows error 1 over the restored screen and leaves what was
// there exactly as it was, with no temporary file left behind: a read-only file, a FIFO, a
// directory, and a disk that is full (the file-size limit makes every write past 4000 bytes
// fail, as ENOSPC would; SIGXFSZ is ignored as the terminal backend ignores it).
TEST(Disk, AFailedSaveLeavesWhatWasThere) {
  struct Case {
    const char* label;
    const char* name;
    bool fullDisk;
  };
  const Case cases[] = {
      {"read-only EIGEN3.MAT", "EIGEN3", false},  {"FIFO.MAT", "FIFO", false},
      {"directory DIR.MAT", "DIR", false},        {"full disk, over EIGEN3.MAT", "EIGEN3", true},
      {"full disk, a new file", "NEWFILE", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir(true);
    ASSERT_EQ(::chmod("EIGEN3.MAT", c.fullDisk ? 0644 : 0444), 0);
    ASSERT_TRUE(testing_support::makeSpecial("FIFO.MAT", testing_support::Special::Fifo));
    ASSERT_TRUE(testing_support::makeSpecial("DIR.MAT", testing_support::Special::Directory));
    const auto eigen3 = ScratchDir::readBytes("EIGEN3.MAT");
    const std::size_t entries = entriesHere();
    const std::string keys = std::string("<mark><F2>") + c.name + "<Enter><mark>x<mark><F5>y";
    // In a child process, so that the file-size limit stays there; the code tells what failed.
    const int code = testing_support::runInChild([&] {
      if (c.fullDisk) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4000, 4000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 9;
      }
      const McalcRun r = runMcalc({"2", "ROTATE2"}, keys);
      if (r.outcome != "0" || r.marks.size() != 3) return 1;
      if (r.marks[1].find(kWritingError) == std::string::npos) return 2;
      if (r.marks[2] != r.marks[0]) return 3;  // the menu is back as it was
      return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ScratchDir::readBytes("EIGEN3.MAT"), eigen3);
    EXPECT_TRUE(fs::is_fifo("FIFO.MAT"));
    EXPECT_TRUE(fs::is_directory("DIR.MAT"));
    EXPECT_EQ(entriesHere(), entries) << "no temporary file, no new file";
  }
}

// The picker on a catalog of 130 lines lists the first 100; an entry with control characters
// is shown with '?' in their place and, chosen, names no file (error 2). A directory named MAT
// is no catalog: error 3, then the name is asked for.
TEST(Disk, PickerOnALongAndHostileCatalog) {
  ScratchDir dir(true);
  std::string mat = "R\aT\x1b[2J  2x 2\r\n";
  for (int i = 2; i <= 130; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "M%03d      2x 2\r\n", i);
    mat += line;
  }
  ScratchDir::writeBytes("MAT", std::vector<std::uint8_t>(mat.begin(), mat.end()));
  fs::copy_file("ROTATE2.MAT", "M100.MAT");
  fs::copy_file("EIGEN3.MAT", "M101.MAT");
  std::string down;
  for (int i = 0; i < 130; ++i) down += "<Down>";
  const McalcRun r = runMcalc(
      {}, "x2*<Enter><mark>" + down + "<mark><Enter><mark><F3>2*<Enter>" + "<Enter><mark>x<F5>y");
  EXPECT_EQ(r.outcome, "0");
  ASSERT_EQ(r.marks.size(), 4u);
  EXPECT_TRUE(holds(r, 0, "R?T?[2J  2x 2")) << r.marks[0];
  EXPECT_TRUE(holds(r, 0, "M020"));
  EXPECT_FALSE(holds(r, 0, "M021"));
  EXPECT_TRUE(holds(r, 1, "M081")) << r.marks[1];
  EXPECT_TRUE(holds(r, 1, "M100"));
  EXPECT_FALSE(holds(r, 1, "M080"));
  EXPECT_FALSE(holds(r, 1, "M101"));
  EXPECT_TRUE(holds(r, 2, "│    0   -1  │")) << "entry 100 loaded: " << r.marks[2];
  EXPECT_TRUE(holds(r, 3, kReadingError)) << r.marks[3];

  fs::remove("MAT");
  fs::create_directory("MAT");
  const McalcRun d = runMcalc({}, "x2*<Enter><mark>x<mark><Esc><mark>x<mark><F5>y");
  EXPECT_EQ(d.outcome, "0");
  EXPECT_TRUE(holds(d, 0, "*** ERROR: MAT: not a regular file ***")) << d.marks.at(0);
  EXPECT_TRUE(holds(d, 1, " Matrix name? ")) << d.marks.at(1);
  EXPECT_TRUE(holds(d, 2, kReadingError)) << "Esc is the name, and no file";
  EXPECT_TRUE(holds(d, 3, kDialog));
}

}  // namespace

namespace {

// The loader looks only at the cells of rows x cols: a record whose other cells hold NaN and
// infinities (a file from elsewhere) still works, and none of them ever reaches a screen or
// the printer, whatever is opened, switched or transposed.
TEST(Disk, CellsOutsideTheMatrixNeverShow) {
  ScratchDir dir(true);
  Matrix m;
  for (auto& row : m.cells) row.fill(std::numeric_limits<Real>::quiet_NaN());
  m.cells[19][20] = std::numeric_limits<Real>::infinity();
  m.rows = m.cols = 3;
  const Real values[] = {2, 1, 0, 1, 3, 1, 0, 1, 2};
  for (int k = 0; k < 9; ++k) m.cell(k / 3 + 1, k % 3 + 1) = values[k];
  writeRecord("ODD.MAT", m);
  std::string keys;
  for (const char* op :
       {"0", "1", "2", "3", "4", "52<Enter>", "5-1<Enter>", "62ODD<Enter>", "63", "7", "8", "9"})
    keys += std::string(op) + "<mark><F4><mark><F10><mark><Alt-P><F7>";
  keys += "<Alt-T><mark>1<F8><mark><Alt-P>2<F8><mark>62ODD<Enter><mark><F5>y";
  const McalcRun r = runMcalc({"2", "ODD"}, keys);
  EXPECT_EQ(r.outcome, "0") << r.failure;
  // "nan" or "inf" as a word of its own, in any case ("Determinant" holds no such word).
  const std::regex notANumber("(^|[^a-z])(nan|inf)([^a-z]|$)", std::regex::icase);
  ASSERT_GE(r.marks.size(), 40u);
  for (const std::string& screen : r.marks) {
    EXPECT_FALSE(std::regex_search(screen, notANumber)) << screen;
    EXPECT_EQ(screen.find("RESULT OUT OF RANGE"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("ERROR"), std::string::npos) << screen;
  }
  const std::string& printed = r.printerText;
  EXPECT_NE(printed.find(" MATRIX M "), std::string::npos);
  EXPECT_FALSE(std::regex_search(printed, notANumber)) << printed;
}

}  // namespace
