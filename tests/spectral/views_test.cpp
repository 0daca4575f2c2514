// The eigenvalue listing and the eigenspace view, on the printer and on the screen.
#include <string>

#include "platform/headless.h"
#include "spectral/spectral.h"
#include "spectral_support.h"

namespace spectral_test {
namespace {

// The listing puts 20 blanks before each value.
const std::string kLead(20, ' ');

// Settings for printer output; tests that need the screen set toScreen on the returned copy. The
// order goes into power, which is how the views are told the size of the matrix.
DisplaySettings printing(int order) {
  DisplaySettings s;
  s.toScreen = false;
  s.mode = 1;
  s.power = static_cast<std::int8_t>(order);
  s.lineWidth = 56;
  return s;
}

// A new session for each call keeps the printer text of one listing apart from the next, so it can
// be compared as a whole.
std::string listed(const EigenvalueList& l, int order, bool rational = false) {
  platform::HeadlessSession session;
  DisplaySettings s = printing(order);
  s.rational = rational;
  spectral::showEigenvalues(l, s);
  return session.backend().printerText();
}

// The SetUp of SpectralTest restores the default screen configuration and tolerances before each
// test, so the expected texts do not depend on the order of the tests.
class Views : public SpectralTest {};

TEST_F(Views, EigenvalueLines) {
  struct Case {
    const char* what;
    EigenvalueList l;
    std::string text;
  };
  // The texts fix the rules of the listing: a value is repeated by its multiplicity, a pair takes
  // two lines with plus first, a zero real part is left blank, and an imaginary part of 1 shows
  // only the i. So 0 +- i with multiplicity 2 gives four lines.
  const Case cases[] = {
      {"2 and 3", eigenvalues({{2, 1}, {3, 1}}),
       "Real eigenvalues: \n\n" + kLead + "  2\n" + kLead + "  3\n\n"},
      {"multiplicity 3: three lines", eigenvalues({{-1.5L, 3}}),
       "Real eigenvalues: \n\n" + kLead + "-1.5000\n" + kLead + "-1.5000\n" + kLead +
           "-1.5000\n\n"},
      {"2 +- 3i", eigenvalues({}, {{2, 3, 1}}),
       "Complex eigenvalues:\n\n" + kLead + "  2 +   3 i\n" + kLead + "  2 -   3 i\n\n"},
      {"1 +- i: the i in one column", eigenvalues({}, {{1, 1, 1}}),
       "Complex eigenvalues:\n\n" + kLead + "  1 +     i\n" + kLead + "  1     - i\n\n"},
      {"0 +- 2i", eigenvalues({}, {{0, 2, 1}}),
       "Complex eigenvalues:\n\n" + kLead + "        2 i\n" + kLead + "    -   2 i\n\n"},
      {"both kinds, pair of multiplicity 2", eigenvalues({{2, 1}}, {{0, 1, 2}}),
       "Real eigenvalues: \n\n" + kLead + "  2\n\n" + "Complex eigenvalues:\n\n" + kLead +
           "          i\n" + kLead + "        - i\n" + kLead + "          i\n" + kLead +
           "        - i\n\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(listed(c.l, 7, false), c.text) << c.what;
  // In rational format 0.5 is written as 1/2 instead of a decimal.
  EXPECT_EQ(listed(eigenvalues({{0.5L, 1}}), 2, true),
            "Real eigenvalues: \n\n" + kLead + "  1/2\n\n");
}

TEST_F(Views, ListingPausesAfterEverySixthLineUnlessLast) {
  struct Case {
    int lines, pauses;
  };
  // The pauses are (lines - 1) / 6 in whole numbers: 6 lines give 0, 7 and 12 give 1, and 13 give
  // 2, because no pause follows the last line.
  for (const Case c : {Case{6, 0}, Case{7, 1}, Case{12, 1}, Case{13, 2}}) {
    EigenvalueList l;
    for (int k = 0; k < c.lines; ++k) l.real[l.realCount++] = {static_cast<Real>(k), 1};
    for (bool toScreen : {true, false}) {
      // Each mark stands before a key, so the number of marks recorded tells how many keys were
      // asked for. Three keys are enough for the largest case, which pauses twice.
      platform::HeadlessSession session("<mark>a<mark>b<mark>c");
      DisplaySettings s = printing(c.lines);
      // The printer run must pause just as often as the screen run.
      s.toScreen = toScreen;
      spectral::showEigenvalues(l, s);
      EXPECT_EQ(static_cast<int>(session.backend().marks().size()), c.pauses)
          << c.lines << " lines, screen " << toScreen;
      if (c.pauses > 0) {
        EXPECT_NE(session.backend().marks()[0].find(" Press any key to continue "),
                  std::string::npos);
      }
    }
  }
}

TEST_F(Views, EigenspacesOfKnownMatrices) {
  struct Case {
    const char* what;
    Matrix m;
    Real lambda;
    std::vector<std::vector<Real>> vectors;
  };
  // Each free variable is set to 1 in turn to give one basis vector: for x + 2y = 0, y = 1 gives
  // (-2, 1). The Jordan block has a single vector although its eigenvalue counts twice, and a
  // number that is no eigenvalue gives an empty basis.
  const Case cases[] = {
      {"diag(2, 3), 2", mat({{2, 0}, {0, 3}}), 2, {{1, 0}}},
      {"x + 2y = 0", mat({{1, 2}, {2, 4}}), 0, {{-2, 1}}},
      {"I3, 1", base::identity(3), 1, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"Jordan block: dim 1 for multiplicity 2", mat({{2, 1}, {0, 2}}), 2, {{1, 0}}},
      {"not an eigenvalue: dim 0", mat({{2, 0}, {0, 3}}), 5, {}},
  };
  for (const Case& c : cases) {
    const spectral::EigenspaceBasis b = spectral::computeEigenspace(c.m, c.lambda);
    // The dimension must match before the loops below index the vectors. The components are then
    // compared exactly, without a tolerance.
    ASSERT_EQ(b.dimension, c.vectors.size()) << c.what;
    EXPECT_EQ(b.components, c.m.cols) << c.what;
    for (std::size_t p = 0; p < c.vectors.size(); ++p)
      for (std::size_t j = 0; j < c.vectors[p].size(); ++j)
        EXPECT_EQ(b.vectors[p][j], c.vectors[p][j]) << c.what << " vector " << p << "." << j;
  }
}

TEST_F(Views, EigenspaceOnThePrinter) {
  platform::HeadlessSession session;
  DisplaySettings s = printing(3);
  // The matrix has rank 1, so the eigenvalue 0 has one vector. The printer heading writes x for
  // the eigenvalue, where the screen heading writes a Greek alpha.
  spectral::showEigenspace(spectral::computeEigenspace(mat({{1, 2}, {2, 4}}), 0), 0, s);
  EXPECT_EQ(session.backend().printerText(),
            "\n[ x =   0 | dim = 1 ] \n\n          (   -2,    1)\n\n");
}

// Components that do not fit wrap after the last one that does, the comma left behind.
TEST_F(Views, LongVectorsWrapAndPause) {
  Matrix m;
  m.rows = m.cols = 12;  // zero matrix: the unit vectors
  const spectral::EigenspaceBasis b = spectral::computeEigenspace(m, 0);
  ASSERT_EQ(b.dimension, 12);
  {
    platform::HeadlessSession session;
    DisplaySettings s = printing(12);
    // Ten blanks and the bracket take 11 columns and each component with its comma takes 6, so
    // four components reach column 35 and the 12 components fill three lines.
    s.lineWidth = 40;
    spectral::showEigenspace(b, 0, s);
    const std::string out = session.backend().printerText();
    // Width 5 per component: the fifth would end at column 41 > 40.
    EXPECT_NE(out.find("          (    1,    0,    0,    0,\n"
                       "               0,    0,    0,    0,\n"
                       "               0,    0,    0,    0)\n"),
              std::string::npos)
        << out;
  }
  {
    // On the screen: a pause after every vector but the last of the last eigenvalue, and a
    // page prompt after pageLines wraps.
    platform::HeadlessSession session(std::string(40, 'k'));
    DisplaySettings s = printing(12);
    s.toScreen = true;
    // At width 56 seven components end at column 53 and an eighth would pass the limit, so each
    // vector splits into 7 and 5 components with a single wrap.
    s.lineWidth = 56;
    s.pageLines = 1;
    // This marks the group as the last eigenvalue, so no pause follows its last vector; that is
    // why 11 pauses are expected for 12 vectors.
    s.lastGroup = true;
    spectral::showEigenspace(b, 0, s);
    // 12 vectors with one wrap each (one page prompt each), 11 pauses between them.
    EXPECT_EQ(40 - static_cast<int>(session.backend().keysLeft()), 12 + 11);
    // The screen is presented before its lines are read. The bytes looked for are the UTF-8 form
    // of the lower left corner of a frame.
    platform::present();
    EXPECT_NE(session.backend().screenLine(20).find("\xe2\x94\x94"), std::string::npos)
        << "the frame's bottom edge is restored after the last vector";
  }
}

TEST_F(Views, EigenspaceHeadingOnTheScreen) {
  platform::HeadlessSession session("x");
  DisplaySettings s = printing(3);
  s.toScreen = true;
  s.lastGroup = true;
  // The eigenspace of 2 has one vector, which is also the last, so the queued key must still be
  // there at the end.
  spectral::showEigenspace(spectral::computeEigenspace(mat({{2, 0}, {0, 3}}), 2), 2, s);
  platform::present();
  // The position and length count bytes, not columns: alpha takes two bytes in UTF-8, so the 24
  // bytes cover 23 columns.
  EXPECT_EQ(session.backend().screenLine(15).substr(11, 24), " [ \xce\xb1 =   2 | dim = 1 ] ");
  EXPECT_NE(session.backend().screenLine(22).find("F3: New matrix     F4: Rational format"),
            std::string::npos)
      << "first layout: the key line after the last vector";
  EXPECT_EQ(session.backend().keysLeft(), 1u) << "no pause after the last vector";
}

}  // namespace
}  // namespace spectral_test
