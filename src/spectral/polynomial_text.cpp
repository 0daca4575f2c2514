// Polynomials as a reader writes them: a base line with the exponents raised one row above
// it, laid out once into a two-row text and then printed in line pairs wrapped at marked
// columns. A text that would pass its 500 columns ends after the last whole term or factor
// that fits, followed by " ..." so that it never looks complete; a stretch without a mark
// that is longer than the line is broken at the line width.
#include <cmath>
#include <string>

#include "platform/keys.h"
#include "platform/platform.h"
#include "screen/dialogs.h"
#include "spectral/internal.h"
#include "spectral/spectral.h"

namespace spectral {
namespace {

// Both codes live in the upper row, which otherwise holds blanks and exponent digits, so they
// cannot collide with text. The printer shows a mark as a blank and stops before the end code.
constexpr char kMark = '\\';
constexpr char kEnd = '#';
// Equals the seven columns of a heading such as "P(x) = ", so wrapped lines start under the first
// term.
constexpr int kContinuationIndent = 7;
constexpr char kEllipsis[] = " ...";
// Must match the length of kEllipsis, because termEnd() reserves this many columns for finish().
constexpr int kEllipsisLength = 4;

// Fills both rows column by column, counting from 1. The constructor ends the heading as a
// complete unit, so a cut text keeps at least that.
class TextBuilder {
 public:
  explicit TextBuilder(char name, char variable) {
    column(' ', name);
    column(' ', '(');
    column(' ', variable);
    column(' ', ')');
    column(' ', ' ');
    column(' ', '=');
    column(' ', ' ');
    termEnd();
  }

  // A full text drops further columns and only notes the overflow; finish() then repairs the cut.
  void column(char u, char l) {
    if (t_.length >= kTextCapacity) {
      overflow_ = true;
      return;
    }
    ++t_.length;
    t_.upper[t_.length] = u;
    t_.lower[t_.length] = l;
  }
  void text(const std::string& s) {
    for (char c : s) column(' ', c);
  }
  void digits(unsigned value) {
    for (char c : std::to_string(value)) column(c, ' ');
  }
  // A term or factor is complete: the text may be cut back to here.
  void termEnd() {
    // With 500 columns, a term ending at 490 is recorded but one ending at 498 is not, as " ..."
    // would no longer fit. If a later term overflows, the text is cut back to 490 and ends at 494.
    if (!overflow_ && t_.length + kEllipsisLength <= kTextCapacity) lastFit_ = t_.length;
  }

  PolynomialText finish() {
    if (overflow_) {
      t_.length = static_cast<std::uint16_t>(lastFit_);
      for (const char* c = kEllipsis; *c != '\0'; ++c) column(' ', *c);
    }
    // The end code takes one column beyond length, so the rows need room for index kTextCapacity +
    // 1.
    t_.upper[t_.length + 1] = kEnd;
    t_.lower[t_.length + 1] = ' ';
    return t_;
  }

