// The whole-analysis report: golden texts and JSON objects for four kinds of matrix, the
// checks it prints against the matrices they check, the shared number texts, and Alt+R on the
// main menu, which prints the same text.
#include "shell/report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/matrix_file.h"
#include "shell/report_internal.h"
#include "shell_support.h"

namespace {

Matrix sample(const std::string& name) {
  Matrix m;
  EXPECT_EQ(base::readMatrixFile(std::string(MCALC_RUN_DIR) + "/" + name + ".MAT", m),
            base::MatrixFileStatus::ok)
      << name;
  return m;
}

using shell_test::ShellTest;

// A singular 3x3 with an irrational pair of eigenvalues, a 4x4 Jordan block (defective), a 6x6
// with a complex pair, and a 16x16 whose eigenvalues the numeric path cannot find.
TEST_F(ShellTest, ReportGoldens) {
  struct Case {
    const char* golden;
    Matrix m;
  };
  const Case cases[] = {
      {"singular_3x3", sample("SINGULAR")},
      {"defective_4x4", sample("JBLOCK4")},
      {"complex_pair_6x6", sample("CPAIR6")},
      {"incomplete_16x16", shell_test::unsolvable()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    const auto r = shell::analyseForReport(c.m, c.golden);
    testing_support::expectGolden(std::string("report/") + c.golden + ".txt",
                                  shell::reportText(*r, 80));
    testing_support::expectGolden(std::string("report/") + c.golden + ".json",
                                  shell::reportJson(*r) + "\n");
  }
}

// Every sample: the report's numbers are those of the screens' functions, and its checks show
// the results fit M (a basis listed in another order than the Jordan matrix, or vectors of the
// wrong eigenvalue, give checks near 1).
TEST_F(ShellTest, ReportChecksOfEverySampleAreAtRoundingLevel) {
  for (const char* name : {"CPAIR6", "DEFECT3", "EIGEN3", "HILBERT6", "JBLOCK4", "JORDAN5",
                           "REPEAT6", "ROT60", "ROTATE2", "SIM12", "SINGULAR"}) {
    SCOPED_TRACE(name);
    const Matrix m = sample(name);
    const auto r = shell::analyseForReport(m, name);
    const spectral::EigenvalueList l =
        spectral::computeEigenvalues(m, spectral::characteristicPolynomial(m));
    ASSERT_EQ(r->eigenvalues.count(), l.count());
    for (int k = 0; k < l.realCount; ++k) EXPECT_EQ(r->eigenvalues.real[k].value, l.real[k].value);
    // HILBERT6's inverse has entries near 4e6: its residual is relative to |M| |M^-1|.
    if (r->invertible) {
      EXPECT_LT(r->inverseCheck, std::string(name) == "HILBERT6" ? 1e-8 : 1e-15);
    }
    for (const auto& vectors : r->eigenvectorChecks)
      for (Real c : vectors) EXPECT_LT(c, 1e-15);
    // Exact lists: a basis for complex pairs too.
    EXPECT_TRUE(r->basisOk);
    if (r->basisOk) {
      EXPECT_LT(r->basisCheck, 1e-15);
    }
    EXPECT_TRUE(r->exact);
  }
}

TEST(ReportNumbers, SignificantDigitsBoundsAndFractions) {
  struct Case {
    Real x;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {2, "2"},
      {-2.5L, "-2.5"},
      {1.0L / 3, "0.333333333333333333"},
      {-2.0L / 3, "-0.666666666666666667"},
      {1e-5L, "0.00001"},
      {1.5e-6L, "1.5e-6"},
      {123456789012345678.0L, "123456789012345678"},
      {1e18L, "1e+18"},
      {-1.25e300L, "-1.25e+300"},
      {NAN, "NaN"},
      {-INFINITY, "-Inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(spectral::significantText(c.x), c.text) << c.text;

  // A bound stays a bound: three digits, rounded up, and never much looser.
  for (Real b : {1e-19L, 1.0842021724855044e-19L, 6.02e-19L, 9.999e-7L, 0.5L, 123.4L}) {
    const std::string t = shell::boundText(b);
    const Real read = std::strtold(t.c_str(), nullptr);
    EXPECT_GE(read, b) << t;
    EXPECT_LE(read, b * 1.011L) << t;
  }
  EXPECT_EQ(shell::boundText(0), "0");

  struct View {
    Real x;
    const char* fraction;  // what the rational view adds, or nothing
  };
  const View views[] = {
      {0.5L, "1/2"}, {-2.0L / 15, "-2/15"}, {3, ""}, {2.00000000001L, "2"}, {0.123456789L, ""},
  };
  for (const View& v : views) EXPECT_EQ(shell::rationalView(v.x), v.fraction) << v.fraction;
}

// Alt+R prints the text report of M at the printer width, and a printer that fails shows the
// box of Alt+P.
TEST_F(ShellTest, AltRPrintsTheReportOfM) {
  Matrix m = sample("DEFECT3");
  const std::string expected = shell::reportText(*shell::analyseForReport(m, "M"), 80);
  {
    shell_test::Session s("<Alt-R><mark><F3>");
    bool boxShown = false;
    s.backend().onPresent = [&](const platform::ScreenBuffer&) {
      boxShown = boxShown || s.backend().screenText().find("Printing...") != std::string::npos;
    };
    ASSERT_EQ(shell_test::runMenu(m), shell_test::Outcome::Returned);
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(s.backend().printerText(), expected);
    EXPECT_NE(s.mark(0).find("Main menu"), std::string::npos) << s.mark(0);
  }
  {
    shell_test::Session s("<Alt-R><mark> <F3>");
    s.backend().setPrinterFails(true);
    ASSERT_EQ(shell_test::runMenu(m), shell_test::Outcome::Returned);
    EXPECT_NE(s.mark(0).find("*** ERROR: Printer not ready ***"), std::string::npos) << s.mark(0);
  }
}

}  // namespace
