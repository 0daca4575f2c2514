/*
 * Checks the two-row text of a polynomial, from building it to printing it. A builder fills a
 * lower row with the terms and an upper row with the exponents, and also puts backslashes in the
 * upper row where a line may be broken. The printing tests feed such texts, or whole polynomials,
 * through a headless session and compare what reaches the printer or the screen, where the
 * backslashes appear as blanks. Columns count from 1, and '#' closes the upper row just past the
 * last one.
 */
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "spectral/internal.h"
#include "spectral/spectral.h"
#include "spectral_support.h"

namespace spectral_test {
namespace {

using spectral::Exponents;
using spectral::PolynomialText;

// Element 0 is skipped because the text starts at column 1; exactly `length` characters are taken,
// so trailing blanks count in the comparisons.
std::string lowerRow(const PolynomialText& t) {
  return std::string(t.lower.begin() + 1, t.lower.begin() + 1 + t.length);
}
std::string upperRow(const PolynomialText& t) {
  return std::string(t.upper.begin() + 1, t.upper.begin() + 1 + t.length);
}

// Entries not given stay 0. The order must match the eigenvalue list: real ones first, then pairs.
Exponents exponents(std::initializer_list<int> e) {
  Exponents x{};
  int k = 0;
  for (int v : e) x[k++] = static_cast<std::uint8_t>(v);
  return x;
}

class PolynomialTextTest : public SpectralTest {};

TEST_F(PolynomialTextTest, WorkedExampleColumnByColumn) {
  // Coefficients are given from the constant upwards, so this is x^2 - 5x - 2.
  const PolynomialText t = spectral::buildExpandedText(poly({-2, -5, 1}), 'P', 'x', false);
  ASSERT_EQ(t.length, 26);
  struct Columns {
    int from, to;
    const char* lower;
    const char* upper;
  };
  // Each row is a run of columns that belong together: the heading, a variable, its exponent
  // column, a sign or a number. The break marks cover all three columns of a sign, and the runs
  // add up to the 26 columns asserted above.
  const Columns table[] = {
      {1, 7, "P(x) = ", "       "}, {8, 9, " x", "  "},        {10, 10, " ", "2"},
      {11, 13, " - ", "\\\\\\"},    {14, 16, "  5", "   "},    {17, 18, " x", "  "},
      {19, 19, " ", " "},           {20, 22, " - ", "\\\\\\"}, {23, 26, "  2 ", "    "},
  };
  for (const Columns& c : table)
    for (int i = c.from; i <= c.to; ++i) {
      EXPECT_EQ(t.lower[i], c.lower[i - c.from]) << "lower column " << i;
      EXPECT_EQ(t.upper[i], c.upper[i - c.from]) << "upper column " << i;
    }
  EXPECT_EQ(t.upper[27], '#');
}

TEST_F(PolynomialTextTest, ExpandedTerms) {
  struct Case {
    const char* what;
    equation::Polynomial p;
    bool rational;
    const char* lower;
    const char* upper;
  };
  // An exponent stands in the column right after its variable, so even a plain x keeps a blank
  // there. A coefficient of 1 is written only for the constant term.
  const Case cases[] = {
      {"x^3 - x + 1", poly({1, -1, 0, 1}), false, "P(x) =  x  -  x  +   1 ",
       "         3\\\\\\   \\\\\\    "},
      {"a zero coefficient leaves nothing, not even its sign", poly({0, 0, 1}), false, "P(x) =  x ",
       "         2"},
      {"-x^2: the leading coefficient carries its sign", poly({3, 0, -2}), false,
       "P(x) =  -2 x  +   3 ", "            2\\\\\\    "},
      {"x^10 has two exponent digits", poly({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), false,
       "P(x) =  x  ", "         10"},
      {"decimals", poly({0.25L, 1.5L, 1}), false, "P(x) =  x  +  1.5000 x  +  0.2500 ",
       "         2\\\\\\          \\\\\\        "},
      {"rational: widths trimmed to two leading blanks", poly({0.25L, 1.5L, 1}), true,
       "P(x) =  x  +   3/2 x  +   1/4 ", "         2\\\\\\        \\\\\\      "},
  };
  for (const Case& c : cases) {
    const PolynomialText t = spectral::buildExpandedText(c.p, 'P', 'x', c.rational);
    EXPECT_EQ(lowerRow(t), c.lower) << c.what;
    EXPECT_EQ(upperRow(t), c.upper) << c.what;
    EXPECT_EQ(t.upper[t.length + 1], '#') << c.what;
  }
}

TEST_F(PolynomialTextTest, FactoredFactors) {
  struct Case {
    const char* what;
    EigenvalueList l;
    Exponents e;
    const char* lower;
    const char* upper;
  };
  // Here a single mark stands above each opening parenthesis. A pair a +- bi becomes x^2 - 2a x +
  // (a^2 + b^2): 0.5 +- i gives - x + 1.25, and -1 +- 2i gives + 2x + 5. The exponent after a
  // factor comes from the exponents argument and not from the multiplicity in the list, as the 3
  // on a pair of multiplicity 1 shows.
  const Case cases[] = {
      {"eigenvalues 2 and 3", eigenvalues({{2, 1}, {3, 1}}), exponents({1, 1}),
       "P(x) = (x -   2)(x -   3)", "       \\        \\        "},
      {"0 gives (x), -3 gives (x + 3), exponent 2 after the parenthesis",
       eigenvalues({{0, 1}, {-3, 2}}), exponents({1, 2}), "P(x) = (x)(x +   3) ",
       "       \\  \\        2"},
      {"0.5 +- i: no number on the linear term", eigenvalues({}, {{0.5L, 1, 1}}), exponents({1}),
       "P(x) = (x  - x +  1.2500)", "       \\ 2               "},
      {"0 +- i: no linear term", eigenvalues({}, {{0, 1, 1}}), exponents({3}), "P(x) = (x  +   1) ",
       "       \\ 2       3"},
      {"-1 +- 2i: 2a = -2", eigenvalues({}, {{-1, 2, 1}}), exponents({1}),
       "P(x) = (x  +   2 x +   5)", "       \\ 2               "},
      {"real factors first, then pairs", eigenvalues({{1, 1}}, {{0, 1, 1}}), exponents({1, 1}),
       "P(x) = (x -   1)(x  +   1)", "       \\        \\ 2       "},
  };
  for (const Case& c : cases) {
    const PolynomialText t = spectral::buildFactoredText(c.l, c.e, 'P', 'x', false);
    EXPECT_EQ(lowerRow(t), c.lower) << c.what;
    EXPECT_EQ(upperRow(t), c.upper) << c.what;
  }
}

// Beyond the size limit both formats write the scientific text alone: no blanks inside a
// factor or before the variable.
TEST_F(PolynomialTextTest, HugeValuesReadTheSameInRationalText) {
  for (bool rational : {false, true}) {
    EXPECT_EQ(lowerRow(spectral::buildFactoredText(eigenvalues({{1e30L, 1}}), exponents({1}), 'P',
                                                   'x', rational)),
              "P(x) = (x -  1.0E+0030)")
        << rational;
    EXPECT_EQ(lowerRow(spectral::buildExpandedText(poly({0, -3e12L, 1}), 'P', 'x', rational)),
              "P(x) =  x  -  3.0E+0012 x ")
        << rational;
  }
}

// Degree 20 with 40 decimals per coefficient, or twenty real factors with 40 decimals, pass
// the 500 columns: the text ends after the last whole term that fits, with " ...".
TEST_F(PolynomialTextTest, OverlongTextsStopAtTheCapacity) {
  screen::Config c;
  c.decimals = 60;
  screen::setConfig(c);
  equation::Polynomial p;
  p.degree = 20;
  // No coefficient is zero, so no term drops out and the text is sure to reach the limit.
  for (int k = 0; k <= 20; ++k) p.coef[k] = k == 20 ? 1 : -1.0L / (k + 3);
  EigenvalueList l;
  for (int k = 0; k < 20; ++k) l.real[l.realCount++] = {1.0L / (k + 3), 1};
  for (const PolynomialText& t : {spectral::buildExpandedText(p, 'P', 'x', false),
                                  spectral::buildFactoredText(l, Exponents{}, 'P', 'x', false)}) {
    ASSERT_LE(t.length, spectral::kTextCapacity);
    // The lower bound catches a cut made much too early, which the capacity check alone would
    // accept.
    EXPECT_GT(t.length, 400);
    EXPECT_EQ(lowerRow(t).substr(t.length - 4), " ...");
    EXPECT_EQ(t.upper[t.length + 1], '#');
  }
}

// Printed line pairs, parsed back: the output split at empty lines.
struct Printed {
  std::vector<std::string> upper, lower;
};
// Lines are taken by position in threes (upper, lower, separator), so an upper row made only of
// blanks is not mistaken for the empty line between pairs.
Printed parsePairs(const std::string& out) {
  Printed p;
  std::istringstream in(out);
  std::string a, b, blank;
  while (std::getline(in, a) && std::getline(in, b)) {
    p.upper.push_back(a);
    p.lower.push_back(b);
    std::getline(in, blank);
  }
  return p;
}

// Sends the text to the printer in a session of its own, which ends on return; callers therefore
// use it before they open another session.
std::string printed(const PolynomialText& t, int width, bool breakBeforeMark, int indent = 0) {
  platform::HeadlessSession session;
  spectral::printPolynomialText(1, width, 2, false, breakBeforeMark, t, indent);
  return session.backend().printerText();
}

TEST_F(PolynomialTextTest, ShortTextsAreCentred) {
  DisplaySettings s;
  s.lineWidth = 56;
  s.toScreen = false;
  s.mode = 1;
  {
    platform::HeadlessSession session;
    spectral::showPolynomial(poly({-2, -5, 1}), 'P', 'x', s);
    const std::string lead(15, ' ');  // (56 - 26) / 2
    // The upper row is printed first, then the lower one, then an empty line; the marks above the
    // signs come out as blanks.
    EXPECT_EQ(session.backend().printerText(),
              lead + "         2                " + "\n" + lead + "P(x) =  x  -   5 x  -   2 \n\n");
  }
  {
    platform::HeadlessSession session;
    s.toScreen = true;
    platform::gotoXY(1, 1);
    spectral::showPolynomial(poly({-2, -5, 1}), 'P', 'x', s);
    platform::present();
    EXPECT_EQ(session.backend().screenLine(1), std::string(80, ' ')) << "an empty line first";
    EXPECT_EQ(session.backend().screenLine(3).substr(0, 41),
              std::string(15, ' ') + "P(x) =  x  -   5 x  -   2 ");
  }
}

TEST_F(PolynomialTextTest, LongTextsWrapAtMarks) {
  // x^6 + 2x^5 + ... + 7, 62 columns wide.
  const PolynomialText t =
      spectral::buildExpandedText(poly({7, 6, 5, 4, 3, 2, 1}), 'P', 'x', false);
  // A line ends at the last marked column that fits. The second sign covers columns 29 to 31, so
  // width 30 cuts after the sign itself and its blank opens the next line. Continuation lines lose
  // 7 columns to the indent: 23 remain, up to column 53, and the last mark within them is column
  // 49.
  const Printed e = parsePairs(printed(t, 30, false));
  ASSERT_EQ(e.lower.size(), 3u);
  EXPECT_EQ(e.upper[0], "         6        5        4  ");
  EXPECT_EQ(e.lower[0], "P(x) =  x  +   2 x  +   3 x  +") << "the sign ends the line";
  EXPECT_EQ(e.upper[1], "             3        2   ");
  EXPECT_EQ(e.lower[1], "          4 x  +   5 x  + ") << "7 blanks, then the blank after the sign";
  EXPECT_EQ(e.lower[2], "         6 x  +   7 ");

  // Factored: the break comes before an opening parenthesis, so factors are never split.
  const PolynomialText f = spectral::buildFactoredText(
      eigenvalues({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}), Exponents{}, 'P', 'x', false);
  // Each factor is 9 columns wide, so 7 + 9 + 9 = 25 fits in 30 and a third factor does not; the
  // 7-blank indent gives the continuation lines the same room.
  const Printed fp = parsePairs(printed(f, 30, true));
  ASSERT_GE(fp.lower.size(), 2u);
  EXPECT_EQ(fp.lower[0], "P(x) = (x -   1)(x -   2)");
  EXPECT_EQ(fp.lower[1], "       (x -   3)(x -   4)");
  EXPECT_EQ(fp.lower[2], "       (x -   5)");
}

// Whatever the width, every column is printed once and in order, and no line passes the width.
TEST_F(PolynomialTextTest, WrappingAlwaysProgresses) {
  screen::Config c;
  c.decimals = 30;  // terms of about 40 columns, longer than the narrow widths below
  screen::setConfig(c);
  const PolynomialText t =
      spectral::buildExpandedText(poly({-1 / 3.0L, 2 / 7.0L, 1.5L, 1}), 'P', 'x', false);
  for (bool before : {false, true})
    for (int width = 1; width <= 90; ++width) {
      const Printed p = parsePairs(printed(t, width, before));
      std::string lower;
      for (std::size_t i = 0; i < p.lower.size(); ++i) {
        // Only continuation lines carry the indent. It is removed before the pieces are joined,
        // and the size check above the join keeps substr from throwing on a line that is too
        // short.
        const std::size_t lead = i == 0 ? 0 : 7;
        ASSERT_GE(p.lower[i].size(), lead);
        lower += p.lower[i].substr(lead);
        // Below width 8 the indent leaves no room for text, so one column beyond it is allowed; at
        // width 1 a continuation line may be 8 long. Without that column the wrapping could never
        // advance.
        EXPECT_LE(p.lower[i].size(), std::max<std::size_t>(width, lead + 1))
            << "width " << width << " line " << i;
      }
      EXPECT_EQ(lower, lowerRow(t)) << "width " << width;
    }
}

TEST_F(PolynomialTextTest, PagePausesOnTheScreenOnly) {
  // Nine terms in width 20: five line pairs.
  const equation::Polynomial p = poly({9, 8, 7, 6, 5, 4, 3, 2, 1});
  DisplaySettings s;
  s.lineWidth = 20;
  s.pageLines = 2;
  s.mode = 1;
  const PolynomialText t = spectral::buildExpandedText(p, 'P', 'x', false);
  // The number of pairs is measured on printer output, which never pauses, and then predicts the
  // pauses on the screen.
  const int pairs = static_cast<int>(parsePairs(printed(t, 20, false)).lower.size());
  ASSERT_GE(pairs, 5);
  struct Case {
    int titleKind;
    const char* prompt;
  };
  for (const Case& c : {Case{1, " Characteristic polynomial "}, Case{2, " Minimal polynomial "},
                        Case{0, "---> Press any key to continue "}}) {
    // A mark stands before each key, so the marks reached count the pauses; five are provided.
    platform::HeadlessSession session("<mark>a<mark>b<mark>c<mark>d<mark>e");
    spectral::printPolynomialText(c.titleKind, 20, 2, true, false, t, 0);
    // With two pairs to a page, 5 pairs pause after the second and fourth, and 6 pairs also pause
    // twice because nothing follows the last page.
    const int pauses = (pairs - 1) / 2;  // none after the last pair
    ASSERT_EQ(static_cast<int>(session.backend().marks().size()), pauses) << c.prompt;
    platform::present();
    // The plain prompt is looked for in the screen recorded at the first pause, the titles in the
    // screen as it stands at the end.
    const std::string shown =
        c.titleKind == 0 ? session.backend().marks()[0] : session.backend().screenText();
    EXPECT_NE(shown.find(c.prompt), std::string::npos) << c.prompt;
  }
  platform::HeadlessSession printer;  // no keys: a pause would throw ScriptExhausted
  // The page length of 2 is still set, so this shows that the output device, not the page length,
  // decides whether to pause.
  s.toScreen = false;
  spectral::showPolynomial(p, 'P', 'x', s);
  EXPECT_FALSE(printer.backend().printerText().empty());
}

}  // namespace
}  // namespace spectral_test
