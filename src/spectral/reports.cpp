// The report files POLYNOM.CAR and EIGENVAL.UES: fixed layouts with CR LF line ends in code
// page 437, replaced through a temporary file so that a failed write keeps the old report.
#include <string>

#include "base/file_io.h"
#include "screen/dialogs.h"
#include "screen/glyphs.h"
#include "spectral/internal.h"
#include "spectral/spectral.h"

namespace spectral {
namespace {

using screen::glyph::kPlusMinus;

constexpr int kSecondLayoutFrom = 6;

class Lines {
 public:
  void line(const std::string& s = {}) {
    text_ += s;
    text_ += "\r\n";
  }
  std::string& text() { return text_; }

 private:
  std::string text_;
};

bool writeReport(const char* name, const std::string& text, int order,
                 const screen::ScreenImage& saved) {
  if (base::replaceFile(name, text)) return true;
  screen::showImage(saved);
  bool failed = false;
  // Error layout 2 is the small result screens' status line (columns 10-71), 1 the large one's.
  screen::showError(1, order < kSecondLayoutFrom ? 2 : 1, failed);
  return false;
}

}  // namespace

std::string polynomialReportText(const Polynomial& p) {
  const std::string rule(43, '-');
  const int n = p.degree < equation::kCoefficients ? p.degree : equation::kCoefficients - 1;
  Lines out;
  out.line();
  out.line(rule);
  out.line();
  out.line("Polynomial's degree: " + std::to_string(n));
  out.line();
  out.line("Coefficients following the decreasing");
  out.line("powers of 'x':");
  for (int k = n; k >= 0; --k) {
    out.line();
    out.line(internal::reportNumber(p.coef[k]));
  }
  out.line();
  out.line(rule);
  return std::move(out.text());
}

std::string eigenvalueReportText(const EigenvalueList& l) {
  const std::string rule(65, '-');
  const int r = l.realCount > kMaxReal ? kMaxReal : l.realCount;
  const int c = l.complexCount > kMaxComplex ? kMaxComplex : l.complexCount;
  Lines out;
  out.line();
  out.line(rule);
  out.line();
  if (r > 0) {
    out.line("Real eigenvalues: ");
    out.line();
    for (int k = 0; k < r; ++k) {
      const std::string v = internal::reportNumber(l.real[k].value);
      for (int m = 0; m < l.real[k].multiplicity; ++m) out.line(v);
    }
    out.line();
  }
  if (c > 0) {
    out.line("Complex eigenvalues: ");
    out.line();
    for (int k = 0; k < c; ++k) {
      const std::string v = internal::reportNumber(l.complex[k].re) + "  " + kPlusMinus +
                            internal::reportNumber(l.complex[k].im) + " i";
      for (int m = 0; m < l.complex[k].multiplicity; ++m) out.line(v);
    }
  }
  // A list the root finder could not complete must not read as the whole spectrum.
  if (l.incomplete) {
    if (c > 0) out.line();
    out.line("Not all eigenvalues were found.");
  }
  out.line();
  out.line(rule);
  return std::move(out.text());
}

bool writePolynomialReport(const Polynomial& p, const screen::ScreenImage& saved) {
  return writeReport("POLYNOM.CAR", polynomialReportText(p), p.degree, saved);
}

bool writeEigenvalueReport(const EigenvalueList& l, int order, const screen::ScreenImage& saved) {
  return writeReport("EIGENVAL.UES", eigenvalueReportText(l), order, saved);
}

}  // namespace spectral
