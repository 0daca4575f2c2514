// The report as text: one section per result, every number with 18 significant digits and,
// where the rational view would show one, its fraction; every eigenvalue with what is known
// of it; the checks beside the results they check. Plain ASCII, so that the same text goes to
// standard output and to the printer.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "screen/config.h"
#include "screen/number_text.h"
#include "shell/report.h"
#include "shell/report_internal.h"

namespace shell {
namespace {

using spectral::significantText;

// Collects the whole report in one string, a line at a time. Only words() wraps to the width;
// line() and heading() write their text as given, and table() splits its columns by width() on its
// own.
class Out {
 public:
  // The floor of 40 also protects table(), which subtracts 2 from the width as an unsigned number:
  // a width of 1 would wrap round to a huge value there.
  explicit Out(int width) : width_(std::max(width, 40)) {}
  void line(const std::string& s = {}) { text_ += s + "\n"; }
  // Words joined by blanks, wrapped to the width; continuation lines start with `indent`.
  void words(const std::vector<std::string>& w, const std::string& indent) {
    std::string l;
    for (const std::string& word : w) {
      // The test below counts the blank before the word: at width 40 a line of 35 still takes a
      // word of 4 (35 + 1 + 4 = 40) but not one of 5. A line no longer than the indent is not
      // broken, so a short name such as "e1" is not left alone on its line. A word wider than the
      // width is never split.
      if (l.empty()) {
        l = word;
      } else if (l.size() + 1 + word.size() > static_cast<std::size_t>(width_) &&
                 l.size() > indent.size()) {
        line(l);
        l = indent + word;
      } else {
        l += ' ' + word;
      }
    }
    if (!l.empty()) line(l);
  }
  void heading(const std::string& s) {
    line();
    line(s);
    line(std::string(s.size(), '-'));
  }
  int width() const { return width_; }
  // Moves the text out instead of copying it, so it has to be the last call on the object, as in
  // reportText().
  std::string take() { return std::move(text_); }

