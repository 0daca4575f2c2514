// Hostile matrices through the whole chain and every view: cells that are not numbers,
// infinite, enormous or subnormal, and records with counts beyond their capacity. Nothing may
// crash or hang, and no eigenvalue that is not a number may be listed as found.
#include <cmath>
#include <random>

#include "platform/headless.h"
#include "spectral/internal.h"
#include "spectral/spectral.h"
#include "spectral_support.h"

namespace spectral_test {
namespace {

class Robustness : public SpectralTest {};

// Takes one matrix from characteristic polynomial to eigenvalues, exponents, views and report
// texts. The ASSERT macros need a void function, and a failed one leaves only this function, so
// the caller goes on with its next matrix.
void runEverything(const Matrix& m) {
  const equation::Polynomial p = spectral::characteristicPolynomial(m);
  ASSERT_EQ(p.degree, m.rows);
  const EigenvalueList l = spectral::computeEigenvalues(p);
  // The counts must be proved within capacity before the loops below use them as array bounds.
  ASSERT_LE(l.realCount, spectral::kMaxReal);
  ASSERT_LE(l.complexCount, spectral::kMaxComplex);
  ASSERT_LE(l.rootCount(), p.degree);
  for (int k = 0; k < l.realCount; ++k) EXPECT_TRUE(std::isfinite(l.real[k].value));
  for (int k = 0; k < l.complexCount; ++k) {
    EXPECT_TRUE(std::isfinite(l.complex[k].re));
    // A pair is listed once, by its member with positive imaginary part. NaN fails here too, since
    // comparing it with 0 is false.
    EXPECT_GT(l.complex[k].im, 0);
  }
  // Missing roots are acceptable only when flagged: 18 roots found for degree 20 pass if the list
  // is marked incomplete.
  if (l.rootCount() < p.degree) {
    EXPECT_TRUE(l.incomplete);
  }
  spectral::Exponents e{};
  spectral::minimalPolynomialExponents(m, l, e);
  DisplaySettings s;
  s.toScreen = false;
  s.power = static_cast<std::int8_t>(m.rows);
  s.pageLines = 2;
  platform::HeadlessSession session(std::string(100, 'k'));  // the listing pauses on the screen
  spectral::showPolynomial(p, 'P', 'x', s);
  spectral::showFactoredPolynomial(l, 'P', 'x', e, s);
  spectral::showEigenvalues(l, s);
  for (int k = 0; k < l.realCount; ++k)
    spectral::showEigenspace(spectral::computeEigenspace(m, l.real[k].value), l.real[k].value, s);
  EXPECT_FALSE(spectral::polynomialReportText(p).empty());
  EXPECT_FALSE(spectral::eigenvalueReportText(l).empty());
}

TEST_F(Robustness, HostileCells) {
  // Several values fit only the wider long double: 1e4000L is finite there and 1e-4940L is
  // subnormal, while in the trace message, cast to double, they read as inf and 0.
  const Real specials[] = {NAN,      INFINITY, -INFINITY, 1e4000L,  -1e4000L,
                           1e-4940L, 1e300L,   1e-300L,   0x1p100L, 1e18L};
  std::mt19937_64 g(5);
  for (int n : {2, 3, 6, 13, 20}) {
    for (Real special : specials) {
      Matrix m;
      m.rows = m.cols = static_cast<std::uint8_t>(n);
      std::uniform_int_distribution<int> cell(-3, 3);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) m.cell(i, j) = cell(g);
      // First a single special value in the top right corner among small integers, then the same
      // value in every cell: two runs for each order and value.
      m.cell(1, n) = special;
      SCOPED_TRACE(testing::Message() << "order " << n << " cell " << static_cast<double>(special));
      runEverything(m);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) m.cell(i, j) = special;
      runEverything(m);
    }
  }
}

TEST_F(Robustness, RecordsBeyondTheirCapacity) {
  EigenvalueList l;
  l.realCount = 200;
  l.complexCount = 200;
  // The loops fill just the real storage, while the counts claim 200 entries; code that trusts the
  // counts would read past the arrays.
  for (auto& r : l.real) r = {1, 255};
  for (auto& c : l.complex) c = {0, 1, 255};
  EXPECT_LE(l.count(), 400);
  spectral::Exponents e;
  e.fill(255);
  Matrix m = base::identity(3);
  // Only the recorded size grows; the cells are still those of the 3x3 identity.
  m.rows = 250;
  m.cols = 250;
  EXPECT_FALSE(spectral::annihilationTest(m, e, l));
  const spectral::PolynomialText t = spectral::buildFactoredText(l, e, 'm', 'x', false);
  EXPECT_LE(t.length, spectral::kTextCapacity);
  spectral::EigenspaceBasis b = spectral::computeEigenspace(m, 1);
  // Overwritten after the computation, so the view itself has to cope with a basis whose sizes
  // exceed its storage.
  b.dimension = 255;
  b.components = 255;
  DisplaySettings s;
  s.toScreen = false;
  platform::HeadlessSession session;
  spectral::showEigenspace(b, 1, s);
  s.power = 0;
  spectral::showEigenvalues(eigenvalues({{1, 3}}), s);
  // Covers a negative, an empty, a one-column and a very wide line; the first two leave no room
  // for even one character.
  for (int width : {-5, 0, 1, 255})
    spectral::printPolynomialText(1, width, 0, false, false, t, 200);
  EXPECT_FALSE(session.backend().printerText().empty());
}

}  // namespace
}  // namespace spectral_test
