/*
 * Pins the byte layout of 10-byte reals and of the matrix image, and the rules for the record
 * files read at start-up. A file that is absent or not regular returns false and leaves the
 * caller's defaults; one with enough records fills the given targets in order; a short one ends
 * the program. Such an end arrives as a ProgramEnded exception, so the tests that may meet it
 * create a HeadlessSession first.
 */
#include "base/data_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "base/matrix.h"
#include "base/real.h"
#include "platform/headless.h"
#include "special_files.h"
#include "test_support.h"

namespace {

using testing_support::makeSpecial;
using testing_support::runInChild;
using testing_support::ScratchDir;
using testing_support::Special;
using testing_support::specialName;

// Packs the values back to back, 10 bytes each with no header, as the record reader expects them.
// It relies on realToBytes, whose layout is checked separately against literal bytes.
std::vector<std::uint8_t> realRecords(std::initializer_list<Real> values) {
  std::vector<std::uint8_t> bytes;
  for (Real v : values) {
    std::array<std::uint8_t, 10> b{};
    base::realToBytes(v, b);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  return bytes;
}

TEST(RealFile, TenBytesLeastSignificantFirst) {
  std::array<std::uint8_t, 10> b{};
  base::realToBytes(1.0L, b);
  // 1.0: significand 0x8000000000000000, biased exponent 0x3FFF.
  const std::array<std::uint8_t, 10> one = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  EXPECT_EQ(b, one);
  // -2.0 has biased exponent 0x4000; with the sign in the top bit that makes 0xC000, stored low
  // byte first as 00 C0.
  base::realToBytes(-2.0L, b);
  EXPECT_EQ(b[9], 0xC0);
  EXPECT_EQ(b[8], 0x00);
}

TEST(RealFile, RoundTripIsBitForBit) {
  const Real values[] = {0.0L,
                         -0.0L,
                         1.0L / 3,
                         -1e-4000L,
                         1e4000L,
                         std::numeric_limits<Real>::denorm_min(),
                         std::numeric_limits<Real>::infinity(),
                         std::numeric_limits<Real>::quiet_NaN()};
  for (Real v : values) {
    std::array<std::uint8_t, 10> b{};
    base::realToBytes(v, b);
    Real back = base::realFromBytes(b);
    // Bytes are compared because NaN differs from itself and -0.0 equals 0.0 under ==. The length
    // stops at 10 since the rest of a Real is padding with no defined content.
    EXPECT_EQ(std::memcmp(&v, &back, 10), 0) << static_cast<double>(v);
  }
}

TEST(MatrixFile, LayoutAndRoundTrip) {
  Matrix m;
  m.rows = 2;
  m.cols = 3;
  m.cell(1, 1) = 1;
  m.cell(2, 3) = -0.75L;
  m.cell(20, 21) = 1.0L / 7;  // outside rows x cols, still written
  base::MatrixBytes bytes{};
  base::matrixToBytes(m, bytes);
  // Two dimension bytes plus 20 x 21 cells of 10 bytes: 2 + 4200 = 4202, whatever rows and cols
  // say.
  EXPECT_EQ(bytes.size(), 4202u);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[1], 3);
  std::array<std::uint8_t, 10> expect{};
  base::realToBytes(-0.75L, expect);
  // Cell (i,j) starts at 2 + (i-1) * 210 + (j-1) * 10, a stored row being 21 cells wide even for a
  // 2x3 matrix. Cell (2,3) is therefore at 232, and (20,21) at 4192, the last ten bytes.
  EXPECT_TRUE(std::equal(expect.begin(), expect.end(), bytes.begin() + 2 + 1 * 210 + 2 * 10));
  base::realToBytes(1.0L / 7, expect);
  EXPECT_TRUE(std::equal(expect.begin(), expect.end(), bytes.begin() + 2 + 19 * 210 + 20 * 10));

  Matrix back;
  base::matrixFromBytes(bytes, back);
  base::MatrixBytes again{};
  // Writing the copy out again compares all 420 cells at once, including those outside 2x3.
  base::matrixToBytes(back, again);
  EXPECT_EQ(bytes, again);
  EXPECT_EQ(back.rows, 2);
  EXPECT_EQ(back.cols, 3);
}

TEST(DataFiles, MissingFileKeepsTheDefaults) {
  ScratchDir dir;
  // Nonzero defaults, so that a reader clearing its targets before failing would be noticed.
  Real a = 7, b = 8;
  std::uint8_t c = 9;
  EXPECT_FALSE(base::readRealRecords("MATRICES.ERR", {&a, &b}));
  EXPECT_FALSE(base::readByteRecords("ZOR.DTA", {&c}));
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 8);
  EXPECT_EQ(c, 9);
}