 private:
  PolynomialText t_;
  bool overflow_ = false;
  int lastFit_ = 0;
};

void writeBlanks(bool toScreen, int n) {
  if (n > 0) platform::emit(toScreen, std::string(static_cast<std::size_t>(n), ' '));
}

}  // namespace

// Writes the non-zero terms from the highest power down.
PolynomialText buildExpandedText(const Polynomial& p, char name, char variable, bool rational) {
  TextBuilder b(name, variable);
  const int n = p.degree < equation::kCoefficients ? p.degree : equation::kCoefficients - 1;
  for (int k = n; k >= 0; --k) {
    const Real c = p.coef[k];
    if (c == 0) continue;
    // The widths come from the signed coefficient, and the magnitude after a separate sign is
    // printed in the same widths.
    const internal::DisplayLayout layout = internal::displayLayout(c, rational);
    if (k < n) {
      // All three columns around the operator are marked, so a line may end after any of them.
      b.column(kMark, ' ');
      b.column(kMark, c > 0 ? '+' : '-');
      b.column(kMark, ' ');
    }
    if (!(c == 1 || c == -1) || k == 0)
      b.text(internal::displayText(k == n ? c : std::fabs(c), layout));
    if (k > 0) {
      b.column(' ', ' ');
      b.column(' ', variable);
    }
    if (k <= 1)
      b.column(' ', ' ');
    else
      b.digits(static_cast<unsigned>(k));
    b.termEnd();
  }
  return b.finish();
}

// Real factors come first, then one quadratic per complex pair; exponents are indexed in that same
// order. An exponent of 0 or 1 is not printed.
PolynomialText buildFactoredText(const EigenvalueList& l, const Exponents& exponents, char name,
                                 char variable, bool rational) {
  TextBuilder b(name, variable);
  const int r = l.realCount > kMaxReal ? kMaxReal : l.realCount;
  const int c = l.complexCount > kMaxComplex ? kMaxComplex : l.complexCount;
  for (int k = 0; k < r; ++k) {
    const Real lambda = l.real[k].value;
    b.column(kMark, '(');
    b.column(' ', variable);
    // The sign is inverted because the factor is x - lambda: -3 gives (x + 3), and 0 gives just
    // (x).
    if (lambda != 0) {
      const internal::DisplayLayout layout = internal::displayLayout(lambda, rational);
      b.column(' ', ' ');
      b.column(' ', lambda > 0 ? '-' : '+');
      b.column(' ', ' ');
      b.text(internal::displayText(std::fabs(lambda), layout));
    }
    b.column(' ', ')');
    if (exponents[k] > 1) b.digits(exponents[k]);
    b.termEnd();
  }
  for (int k = 0; k < c; ++k) {
    const Real a = l.complex[k].re, im = l.complex[k].im;
    b.column(kMark, '(');
    b.column(' ', variable);
    b.column('2', ' ');
    b.column(' ', ' ');
    if (a != 0) {
      // A pair a ± bi gives x^2 - 2a x + (a^2 + b^2): 1 ± 2i becomes x^2 - 2 x + 5. The middle
      // term vanishes for a = 0, and its coefficient is left out when 2a is 1 or -1.
      const Real twoA = 2 * a;
      const internal::DisplayLayout layout = internal::displayLayout(twoA, rational);
      b.column(' ', a > 0 ? '-' : '+');
      if (std::fabs(twoA) != 1) {
        b.column(' ', ' ');
        b.text(internal::displayText(std::fabs(twoA), layout));
      }
      b.column(' ', ' ');
      b.column(' ', variable);
      b.column(' ', ' ');
    }
    b.column(' ', '+');
    b.column(' ', ' ');
    const Real q = a * a + im * im;
    b.text(internal::displayText(q, rational));
    b.column(' ', ')');
    const int e = r + k < kMaxReal ? exponents[r + k] : 0;
    if (e > 1) b.digits(static_cast<unsigned>(e));
    b.termEnd();
  }
  return b.finish();
}

// Each pass picks the last column brk of a line, prints both rows from start to brk and resumes at
// brk + 1. The indent is not counted against width.
void printPolynomialText(int titleKind, int width, int pageLines, bool toScreen,
                         bool breakBeforeMark, const PolynomialText& t, int indent) {
  const int length = t.length > kTextCapacity ? kTextCapacity : t.length;
  // The sentinel column is length + 1 whatever the record holds there.
  const auto upper = [&](int i) { return i > length ? kEnd : t.upper[i]; };
  int lineNo = 0, brk = 0, start = 1, extra = 0;
  bool done = false;
  if (indent < 0) indent = 0;
  if (indent > 127) indent = 127;
  do {
    int i = start;
    while ((i - start + 1 + extra) < width && upper(i) != kEnd) {
      ++i;
      // The last mark reached wins. Breaking before it moves an opening parenthesis to the next
      // line; otherwise the marked column ends this one. The column at start is not tested, so a
      // line beginning with a mark cannot break before itself. A brk left from the previous line
      // is below start, which reveals that no mark was found.
      if (upper(i) == kMark) brk = breakBeforeMark ? i - 1 : i;
    }
    if (upper(i) == kEnd) {
      brk = i - 1;
      done = true;
    } else if (brk < start) {
      // No mark within the line: break at the width, and always take one column at least.
      brk = i - 1 > start ? i - 1 : start;
    }
    const int lead = indent + (lineNo > 0 ? kContinuationIndent : 0);
    std::string row;
    for (int c = start; c <= brk; ++c) row += upper(c) == kMark ? ' ' : upper(c);
    writeBlanks(toScreen, lead);
    platform::emit(toScreen, row);
    platform::emitLineEnd(toScreen);
    row.clear();
    for (int c = start; c <= brk; ++c) row += t.lower[c];
    writeBlanks(toScreen, lead);
    platform::emit(toScreen, row);
    // The last pair on the screen leaves the cursor on its base row; other pairs are followed by a
    // blank line.
    if (!toScreen || !done) {
      platform::emitLineEnd(toScreen);
      platform::emitLineEnd(toScreen);
    }
    // Continuation lines lose the indent from their width: at 80 columns, 73 remain for text.
    extra = kContinuationIndent;
    ++lineNo;
    // Pages are counted in line pairs, and no pause follows the last pair.
    if (toScreen && !done && pageLines > 0 && lineNo % pageLines == 0) {
      if (titleKind == 0) {
        platform::lineEnd();
        platform::write("---> Press any key to continue ");
        platform::waitForAnyKey();
        platform::lineEnd();
        platform::lineEnd();
      } else {
        screen::nextPage(titleKind == 1 ? " Characteristic polynomial " : " Minimal polynomial ");
      }
    }
    start = brk + 1;
  } while (!done);
  if (titleKind != 1) platform::emitLineEnd(toScreen);
}

namespace {

void showText(const PolynomialText& t, int titleKind, bool breakBeforeMark,
              const DisplaySettings& s) {
  int indent = 0;
  // Only a text that fits one line is centred. The comparison is strict because the printer needs
  // a column for the end code: at width 80, 79 columns stay on one line but 80 wrap.
  if (s.lineWidth > t.length) {
    if (s.toScreen) platform::lineEnd();
    indent = (s.lineWidth - t.length) / 2;
  }
  printPolynomialText(titleKind, s.lineWidth, s.pageLines, s.toScreen, breakBeforeMark, t, indent);
}

}  // namespace

void showPolynomial(const Polynomial& p, char name, char variable, const DisplaySettings& s) {
  // Breaking after the mark lets the operator end a line, with its term starting the next.
  showText(buildExpandedText(p, name, variable, s.rational), s.mode, false, s);
}

void showFactoredPolynomial(const EigenvalueList& l, char name, char variable,
                            const Exponents& exponents, const DisplaySettings& s) {
  Exponents e = exponents;
  // Mode 1 replaces the caller's exponents with the multiplicities, giving the characteristic
  // polynomial; the other modes print the exponents passed in.
  if (s.mode == 1) {
    const int r = l.realCount > kMaxReal ? kMaxReal : l.realCount;
    for (int i = 0; i < r; ++i) e[i] = l.real[i].multiplicity;
    for (int i = 0; i < l.complexCount && i < kMaxComplex && r + i < kMaxReal; ++i)
      e[r + i] = l.complex[i].multiplicity;
  }
  const int titleKind = s.mode == 0 ? 0 : s.mode == 1 ? 1 : 2;
  showText(buildFactoredText(l, e, name, variable, s.rational), titleKind, true, s);
}

}  // namespace spectral
