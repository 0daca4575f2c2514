// The eigenvalue listing: one line per eigenvalue counted with its multiplicity, real ones
// first, each conjugate pair as a + b i and a - b i aligned in columns, with a titled pause
// after every sixth line unless it is the last.
#include <string>

#include "platform/platform.h"
#include "screen/dialogs.h"
#include "spectral/internal.h"
#include "spectral/spectral.h"

namespace spectral {
namespace {

constexpr int kLinesPerPage = 6;
const std::string kLead(20, ' ');

class Listing {
 public:
  explicit Listing(const DisplaySettings& s) : s_(s) {}

  void line(const std::string& text) {
    platform::emit(s_.toScreen, kLead + text);
    platform::emitLineEnd(s_.toScreen);
    ++count_;
    if (count_ % kLinesPerPage == 0 && count_ != s_.power) screen::nextPage(" Eigenvalues ");
  }
  void printerOnly(const std::string& text) {
    if (s_.toScreen) return;
    platform::printerWrite(text);
    platform::printerLineEnd();
  }

 private:
  const DisplaySettings& s_;
  int count_ = 0;
};

std::string blanks(int n) {
  return std::string(n > 0 ? static_cast<std::size_t>(n) : 0, ' ');
}

}  // namespace

void showEigenvalues(const EigenvalueList& l, const DisplaySettings& s) {
  Listing out(s);
  const int r = l.realCount > kMaxReal ? kMaxReal : l.realCount;
  const int c = l.complexCount > kMaxComplex ? kMaxComplex : l.complexCount;
  if (r > 0) {
    out.printerOnly("Real eigenvalues: ");
    out.printerOnly("");
    for (int k = 0; k < r; ++k) {
      const std::string text = internal::displayText(l.real[k].value, s.rational);
      for (int m = 0; m < l.real[k].multiplicity; ++m) out.line(text);
    }
    out.printerOnly("");
  }
  if (c > 0) {
    out.printerOnly("Complex eigenvalues:");
    out.printerOnly("");
    for (int k = 0; k < c; ++k) {
      const Real a = l.complex[k].re, b = l.complex[k].im;
      const std::string at = internal::displayText(a, s.rational);
      const std::string bt = internal::displayText(b, s.rational);
      // The width of a's text: the same as its display width unless that is the scientific text.
      const int wr = static_cast<int>(at.size());
      std::string first, second;
      if (a != 0) {
        first = at + " + ";
        second = at;
      } else {
        first = blanks(wr + 3);
        second = blanks(wr);
      }
      if (b != 1) {
        first += bt + " i";
        second += " - " + bt + " i";
      } else {
        first += blanks(wr) + " i";
        second += blanks(wr + 2) + "- i";
      }
      for (int m = 0; m < l.complex[k].multiplicity; ++m) {
        out.line(first);
        out.line(second);
      }
    }
    out.printerOnly("");
  }
}

}  // namespace spectral
