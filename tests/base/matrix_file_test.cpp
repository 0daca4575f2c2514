#include "base/matrix_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "test_support.h"

namespace {

using testing_support::ScratchDir;

// A Real from its 10 file bytes: significand (64 bits, integer bit included) and sign/exponent.
Real rawReal(std::uint64_t significand, std::uint16_t signExponent) {
  std::array<std::uint8_t, base::kRealBytes> b{};
  std::memcpy(b.data(), &significand, 8);
  std::memcpy(b.data() + 8, &signExponent, 2);
  return base::realFromBytes(b);
}

base::MatrixBytes bytesOf(const Matrix& m) {
  base::MatrixBytes b{};
  base::matrixToBytes(m, b);
  return b;
}

Matrix square(int n) {
  Matrix m;
  m.rows = m.cols = static_cast<std::uint8_t>(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m.cell(i, j) = static_cast<Real>(i * 100 + j) / 7;
  return m;
}

// Saved and read back, every byte of the record is kept, cells outside rows x cols included
// (there even NaNs with payloads and invalid encodings survive).
TEST(MatrixFile, RoundTripIsBitForBit) {
  ScratchDir dir;
  Matrix m;
  m.rows = m.cols = 2;
  m.cell(1, 1) = 1.0L / 3;
  m.cell(1, 2) = -0.0L;
  m.cell(2, 1) = LDBL_TRUE_MIN;  // the smallest denormal
  m.cell(2, 2) = -LDBL_MAX;
  m.cell(3, 3) = rawReal(0xC000000000000123ull, 0x7fff);    // a quiet NaN with a payload
  m.cell(20, 21) = rawReal(0x0000000000000001ull, 0x4000);  // an unnormal
  ASSERT_TRUE(base::writeMatrixFile("TWO.MAT", m));
  const std::vector<std::uint8_t> file = ScratchDir::readBytes("TWO.MAT");
  ASSERT_EQ(file.size(), 4202u);
  const base::MatrixBytes want = bytesOf(m);
  EXPECT_TRUE(std::equal(file.begin(), file.end(), want.begin()));
  Matrix back;
  ASSERT_EQ(base::readMatrixFile("TWO.MAT", back), base::MatrixFileStatus::ok);
  EXPECT_EQ(bytesOf(back), want);
  EXPECT_EQ(back.rows, 2);
  EXPECT_TRUE(std::signbit(back.cell(1, 2)));
}

TEST(MatrixFile, LongerFileIsReadAsItsFirstRecord) {
  ScratchDir dir;
  base::MatrixBytes first = bytesOf(square(3));
  std::vector<std::uint8_t> file(first.begin(), first.end());
  file.resize(3 * 4202, 0xAB);
  ScratchDir::writeBytes("LONG.MAT", file);
  Matrix m;
  ASSERT_EQ(base::readMatrixFile("LONG.MAT", m), base::MatrixFileStatus::ok);
  EXPECT_EQ(bytesOf(m), first);
}

// Whatever cannot be read leaves the destination exactly as it was.
TEST(MatrixFile, FilesThatCannotBeReadLeaveTheMatrixAlone) {
  ScratchDir dir;
  ScratchDir::writeBytes("EMPTY.MAT", {});
  ScratchDir::writeBytes("SHORT.MAT", std::vector<std::uint8_t>(4201, 2));
  ASSERT_EQ(::mkfifo("FIFO.MAT", 0600), 0);
  ASSERT_EQ(::mkdir("DIR.MAT", 0700), 0);
  struct Case {
    const char* path;
    base::MatrixFileStatus status;
  };
  const Case cases[] = {{"MISSING.MAT", base::MatrixFileStatus::notFound},
                        {"FIFO.MAT", base::MatrixFileStatus::notFound},
                        {"DIR.MAT", base::MatrixFileStatus::notFound},
                        {"/dev/zero", base::MatrixFileStatus::notFound},
                        {"EMPTY.MAT", base::MatrixFileStatus::tooShort},
                        {"SHORT.MAT", base::MatrixFileStatus::tooShort}};
  const Matrix before = square(4);
  for (const Case& c : cases) {
    Matrix m = before;
    EXPECT_EQ(base::readMatrixFile(c.path, m), c.status) << c.path;
    EXPECT_EQ(bytesOf(m), bytesOf(before)) << c.path;
  }
}

TEST(MatrixFile, FailedWriteKeepsTheOldFile) {
  ScratchDir dir;
  ASSERT_EQ(::mkdir("DIR.MAT", 0700), 0);
  EXPECT_FALSE(base::writeMatrixFile("DIR.MAT", square(2)));
  EXPECT_TRUE(std::filesystem::is_directory("DIR.MAT"));
  // Nor is a FIFO: the rename would put a regular file in its place.
  ASSERT_EQ(::mkfifo("FIFO.MAT", 0600), 0);
  EXPECT_FALSE(base::writeMatrixFile("FIFO.MAT", square(2)));
  EXPECT_TRUE(std::filesystem::is_fifo("FIFO.MAT"));
  // A read-only file is not replaced, even where the directory would allow the rename.
  ASSERT_TRUE(base::writeMatrixFile("RO.MAT", square(3)));
  ASSERT_EQ(::chmod("RO.MAT", 0444), 0);
  EXPECT_FALSE(base::writeMatrixFile("RO.MAT", square(5)));
  Matrix m;
  ASSERT_EQ(base::readMatrixFile("RO.MAT", m), base::MatrixFileStatus::ok);
  EXPECT_EQ(m.rows, 3);
  // An existing writable file is replaced without a question.
  ASSERT_TRUE(base::writeMatrixFile("RW.MAT", square(3)));
  ASSERT_TRUE(base::writeMatrixFile("RW.MAT", square(5)));
  ASSERT_EQ(base::readMatrixFile("RW.MAT", m), base::MatrixFileStatus::ok);
  EXPECT_EQ(m.rows, 5);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 4);  // no temporaries
}

TEST(MatrixFile, WorkingMatricesAreSquareOfOrder2To20WithFiniteCells) {
  struct Case {
    const char* what;
    int rows, cols;
    Real cell;  // put into cell (2, 2) when that is in use
    bool working;
  };
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  const Real inf = std::numeric_limits<Real>::infinity();
  const Case cases[] = {
      {"2 x 2", 2, 2, 1, true},
      {"20 x 20", 20, 20, 1, true},
      {"denormal and largest values", 3, 3, LDBL_TRUE_MIN, true},
      {"largest value", 3, 3, -LDBL_MAX, true},
      {"0 x 0", 0, 0, 1, false},
      {"1 x 1", 1, 1, 1, false},
      {"21 x 21", 21, 21, 1, false},
      {"3 x 4", 3, 4, 1, false},
      {"4 x 3", 4, 3, 1, false},
      {"255 x 255", 255, 255, 1, false},
      {"NaN", 3, 3, nan, false},
      {"infinity", 3, 3, -inf, false},
      {"pseudo-infinity", 3, 3, rawReal(0, 0x7fff), false},
      {"unnormal", 3, 3, rawReal(0x4000000000000000ull, 0x3fff), false},
      {"pseudo-denormal", 3, 3, rawReal(0x8000000000000000ull, 0), true},
  };
  for (const Case& c : cases) {
    Matrix m;
    m.rows = static_cast<std::uint8_t>(c.rows);
    m.cols = static_cast<std::uint8_t>(c.cols);
    m.cell(2, 2) = c.cell;
    EXPECT_EQ(base::isWorkingMatrix(m), c.working) << c.what;
  }
  // Cells outside rows x cols are never looked at.
  Matrix m = square(2);
  m.cell(3, 3) = nan;
  m.cell(1, 21) = inf;
  EXPECT_TRUE(base::isWorkingMatrix(m));
}

// Any shape: every cell of rows x cols counts, the right-hand column 21 of an augmented system
// included, and a damaged record is read within its 20 x 21 cells.
TEST(MatrixRecord, AllCellsFiniteOverRowsAndCols) {
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  const Real unnormal = rawReal(0x4000000000000000ull, 0x3fff);
  struct Case {
    const char* what;
    int rows, cols;
    int i, j;  // the cell that holds `cell`
    Real cell;
    bool finite;
  };
  const Case cases[] = {
      {"empty record", 0, 0, 1, 1, nan, true},
      {"NaN in the last cell of 3 x 5", 3, 5, 3, 5, nan, false},
      {"NaN in column 21 of 20 x 21", 20, 21, 20, 21, nan, false},
      {"NaN right of 3 x 5", 3, 5, 3, 6, nan, true},
      {"NaN below 3 x 5", 3, 5, 4, 1, nan, true},
      {"unnormal in 2 x 1", 2, 1, 2, 1, unnormal, false},
      {"denormal in 2 x 2", 2, 2, 1, 2, LDBL_TRUE_MIN, true},
      {"255 x 255 clipped, NaN in its last cell", 255, 255, 20, 21, nan, false},
      {"255 x 255 clipped, all finite", 255, 255, 1, 1, 1, true},
  };
  for (const Case& c : cases) {
    Matrix m;
    m.rows = static_cast<std::uint8_t>(c.rows);
    m.cols = static_cast<std::uint8_t>(c.cols);
    m.cell(c.i, c.j) = c.cell;
    EXPECT_EQ(base::allCellsFinite(m), c.finite) << c.what;
  }
}

TEST(MatrixFile, NameRule) {
  struct Case {
    std::string name, file;
  };
  const Case cases[] = {
      {"foo.txt", "foo.MAT"},
      {"FOO", "FOO.MAT"},
      {"FOO.MAT", "FOO.MAT"},
      {"a.b.c", "a.MAT"},
      {"ABCDEFGHIJ", "ABCDEFGH.MAT"},  // DOS keeps the first 8 characters
      {"FOO   ", "FOO.MAT"},
      {"FOO    X", "FOO    X.MAT"},
      {"ABCDEFG  X", "ABCDEFG.MAT"},  // cut to 8, then the blanks at the end go
      {" lead", " lead.MAT"},
      {"a:b\\c", "a:b\\c.MAT"},  // ':' and '\' are ordinary characters here
      {"!#$%&'()", "!#$%&'().MAT"},
      {"-@_`{}~9", "-@_`{}~9.MAT"},
      // No file of the current directory: nothing left, a path, a wildcard, Esc, control or
      // non-ASCII bytes, and the twelve characters a name may not hold.
      {"", ""},
      {".MAT", ""},
      {"    .x", ""},
      {"../../x", ""},
      {"a/b", ""},
      {"/etc/x", ""},
      {"m*", ""},
      {"?", ""},
      {"\x1b", ""},
      {std::string("a\0b", 3), ""},
      {"a\tb", ""},
      {"caf\xe9", ""},
      {"a+b", ""},
      {"a\"b", ""},
      {"a|b", ""},
      {"a<b", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(base::matrixFileName(c.name), c.file) << c.name;
}

}  // namespace