 private:
  int width_;
  std::string text_;
};

// The decimal text, then the fraction of the rational view in parentheses.
std::string valueWithFraction(Real x) {
  // An empty text from rationalView() means that there is no fraction to show.
  const std::string f = rationalView(x);
  return f.empty() ? significantText(x) : significantText(x) + " (" + f + ")";
}

std::string padLeft(const std::string& s, std::size_t w) {
  // A text of w or more characters comes back whole; the test also keeps the unsigned w - s.size()
  // from wrapping round.
  return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}

// Rows of texts in right-aligned columns; groups of columns when a row does not fit.
void table(Out& out, const std::vector<std::vector<std::string>>& cells) {
  // An empty table writes nothing, and cells[0] below needs at least one row.
  if (cells.empty()) return;
  // All columns share one width, that of the longest cell anywhere in the table, so the column
  // groups line up with each other.
  std::size_t w = 1;
  for (const auto& row : cells)
    for (const std::string& c : row) w = std::max(w, c.size());
  // The first row sets the number of columns; every other row must have as many cells, since
  // row[j] is read without a check.
  const std::size_t cols = cells[0].size();
  // Each cell takes w + 2 characters because of the two blanks before it. At width 80 and w = 20 a
  // group has (80 - 2) / 22 = 3 columns. The minimum of 1 matters when a cell is wider than the
  // line: with 0 the loop below would never advance.
  const std::size_t per =
      std::max<std::size_t>(1, (static_cast<std::size_t>(out.width()) - 2) / (w + 2));
  for (std::size_t first = 0; first < cols; first += per) {
    const std::size_t last = std::min(cols, first + per);
    // The group headings appear only when the table is split: 7 columns in groups of 3 are headed
    // 1 to 3, 4 to 6 and 7 to 7.
    if (per < cols)
      out.line("  columns " + std::to_string(first + 1) + " to " + std::to_string(last) + ":");
    for (const auto& row : cells) {
      std::string l;
      for (std::size_t j = first; j < last; ++j) l += "  " + padLeft(row[j], w);
      out.line(l);
    }
  }
}

// The rows of a (rows x cols cells) in decimal and, when a cell has a fraction, once more as
// the rational view shows them.
void matrixLines(Out& out, const Matrix& a) {
  std::vector<std::vector<std::string>> dec, rat;
  bool fractions = false;
  // Matrix::cell counts rows and columns from 1, hence the loop bounds.
  for (int i = 1; i <= a.rows; ++i) {
    std::vector<std::string> d, q;
    for (int j = 1; j <= a.cols; ++j) {
      const Real x = a.cell(i, j);
      d.push_back(significantText(x));
      const std::string f = rationalView(x);
      fractions = fractions || !f.empty();
      // A cell without a fraction repeats its decimal text in the second table, so that table has
      // no gaps and can be read by itself.
      q.push_back(f.empty() ? d.back() : f);
    }
    dec.push_back(std::move(d));
    rat.push_back(std::move(q));
  }
  table(out, dec);
  if (!fractions) return;
  out.line("  as fractions:");
  table(out, rat);
}

// Signed terms of a polynomial: "x^3", "- 6 x^2", "+ 11 x", "- 6". `magnitude` is the text of
// |c| and `negative` its sign; a magnitude "1" is left out before a power of x.
void addTerm(std::vector<std::string>& w, bool first, bool negative, const std::string& magnitude,
             int k) {
  // The sign is attached to the first term and set off by a blank in later ones: "-x^2", then "- 6
  // x".
  std::string t = first ? (negative ? "-" : "") : (negative ? "- " : "+ ");
  const std::string power = k == 0 ? "" : k == 1 ? "x" : "x^" + std::to_string(k);
  // The constant term keeps a magnitude of "1", because it has no power of x to stand for it: x^2
  // - 1.
  if (k == 0 || magnitude != "1")
    t += k == 0 ? magnitude : magnitude + " " + power;
  else
    t += power;
  // Sign, number and power go in as one word, so words() cannot break a line inside a term.
  w.push_back(t);
}

// From x^n down; exact texts when given ("-1/3"), else the Reals.
std::vector<std::string> expanded(const std::string& name, const spectral::Polynomial& p,
                                  const std::vector<std::string>* exactTexts) {
  std::vector<std::string> w{name + " ="};
  bool first = true;
  for (int k = p.degree; k >= 0; --k) {
    std::string magnitude;
    bool negative;
    if (exactTexts) {
      // The exact texts run from the highest power down while coef is indexed by the power itself.
      // For degree 3 the text for x^3 is at 0 and the constant at 3, so the list must hold degree
      // + 1 texts.
      const std::string& t = (*exactTexts)[static_cast<std::size_t>(p.degree - k)];
      // Zero terms are skipped before `first` is cleared, so the first term actually written gets
      // the leading form of the sign.
      if (t == "0") continue;
      // Only the leading minus is split off: "-1/3" becomes negative with the magnitude "1/3".
      negative = t[0] == '-';
      magnitude = negative ? t.substr(1) : t;
    } else {
      const Real c = p.coef[static_cast<std::size_t>(k)];
      if (c == 0) continue;
      negative = c < 0;
      magnitude = significantText(std::fabs(c));
    }
    addTerm(w, first, negative, magnitude, k);
    first = false;
  }
  // `first` is still set when all coefficients were zero; the polynomial is then written as "= 0"
  // instead of ending at the equals sign.
  if (first) w.push_back("0");
  return w;
}

// (x - a)^e for the real entries, (x^2 - 2a x + (a^2 + b^2))^e for the pairs, as the factored
// view builds them.
std::vector<std::string> factored(const std::string& name, const spectral::EigenvalueList& l,
                                  const spectral::Exponents& e) {
  std::vector<std::string> w{name + " ="};
  // An exponent of 1 gives an empty text, so a simple factor is written without "^1".
  auto power = [](int k) { return k > 1 ? join("^", std::to_string(k)) : std::string(); };
  for (int k = 0; k < l.realCount; ++k) {
    const Real v = l.real[static_cast<std::size_t>(k)].value;
    const std::string exp = power(e[static_cast<std::size_t>(k)]);
    // A root v stands in the factor x - v, so its sign turns over: 2 gives "(x - 2)", -2 gives "(x
    // + 2)", and 0 gives a bare "x".
    w.push_back(v == 0 ? join("x", exp)
                       : join("(x ", v > 0 ? "- " : "+ ", significantText(std::fabs(v)), ")", exp));
  }
  for (int k = 0; k < l.complexCount; ++k) {
    const spectral::ComplexEigenvalue& c = l.complex[static_cast<std::size_t>(k)];
    std::string t = "(x^2";
    // A purely imaginary pair has no middle term: 0 +- 2i gives "(x^2 + 4)".
    if (c.re != 0) {
      // The middle term is -2 re x, with a coefficient of 1 left out: 1 +- 2i gives "(x^2 - 2 x +
      // 5)", and 0.5 +- i gives "(x^2 - x + 1.25)".
      const Real twice = std::fabs(2 * c.re);
      t += c.re > 0 ? " - " : " + ";
      t += twice == 1 ? "x" : significantText(twice) + " x";
    }
    t += join(" + ", significantText(c.re * c.re + c.im * c.im), ")");
    // The exponents are stored with the real eigenvalues first and the pairs after them, hence the
    // offset realCount.
    w.push_back(join(t, power(e[static_cast<std::size_t>(l.realCount + k)])));
  }
  return w;
}

// The index runs over the real eigenvalues and then over the pairs, and the name counts from 1.
// The sections on eigenvalues, eigenvectors and Jordan blocks use the same index, so e3 means the
// same value in each of them.
std::string eigenvalueName(int index) {
  std::string name(1, 'e');
  name += std::to_string(index + 1);
  return name;
}

// Words what is known of one eigenvalue. `exactValue` is read only for a rational one, `factor`
// and `bound` only for an algebraic one.
std::string exactness(const Report& r, spectral::Exactness x, int factor, Real bound,
                      const std::string& exactValue) {
  switch (x) {
    case spectral::Exactness::rational:
      return exactValue.find('/') == std::string::npos ? "exact integer"
                                                       : "exact fraction " + exactValue;
    case spectral::Exactness::algebraic:
      // `factor` counts from 0 and the printed name from 1, matching the list of irreducible
      // factors. The degree is the number of coefficients less one. The cast turns a negative
      // index into a huge one, so an index off either end of the list yields degree 0 instead of a
      // read outside it.
      return "root of the irreducible factor f" + std::to_string(factor + 1) + " of degree " +
             std::to_string(static_cast<std::size_t>(factor) < r.factors.size()
                                ? r.factors[static_cast<std::size_t>(factor)].coefficients.size() -
                                      1
                                : 0) +
             (bound == 0 ? ", exactly this value" : ", error at most " + boundText(bound));
    default:
      return "numeric (no exact analysis), error not certified";
  }
}

void eigenvalueSection(Out& out, const Report& r) {
  const spectral::EigenvalueList& l = r.eigenvalues;
  out.heading("Eigenvalues");
  // The warning about missing roots takes precedence over the statement that the analysis is
  // exact.
  if (l.incomplete)
    out.line("Not all eigenvalues were found: " + std::to_string(l.rootCount()) + " of " +
             std::to_string(r.m.rows) + " roots.");
  else if (r.exact)
    out.line("Exact analysis: the multiplicities are exact, every value is certified.");
  if (l.count() == 0) out.line("No eigenvalue was found.");
  // r.exactValues must have an entry for each real eigenvalue, in the same order, because it is
  // read by the same index.
  for (int k = 0; k < l.realCount; ++k) {
    const spectral::RealEigenvalue& e = l.real[static_cast<std::size_t>(k)];
    out.words({eigenvalueName(k), "=", valueWithFraction(e.value), " multiplicity",
               std::to_string(e.multiplicity) + ",",
               exactness(r, e.exactness, e.factor, e.errorBound,
                         r.exactValues[static_cast<std::size_t>(k)])},
              "      ");
  }
  for (int k = 0; k < l.complexCount; ++k) {
    const spectral::ComplexEigenvalue& c = l.complex[static_cast<std::size_t>(k)];
    // One entry stands for both conjugate values, hence the "+-"; the names continue after the
    // last real eigenvalue.
    out.words({eigenvalueName(l.realCount + k), "=", valueWithFraction(c.re), "+-",
               valueWithFraction(c.im), "i", " multiplicity", std::to_string(c.multiplicity) + ",",
               exactness(r, c.exactness, c.factor, c.errorBound, {})},
              "      ");
  }
}

void charPolynomialSection(Out& out, const Report& r) {
  out.heading("Characteristic polynomial");
  out.words(expanded("P(x)", r.charPolynomial, nullptr), "       ");
  // The exact form is written only if it adds something, that is if at least one exact text
  // differs from the decimal text of the same coefficient, as "1/3" does. Without exact
  // coefficients the loop does not run and the form is left out.
  bool differs = false;
  for (std::size_t i = 0; i < r.exactCoefficients.size(); ++i)
    differs = differs || r.exactCoefficients[i] !=
                             significantText(r.charPolynomial.coef[static_cast<std::size_t>(
                                 r.charPolynomial.degree - static_cast<int>(i))]);
  if (differs) {
    out.line("exactly:");
    out.words(expanded("P(x)", r.charPolynomial, &r.exactCoefficients), "       ");
  }
  out.line("real factors:");
  if (r.eigenvalues.incomplete) {
    out.line("not known: not all eigenvalues were found");
  } else {
    // Filled in the order that factored() reads: the real eigenvalues, then the pairs.
    spectral::Exponents multiplicities{};
    const spectral::EigenvalueList& l = r.eigenvalues;
    for (int k = 0; k < l.realCount; ++k)
      multiplicities[static_cast<std::size_t>(k)] =
          l.real[static_cast<std::size_t>(k)].multiplicity;
    for (int k = 0; k < l.complexCount; ++k)
      multiplicities[static_cast<std::size_t>(l.realCount + k)] =
          l.complex[static_cast<std::size_t>(k)].multiplicity;
    out.words(factored("P(x)", l, multiplicities), "       ");
  }
  out.line("irreducible factors over Q:");
  if (!r.exact) {
    out.line("not known: the exact analysis does not take M");
  } else {
    for (std::size_t f = 0; f < r.factors.size(); ++f) {
      const Report::Factor& factor = r.factors[f];
      spectral::Polynomial shape;
      // Only the degree is set, because expanded() does not look at the coefficients when it is
      // given exact texts.
      shape.degree = static_cast<std::uint8_t>(factor.coefficients.size() - 1);
      std::vector<std::string> w =
          expanded(join("f", std::to_string(f + 1), "(x)"), shape, &factor.coefficients);
      w.push_back(join(", exponent ", std::to_string(factor.multiplicity)));
      // The exponent is glued to the last term, so that no blank comes before the comma and no
      // line break parts them: "- 6" becomes "- 6, exponent 2". The index is valid because
      // expanded() returns at least the name and one term or "0".
      w[w.size() - 2] += w.back();
      w.pop_back();
      out.words(w, "        ");
    }
  }
}

void minimalSection(Out& out, const Report& r) {
  out.heading("Minimal polynomial");
  if (!r.minimalKnown) {
    out.line("Not known: not all eigenvalues were found.");
    return;
  }
  // The same factors as in the characteristic polynomial, but with the exponents of the minimal
  // one: a factor of multiplicity 2 may appear here without an exponent.
  out.words(factored("m(x)", r.eigenvalues, r.minimalExponents), "       ");
  out.line(r.diagonalizable ? "M can be diagonalized." : "M cannot be diagonalized.");
}

void eigenvectorSection(Out& out, const Report& r) {
  out.heading("Eigenvectors");
  if (r.eigenspaces.empty()) {
    // With roots still missing, the text says only that no real eigenvalue was found, not that
    // there is none.
    out.line(r.eigenvalues.incomplete ? "No real eigenvalue was found." : "No real eigenvalues.");
    return;
  }
  for (std::size_t i = 0; i < r.eigenspaces.size(); ++i) {
    const spectral::EigenspaceBasis& b = r.eigenspaces[i];
    // Eigenspace i belongs to real eigenvalue i; the name, the value and the checks below all rely
    // on that shared index.
    out.line(eigenvalueName(static_cast<int>(i)) + " = " +
             significantText(r.eigenvalues.real[i].value) + ": dimension " +
             std::to_string(b.dimension) + ", one vector per row");
    // The basis is copied into a Matrix so that matrixLines() can print it; the + 1 is needed
    // because the vectors count from 0 and the cells from 1.
    Matrix vectors;
    vectors.rows = b.dimension;
    vectors.cols = b.components;
    for (int p = 0; p < b.dimension; ++p)
      for (int j = 0; j < b.components; ++j)
        vectors.cell(p + 1, j + 1) =
            b.vectors[static_cast<std::size_t>(p)][static_cast<std::size_t>(j)];
    matrixLines(out, vectors);
    for (std::size_t p = 0; p < r.eigenvectorChecks[i].size(); ++p)
      out.line("  check v" + std::to_string(p + 1) +
               ": |M v - e v| / (|M| |v|) = " + boundText(r.eigenvectorChecks[i][p]));
  }
}

void jordanSection(Out& out, const Report& r) {
  out.heading("Jordan form");
  // A refused Jordan form ends the section here, so the heading of the basis is not written
  // either.
  if (!r.jordanOk) {
    out.line(r.jordanRefusal + ".");
    return;
  }
  const spectral::EigenvalueList& l = r.eigenvalues;
  std::vector<std::string> w{"blocks:"};
  // An index from realCount on is a complex pair. Its real block takes two rows for each step of
  // the size, so size 2 is reported as order 4.
  for (const JordanBlock& b : jordanBlocks(r))
    w.push_back(eigenvalueName(b.eigenvalue) + " size " + std::to_string(b.size) +
                (b.eigenvalue >= l.realCount
                     ? " (real block of order " + std::to_string(2 * b.size) + ")"
                     : "") +
                ";");
  // Drops the semicolon after the last block.
  w.back().pop_back();
  out.words(w, "  ");
  matrixLines(out, r.jordanForm);

  out.heading("Basis related to the Jordan form");
  // The basis can be refused although the form was found; the blocks and the form are already
  // written by then.
  if (!r.basisOk) {
    out.line(r.basisRefusal + ".");
    return;
  }
  out.line("one vector per row, chains from the eigenvector to the top vector:");
  matrixLines(out, r.basis);
  // r.basis holds the vectors as rows while the formula needs them as columns, which is why the
  // line explains Q.
  out.line("  check: |M Q - Q J| / (|M| |Q|) = " + boundText(r.basisCheck) +
           " (Q: the vectors as columns)");
}

}  // namespace

std::string reportText(const Report& r, int width) {
  Out out(width);
  const std::string title = "Analysis of " + r.source + ", order " + std::to_string(r.m.rows);
  out.line(title);
  out.line(std::string(title.size(), '='));
  // line() does not wrap, so the text carries its own line break and keeps its length at any
  // width.
  out.line(
      "Numbers have 18 significant digits (bounds and checks 3, rounded up); a fraction in\n"
      "parentheses is the rational view.");
  out.line("|A| is the largest absolute row sum (for a vector its largest component).");
  out.heading("Matrix M");
  matrixLines(out, r.m);

  out.heading("Determinant and rank");
  out.line("Rank of M = " + std::to_string(r.rank));
  out.line("Determinant of M = " + valueWithFraction(r.determinant));

  out.heading("Inverse");
  // For a singular M the sentence replaces both the matrix and its check.
  if (!r.invertible) {
    out.line("M is singular: it has no inverse.");
  } else {
    matrixLines(out, r.inverse);
    out.line("  check: |M M^-1 - I| = " + boundText(r.inverseCheck));
  }

  out.heading("Triangular form");
  matrixLines(out, r.triangular);

  // Comes before the eigenvalues because it introduces the names f1, f2 and so on, to which the
  // algebraic eigenvalues refer.
  charPolynomialSection(out, r);
  eigenvalueSection(out, r);
  minimalSection(out, r);
  eigenvectorSection(out, r);
  jordanSection(out, r);
  return out.take();
}

}  // namespace shell
