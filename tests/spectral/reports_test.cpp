/*
 * Checks the layout of numbers in reports, the text of the polynomial and eigenvalue reports, and
 * how the report files are written. The text builders are pure, so their results are compared with
 * golden files and with a few literal expectations. The writers use fixed names in the working
 * directory, so each test that calls them first enters a scratch directory. Failed writes are
 * provoked through the file system and through a process limit, with a headless session supplying
 * the keys that the error display waits for.
 */
#include <sys/resource.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/headless.h"
#include "spectral/internal.h"
#include "spectral/spectral.h"
#include "spectral_support.h"
#include "test_support.h"

namespace spectral_test {
namespace {

using spectral::internal::reportNumber;

class Reports : public SpectralTest {};

TEST_F(Reports, NumberFormat) {
  struct Case {
    Real x;
    const char* text;  // without the leading blanks of the 30-column field
  };
  const Case cases[] = {
      {1, "1.000000000000000000"},
      {-5, "-5.000000000000000000"},
      {0, "0.000000000000000000"},
      {-0.0L, "0.000000000000000000"},
      {1 / 3.0L, "0.333333333333333333"},
      {2 / 3.0L, "0.666666666666666667"},
      {123.456L, "123.456000000000000000"},               // 18 significant digits, then zeros
      {3.14159265358979323846L, "3.141592653589793240"},  // the 19th digit is written as 0
      {1e-20L, "0.000000000000000000"},
      {-1e-20L, "0.000000000000000000"},  // no sign on a value that rounds to 0
      {1.4e-18L, "0.000000000000000001"},
      {999999999999999999.9L, "1000000000000000000.000000000000000000"},  // the carry
      {123456789012345678901234.0L, "123456789012345679000000.000000000000000000"},
      {1e36L, " 1.00000000000000000E+0036"},
      {-2.5e40L, "-2.50000000000000000E+0040"},
      {0x1p16383L, " 5.94865747678615883E+4931"},
      {NAN, "NaN"},
      {-INFINITY, "-Inf"},
  };
  for (const Case& c : cases) {
    const std::string t = reportNumber(c.x);
    // Pads to 30 columns: "-5.000000000000000000" has 21 characters and gets 9 blanks. The min
    // keeps the unsigned subtraction from wrapping for longer texts, such as the 43 characters of
    // the 1.2e23 case, which get none.
    const std::string expected =
        std::string(30 - std::min<std::size_t>(30, std::strlen(c.text)), ' ') + c.text;
    EXPECT_EQ(t, expected) << static_cast<double>(c.x);
  }
  // Literal blank counts check the field width without relying on the padding formula in the loop
  // above: 10 + 20 and 9 + 21 both give 30.
  EXPECT_EQ(reportNumber(1), std::string(10, ' ') + "1.000000000000000000");
  EXPECT_EQ(reportNumber(-5), std::string(9, ' ') + "-5.000000000000000000");
  EXPECT_EQ(reportNumber(0x1p-16445L), std::string(10, ' ') + "0.000000000000000000")
      << "the smallest subnormal";
}

// The report format never asks the C library, so a locale with a decimal comma changes nothing.
TEST_F(Reports, NumberFormatIgnoresTheLocale) {
  // Both references must be taken before the locale changes. One value uses the fixed form and the
  // other the exponent form, so both are covered.
  const std::string before = reportNumber(-2.75L);
  const std::string large = reportNumber(-2.5e40L);
  testing_support::ScratchDir dir;
  // Declared after the scratch directory, so it is destroyed first: the C locale is back before
  // the directory holding the built locale is removed.
  const testing_support::DecimalCommaLocale comma(dir.path());
  if (!comma.ok()) GTEST_SKIP() << "no de_DE.UTF-8 locale could be built here";
  EXPECT_EQ(reportNumber(-2.75L), before);
  EXPECT_EQ(reportNumber(-2.5e40L), large);
}

TEST_F(Reports, PolynomialFiles) {
  testing_support::expectGolden("spectral/POLYNOM_cubic.CAR",
                                spectral::polynomialReportText(poly({-6, 11, -6, 1})));
  testing_support::expectGolden(
      "spectral/POLYNOM_decimals.CAR",
      spectral::polynomialReportText(poly({-1e40L, 0, -0.5L, 1 / 3.0L, 1})));
  // Degree 3: four coefficient lines, each after an empty line; 17 lines in all.
  const std::string t = spectral::polynomialReportText(poly({-6, 11, -6, 1}));
  // These literal counts still check something when golden files are being regenerated, because
  // expectGolden then writes its file and returns without comparing.
  EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 17);
  EXPECT_EQ(std::count(t.begin(), t.end(), '\r'), 17);
}

TEST_F(Reports, EigenvalueFiles) {
  EigenvalueList incomplete = eigenvalues({{5000, 3}});
  // The eigenvalues() helper fills only entries and counts, so this flag has to be set by hand.
  incomplete.incomplete = true;
  struct Case {
    const char* golden;
    EigenvalueList l;
  };
  // The complex case is the root pair of x^2 + x + 3, about -0.5 ± 1.658i, taken with multiplicity
  // 2.
  const Case cases[] = {
      {"spectral/EIGENVAL_mixed.UES", eigenvalues({{2, 2}}, {{1, 2, 1}})},
      {"spectral/EIGENVAL_real.UES", eigenvalues({{-1.5L, 1}, {3, 1}})},
      {"spectral/EIGENVAL_complex.UES", eigenvalues({}, {{-0.5L, std::sqrt(11.0L) / 2, 2}})},
      {"spectral/EIGENVAL_incomplete.UES", incomplete},
  };
  for (const Case& c : cases)
    testing_support::expectGolden(c.golden, spectral::eigenvalueReportText(c.l));
  // Only real eigenvalues: two empty lines before the closing rule.
  const std::string real = spectral::eigenvalueReportText(eigenvalues({{2, 1}}));
  // The first CR LF ends the preceding line and the next two are the empty lines, followed by the
  // rule of 65 dashes.
  EXPECT_NE(real.find("\r\n\r\n\r\n" + std::string(65, '-') + "\r\n"), std::string::npos);
  // A pair is one line with the plus-minus sign (code page 437 byte 241).
  const std::string pair = spectral::eigenvalueReportText(eigenvalues({}, {{1, 2, 1}}));
  EXPECT_NE(pair.find("  \xf1"), std::string::npos);
}

TEST_F(Reports, FilesAreReplacedAndFailuresShowErrorOne) {
  testing_support::ScratchDir dir;
  screen::ScreenImage saved{};
  const equation::Polynomial p = poly({-6, 11, -6, 1});
  {
    platform::HeadlessSession session;
    EXPECT_TRUE(spectral::writePolynomialReport(p, saved));
    EXPECT_TRUE(spectral::writeEigenvalueReport(eigenvalues({{1, 1}, {2, 1}, {3, 1}}), 3, saved));
  }
  std::string bytes;
  for (std::uint8_t b : testing_support::ScratchDir::readBytes("POLYNOM.CAR"))
    bytes += static_cast<char>(b);
  EXPECT_EQ(bytes, spectral::polynomialReportText(p));
  EXPECT_FALSE(testing_support::ScratchDir::readBytes("EIGENVAL.UES").empty());

  // A directory in the report's place cannot be replaced: error 1, one key, nothing written.
  std::filesystem::remove("EIGENVAL.UES");
  std::filesystem::create_directory("EIGENVAL.UES");
  // The multiplicities add up to 3, which accounts for the whole of order 3 but not of order 8;
  // the failure must look the same either way.
  for (int order : {3, 8}) {
    platform::HeadlessSession session("<mark>k");
    EXPECT_FALSE(spectral::writeEigenvalueReport(eigenvalues({{1, 3}}), order, saved));
    EXPECT_EQ(session.backend().bells(), 1);
    // Fatal on a mismatch, because the next line indexes the first mark.
    ASSERT_EQ(session.backend().marks().size(), 1u);
    EXPECT_NE(session.backend().marks()[0].find("*** WRITING ERROR ***"), std::string::npos);
    EXPECT_EQ(session.backend().keysLeft(), 0u);
  }
  EXPECT_TRUE(std::filesystem::is_directory("EIGENVAL.UES"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  // The two entries are POLYNOM.CAR and the directory EIGENVAL.UES.
  EXPECT_EQ(entries, 2u) << "no temporary file left behind";
}

// A full disk, as a file-size limit of 100 bytes: the write fails, error 1 is shown and the
// previous report is kept whole.
TEST_F(Reports, AFullDiskKeepsThePreviousReport) {
  testing_support::ScratchDir dir;
  screen::ScreenImage saved{};
  const equation::Polynomial small = poly({-2, 1});
  {
    platform::HeadlessSession session;
    ASSERT_TRUE(spectral::writePolynomialReport(small, saved));
  }
  const auto before = testing_support::ScratchDir::readBytes("POLYNOM.CAR");
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with an error that the writer can handle, so this must come before the limit is lowered.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit tight = old;
  // Only the soft limit is lowered; the hard limit stays, so an unprivileged process can raise it
  // again afterwards.
  tight.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &tight);
  // The result is kept and checked only after the limit is restored, since the limit covers the
  // whole process and would also cut off test output redirected to a file.
  bool written = true;
  {
    platform::HeadlessSession session("k");
    written = spectral::writePolynomialReport(poly({1, 2, 3, 4, 5, 6, 7, 8, 9, 1}), saved);
  }
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(testing_support::ScratchDir::readBytes("POLYNOM.CAR"), before);
}

}  // namespace
}  // namespace spectral_test