// A FIFO, a directory or a device in place of a tolerance or configuration file is a file that
// does not open: the defaults stay, silently, and start-up goes on at once. Each case runs in a
// child with a time limit, since a FIFO without a writer can block open() for good.
TEST(DataFiles, AFileThatIsNotRegularKeepsTheDefaults) {
  for (const char* name : {"MATRICES.ERR", "ZOR.DTA"}) {
    for (Special kind : {Special::Fifo, Special::Directory, Special::Device}) {
      ScratchDir dir;
      ASSERT_TRUE(makeSpecial(name, kind));
      const int outcome = runInChild([name] {
        platform::HeadlessSession s;
        Real tolerance = 7;
        std::uint8_t byte = 9;
        try {
          const bool opened = std::string(name) == "ZOR.DTA"
                                  ? base::readByteRecords(name, {&byte})
                                  : base::readRealRecords(name, {&tolerance});
          // Each file name passes just one of the two variables to a reader; the other holds its
          // default trivially.
          return !opened && tolerance == 7 && byte == 9 ? 0 : 2;
        } catch (const platform::ProgramEnded&) {
          return 1;
        }
      });
      EXPECT_EQ(outcome, 0) << name << " as " << specialName(kind)
                            << " (1: start-up stopped, 2: read as data, -1: hung)";
    }
  }
}

TEST(DataFiles, RecordsAreReadInOrderAndSkippedOnesStayUntouched) {
  ScratchDir dir;
  ScratchDir::writeBytes("MATRICES.ERR", realRecords({1e-3L, 2e-3L, 3e-3L, 4e-3L, 5e-3L, 6e-3L}));
  Real r2 = 0, r5 = 0;
  // A null target still uses up its record, so r2 and r5 receive the second and fifth values. The
  // sixth record shows that surplus data is accepted, as does the fifth byte of ZOR.DTA below.
  EXPECT_TRUE(base::readRealRecords("MATRICES.ERR", {nullptr, &r2, nullptr, nullptr, &r5}));
  EXPECT_EQ(r2, 2e-3L);
  EXPECT_EQ(r5, 5e-3L);
  ScratchDir::writeBytes("ZOR.DTA", {2, 0, 132, 1, 99});
  std::uint8_t z1 = 0, z4 = 0;
  EXPECT_TRUE(base::readByteRecords("ZOR.DTA", {&z1, nullptr, nullptr, &z4}));
  EXPECT_EQ(z1, 2);
  EXPECT_EQ(z4, 1);
}

TEST(DataFiles, ShortFilesAndABadColourFlagStopStartUp) {
  struct Case {
    const char* file;
    std::vector<std::uint8_t> bytes;
    int code;
    const char* reportPart;
  };
  const Case cases[] = {
      {"MATRICES.ERR", realRecords({1e-10L, 1e-10L, 1e-10L}), 100,
       "MATRICES.ERR: holds 3 record(s), 5 are read"},
      {"ZOR.DTA", {4, 1}, 100, "ZOR.DTA: holds 2 record(s), 4 are read"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // A fresh session for each case, because the previous one has been through a program end.
    platform::HeadlessSession s;
    ScratchDir::writeBytes(c.file, c.bytes);
    Real r[5];
    std::uint8_t z[4];
    try {
      if (std::string(c.file) == "ZOR.DTA")
        base::readByteRecords(c.file, {&z[0], &z[1], &z[2], &z[3]});
      else
        base::readRealRecords(c.file, {&r[0], &r[1], &r[2], &r[3], &r[4]});
      // Reached only if the reader returns normally, which would otherwise let the case pass
      // without a check.
      ADD_FAILURE() << c.file << " was accepted";
    } catch (const platform::ProgramEnded& e) {
      EXPECT_EQ(e.code, c.code);
      EXPECT_NE(e.stderrText.find(c.reportPart), std::string::npos) << e.stderrText;
    }
  }
  platform::HeadlessSession s;
  EXPECT_NO_THROW(base::checkColourFlag(0));
  EXPECT_NO_THROW(base::checkColourFlag(1));
  try {
    base::checkColourFlag(2);
    ADD_FAILURE() << "colour flag 2 accepted";
  } catch (const platform::ProgramEnded& e) {
    // A flag out of range ends with 201, distinct from the 100 of a short file.
    EXPECT_EQ(e.code, 201);
    EXPECT_NE(e.stderrText.find("ZOR.DTA: byte 2"), std::string::npos);
  }
}

}  // namespace
