/*
 * Tests how roots of a characteristic polynomial become a list of eigenvalues with multiplicities.
 * Hand-written root lists go straight to foldRoots, while polynomials and matrices take the whole
 * path through computeEigenvalues; further tests call the polishing, verification, refinement and
 * compensated evaluation steps directly. Expected values come from known factorizations, from a
 * Jacobi iteration on the matrix, or from rational arithmetic. The folding tolerance is shared
 * program state that spectral::startup reads from a file, so the test that changes it calls
 * startup again to bring the defaults back.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/real.h"
#include "exact_reference.h"
#include "platform/headless.h"
#include "spectral/internal.h"
#include "spectral/spectral.h"
#include "spectral_support.h"
#include "test_support.h"

namespace spectral_test {
namespace {

using equation::RootList;
using spectral::computeEigenvalues;
using spectral::internal::foldRoots;

// Makes a root finder's result by hand. A complex pair has to be given as two entries, +im and
// -im, because the list holds single roots, unlike EigenvalueList, where one entry stands for
// both. Passing solved = false imitates a search that stopped early.
RootList roots(std::initializer_list<std::pair<Real, Real>> rs, bool solved = true) {
  RootList l;
  for (const auto& [re, im] : rs) {
    l.roots[l.count].re = re;
    l.roots[l.count].im = im;
    l.roots[l.count].method = {'B', 'r', 's', 't', 'w', 0};
    ++l.count;
  }
  l.solved = solved;
  return l;
}

// Compares values exactly and by position, so the order of the entries is part of what is tested.
// The counts are asserted first: a mismatch leaves this helper before the loops read entries that
// one of the lists does not have. The caller still goes on with its next case.
void expectList(const EigenvalueList& l, const EigenvalueList& expected, const char* what) {
  ASSERT_EQ(l.realCount, expected.realCount) << what;
  ASSERT_EQ(l.complexCount, expected.complexCount) << what;
  for (int k = 0; k < l.realCount; ++k) {
    EXPECT_EQ(l.real[k].value, expected.real[k].value) << what << " real " << k;
    EXPECT_EQ(l.real[k].multiplicity, expected.real[k].multiplicity) << what << " real " << k;
  }
  for (int k = 0; k < l.complexCount; ++k) {
    EXPECT_EQ(l.complex[k].re, expected.complex[k].re) << what << " complex " << k;
    EXPECT_EQ(l.complex[k].im, expected.complex[k].im) << what << " complex " << k;
    EXPECT_EQ(l.complex[k].multiplicity, expected.complex[k].multiplicity)
        << what << " complex " << k;
  }
}

class Eigenvalues : public SpectralTest {};

TEST_F(Eigenvalues, PolynomialsWithExactRoots) {
  struct Case {
    const char* what;
    equation::Polynomial p;
    EigenvalueList expected;
  };
  // The expected complex entries carry the positive imaginary part. For example (x^2 - 4x + 4)(x^2
  // - 2x + 5) = x^4 - 6x^3 + 17x^2 - 28x + 20 has the double root 2 and the pair 1 +- 2i, written
  // {1, 2, 1}.
  const Case cases[] = {
      {"x^2 - 5x + 6", poly({6, -5, 1}), eigenvalues({{2, 1}, {3, 1}})},
      {"x^2 + 1", poly({1, 0, 1}), eigenvalues({}, {{0, 1, 1}})},
      {"(x^2 + 1)^2 stands for four roots", poly({1, 0, 2, 0, 1}), eigenvalues({}, {{0, 1, 2}})},
      {"(x - 2)^2 (x^2 - 2x + 5)", poly({20, -28, 17, -6, 1}), eigenvalues({{2, 2}}, {{1, 2, 1}})},
      {"x^3", poly({0, 0, 0, 1}), eigenvalues({{0, 3}})},
  };
  for (const Case& c : cases) {
    const EigenvalueList l = computeEigenvalues(c.p);
    expectList(l, c.expected, c.what);
    EXPECT_FALSE(l.incomplete) << c.what;
    // A complex entry counts twice its multiplicity: (x^2 + 1)^2 has the single entry {0, 1, 2},
    // which gives 4 roots for degree 4.
    EXPECT_EQ(l.rootCount(), c.p.degree) << c.what;
  }
}

TEST_F(Eigenvalues, RootsAreSnappedAndFoldedInOrderOfFirstAppearance) {
  struct Case {
    const char* what;
    RootList r;
    int degree;
    EigenvalueList expected;
  };
  // The distances lie on both sides of the default tolerance 1e-8. In the case of a root close to
  // two entries, 2.5 and 2.5 + 1.5e-8 are too far apart to fold, and the third root is 0.75e-8
  // from both; it must join the earlier entry and leave the other at multiplicity 1.
  const Case cases[] = {
      {"(x - 1)^3 as 1, 1 + 1e-12, 1 - 1e-12", roots({{1, 0}, {1 + 1e-12L, 0}, {1 - 1e-12L, 0}}), 3,
       eigenvalues({{1, 3}})},
      {"2.5 and 2.5 + 5e-9 fold, the first value stays", roots({{2.5L, 0}, {2.5L + 5e-9L, 0}}), 2,
       eigenvalues({{2.5L, 2}})},
      {"2.5 and 2.5 + 5e-8 stay apart", roots({{2.5L, 0}, {2.5L + 5e-8L, 0}}), 2,
       eigenvalues({{2.5L, 1}, {2.5L + 5e-8L, 1}})},
      {"3 + 1e-9 i is real and folds with 3", roots({{3, 0}, {3, 1e-9L}, {3, -1e-9L}}), 3,
       eigenvalues({{3, 3}})},
      {"pairs fold on both parts",
       roots({{0.5L, 2},
              {0.5L, -2},
              {0.5L + 4e-9L, 2 - 4e-9L},
              {0.5L + 4e-9L, -2 + 4e-9L},
              {0.5L, 2.5L},
              {0.5L, -2.5L}}),
       6, eigenvalues({}, {{0.5L, 2, 2}, {0.5L, 2.5L, 1}})},
      {"a root close to two entries counts once",
       roots({{2.5L, 0}, {2.5L + 1.5e-8L, 0}, {2.5L + 0.75e-8L, 0}}), 3,
       eigenvalues({{2.5L, 2}, {2.5L + 1.5e-8L, 1}})},
      {"order of first appearance, not sorted", roots({{7, 0}, {-1, 3}, {-1, -3}, {-4, 0}, {7, 0}}),
       5, eigenvalues({{7, 2}, {-4, 1}}, {{-1, 3, 1}})},
  };
  for (const Case& c : cases) {
    const EigenvalueList l = foldRoots(c.r, c.degree).list;
    expectList(l, c.expected, c.what);
    // Would fail if a root near two entries raised the multiplicity of both.
    EXPECT_LE(l.rootCount(), c.degree) << c.what;
    EXPECT_FALSE(l.incomplete) << c.what;
  }
}

TEST_F(Eigenvalues, WhatTheRootFinderCouldNotFindIsFlagged) {
  // Two roots are known out of four: they stay in the list, and the flag tells that it is not the
  // whole spectrum.
  const spectral::internal::FoldedRoots partial = foldRoots(roots({{1, 0}, {2, 0}}, false), 4);
  expectList(partial.list, eigenvalues({{1, 1}, {2, 1}}), "partial");
  EXPECT_TRUE(partial.list.incomplete);
  EXPECT_TRUE(foldRoots(roots({{NAN, 0}, {1, 0}}), 2).list.incomplete) << "a NaN root";
  EXPECT_TRUE(foldRoots(roots({{INFINITY, 0}, {1, 0}}), 2).list.incomplete) << "an infinite root";

  // 5000 I of order 16: its 16-fold root is beyond every exact search and Bairstow diverges.
  Matrix m = base::identity(16);
  // The constant coefficient 5000^16 = 2^48 5^64 needs 149 significant bits, more than a Real
  // holds, so the rounded polynomial no longer has an exact 16-fold root. The polynomial alone is
  // passed to computeEigenvalues, without the matrix.
  for (int i = 1; i <= 16; ++i) m.cell(i, i) = 5000;
  const EigenvalueList l = computeEigenvalues(spectral::characteristicPolynomial(m));
  EXPECT_TRUE(l.incomplete);
  EXPECT_LT(l.rootCount(), 16);
}

// Eigenvalues of a symmetric matrix by the cyclic Jacobi method in long double, sorted: a
// reference independent of the characteristic polynomial, accurate to about 1e-17 |M|.
std::vector<Real> jacobiEigenvalues(const Matrix& m) {
  const int n = m.rows;
  std::vector<std::vector<Real>> a(n, std::vector<Real>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[i][j] = m.cell(i + 1, j + 1);
  for (int sweep = 0; sweep < 100; ++sweep) {
    // Sum of squares above the diagonal, which suffices because the matrix stays symmetric up to
    // rounding. It is zero once those cells are zero or so small that their squares underflow, and
    // this ends the sweeps before the limit of 100.
    Real off = 0;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) off += a[i][j] * a[i][j];
    if (off == 0) break;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        // A zero cell needs no rotation, and theta would divide by it.
        if (a[p][q] == 0) continue;
        const Real theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        // t is the root of t^2 + 2 theta t - 1 = 0 of smaller magnitude, so the rotation is at
        // most 45 degrees. theta = 0 must count as positive: a sign of 0 would give t = 0 and no
        // rotation. For [[2, 1], [1, 2]], theta = 0, t = 1, c = s = 1/sqrt(2), and the diagonal
        // becomes 1 and 3.
        const Real t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const Real c = 1 / std::sqrt(t * t + 1), s = t * c;
        // Columns p and q first, then rows p and q of the result: together the similarity that
        // keeps the eigenvalues. Both old cells are saved before writing, since each new one
        // depends on both.
        for (int k = 0; k < n; ++k) {
          const Real kp = a[k][p], kq = a[k][q];
          a[k][p] = c * kp - s * kq;
          a[k][q] = s * kp + c * kq;
        }
        for (int k = 0; k < n; ++k) {
          const Real pk = a[p][k], qk = a[q][k];
          a[p][k] = c * pk - s * qk;
          a[q][k] = s * pk + c * qk;
        }
      }
  }
  std::vector<Real> e(n);
  for (int i = 0; i < n; ++i) e[i] = a[i][i];
  std::sort(e.begin(), e.end());
  return e;
}

// Fills an n by n matrix from a function of the order and the 1-based row and column. It takes a
// plain function pointer, so the lambdas passed here cannot capture anything; that is why n is an
// argument of theirs.
Matrix structured(int n, Real (*cell)(int n, int i, int j)) {
  Matrix m;
  m.rows = m.cols = static_cast<std::uint8_t>(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m.cell(i, j) = cell(n, i, j);
  return m;
}

// Symmetric matrices with ill-conditioned characteristic polynomials: the list is either
// flagged incomplete or right, never complete with wrong entries. Right: n real roots, each
// within 1e-13 max(1, |lambda|) of the Jacobi reference (an entry that folds roots closer than
// epsEigenvalue stands for each of them within that tolerance).
TEST_F(Eigenvalues, StructuredMatricesAreRightOrSaidToBeIncomplete) {
  struct Case {
    const char* what;
    Real (*cell)(int n, int i, int j);
    int from, to;
    bool complete;  // complete at every order, as measured
  };
  const Case cases[] = {
      {"min(i, j)", [](int, int i, int j) -> Real { return std::min(i, j); }, 12, 20, true},
      {"(-1, 2, -1) tridiagonal",
       [](int, int i, int j) -> Real { return i == j                 ? 2
                                              : std::abs(i - j) == 1 ? -1
                                                                     : 0; }, 2, 20,
       true},
      {"Wilkinson-type |(n+1)/2 - i| on the diagonal, 1 beside it",
       [](int n, int i, int j) -> Real {
         // The division is integral: order 13 gives the symmetric diagonal 6, 5, ..., 0, ..., 5,
         // 6, while order 12 gives 5, 4, ..., 0, ..., 5, 6.
         return i == j ? std::abs((n + 1) / 2 - i) : std::abs(i - j) == 1 ? 1 : 0;
       },
       12, 20, false},
      {"5000 I", [](int, int i, int j) -> Real { return i == j ? 5000 : 0; }, 16, 16, false},
  };
  for (const Case& c : cases) {
    for (int n = c.from; n <= c.to; ++n) {
      SCOPED_TRACE(testing::Message() << c.what << ", order " << n);
      const Matrix m = structured(n, c.cell);
      const EigenvalueList l = computeEigenvalues(spectral::characteristicPolynomial(m));
      if (c.complete) {
        EXPECT_FALSE(l.incomplete);
      }
      // An incomplete list promises nothing about accuracy, so the comparison is skipped; for the
      // cases marked complete the failure is already recorded above.
      if (l.incomplete) continue;
      ASSERT_EQ(l.rootCount(), n);
      ASSERT_EQ(l.complexCount, 0) << "a symmetric matrix has real eigenvalues only";
      // Each entry is repeated by its multiplicity so that the sorted values pair off one to one
      // with the n reference values. The multiplicity travels along because it decides the bound.
      std::vector<std::pair<Real, int>> found;
      for (int k = 0; k < l.realCount; ++k)
        for (int e = 0; e < l.real[k].multiplicity; ++e)
          found.push_back({l.real[k].value, l.real[k].multiplicity});
      std::sort(found.begin(), found.end());
      const std::vector<Real> reference = jacobiEigenvalues(m);
      for (int k = 0; k < n; ++k) {
        // For a reference value of 100 the bound is 1e-11; an entry of multiplicity above 1 gets
        // the folding tolerance on top, 1e-8 by default, since the values it replaces may differ
        // by that much.
        const Real bound = 1e-13L * std::fmax(1, std::fabs(reference[k])) +
                           (found[k].second > 1 ? spectral::tolerances().epsEigenvalue : 0);
        EXPECT_LE(std::fabs(found[k].first - reference[k]), bound)
            << k << ": " << found[k].first << " vs " << reference[k];
      }
    }
  }
}

// The fault the verification guards against: two roots of a cluster of real roots delivered
// as a complex pair. Such a list is not verified; the refinement finds the real roots.
TEST_F(Eigenvalues, ASpuriousComplexPairIsCaughtAndRefined) {
  const Matrix m = structured(19, [](int, int i, int j) -> Real { return std::min(i, j); });
  const equation::Polynomial p = spectral::characteristicPolynomial(m);
  const std::vector<Real> reference = jacobiEigenvalues(m);  // 0.2516.., 0.2566.., ...
  RootList r;
  r.solved = true;
  r.count = 19;
  // The two smallest eigenvalues, about 0.005 apart, become mid +- half i, about 0.2541 +-
  // 0.0025i. The sum of the roots is unchanged.
  const Real mid = (reference[0] + reference[1]) / 2, half = (reference[1] - reference[0]) / 2;
  for (int k = 0; k < 19; ++k) {
    r.roots[k].re = k < 2 ? mid : reference[k];
    r.roots[k].im = k == 0 ? half : k == 1 ? -half : 0;
  }
  spectral::internal::FoldedRoots f = foldRoots(r, 19);
  // Folding alone cannot notice the fault: 17 real roots and one pair still make 19. Detecting it
  // is left to listVerified, which also sees the polynomial.
  ASSERT_FALSE(f.list.incomplete);
  ASSERT_EQ(f.list.complexCount, 1);
  EXPECT_FALSE(spectral::internal::listVerified(p, f.list));

  // The right roots, as found, pass.
  for (int k = 0; k < 2; ++k) {
    r.roots[k].re = reference[k];
    r.roots[k].im = 0;
  }
  spectral::internal::FoldedRoots right = foldRoots(r, 19);
  spectral::internal::polishEigenvalues(p, right);
  EXPECT_TRUE(spectral::internal::listVerified(p, right.list));

  // From the spurious pair, Aberth's iteration reaches every real root.
  r.roots[0] = {mid, half};
  r.roots[1] = {mid, -half};
  // Works on r in place, so the list has to be folded and polished again before it is verified.
  ASSERT_TRUE(spectral::internal::refineRoots(p, r));
  spectral::internal::FoldedRoots refined = foldRoots(r, 19);
  spectral::internal::polishEigenvalues(p, refined);
  ASSERT_EQ(refined.list.realCount, 19);
  EXPECT_TRUE(spectral::internal::listVerified(p, refined.list));
  std::vector<Real> values;
  for (int k = 0; k < 19; ++k) values.push_back(refined.list.real[k].value);
  // The list keeps the order of appearance, whereas the reference is ascending.
  std::sort(values.begin(), values.end());
  for (int k = 0; k < 19; ++k) EXPECT_NEAR(values[k], reference[k], 1e-15L) << k;
}

TEST_F(Eigenvalues, ToleranceComesFromLinalgErr) {
  // The roots are 4e-4 apart: separate under the default 1e-8, one double root under the 1e-3
  // written below.
  const RootList r = roots({{2.5L, 0}, {2.5004L, 0}});
  EXPECT_EQ(foldRoots(r, 2).list.realCount, 2);
  testing_support::ScratchDir dir;
  // Two records of 10 bytes, the eigenvalue tolerance first and the annihilation tolerance second.
  // The file must exist before startup is called, as the tolerances are read there.
  std::vector<std::uint8_t> bytes(20);
  base::realToBytes(1e-3L, std::span<std::uint8_t, 10>(bytes.data(), 10));
  base::realToBytes(2e-4L, std::span<std::uint8_t, 10>(bytes.data() + 10, 10));
  testing_support::ScratchDir::writeBytes("LINALG.ERR", bytes);
  spectral::startup();
  EXPECT_EQ(spectral::tolerances().epsEigenvalue, 1e-3L);
  EXPECT_EQ(spectral::tolerances().epsAnnihilate, 2e-4L);
  expectList(foldRoots(r, 2).list, eigenvalues({{2.5L, 2}}), "1e-3 folds 2.5 and 2.5004");

  std::filesystem::remove("LINALG.ERR");
  spectral::startup();
  EXPECT_EQ(spectral::tolerances().epsEigenvalue, 1e-8L) << "missing file: defaults";
  EXPECT_EQ(spectral::tolerances().epsAnnihilate, 1e-4L);

  bytes.resize(10);
  testing_support::ScratchDir::writeBytes("LINALG.ERR", bytes);
  platform::HeadlessSession session;
  EXPECT_THROW(spectral::startup(), platform::ProgramEnded) << "one record only";
}

// Deflation leaves a repeated pair with 10 or 11 good digits; polishing on the polynomial
// brings every value to its last digit, multiple roots included.
TEST_F(Eigenvalues, PolishingRestoresTheLastDigits) {
  struct Case {
    const char* what;
    equation::Polynomial p;
    Real re, im;  // the root expected, im >= 0
    int multiplicity;
  };
  // x^2 + x + 3 has discriminant -11, hence the roots -1/2 +- i sqrt(11)/2.
  const Real s11 = std::sqrt(11.0L) / 2, s2 = std::sqrt(2.0L), s3 = std::sqrt(3.0L);
  const Case cases[] = {
      {"(x^2 + x + 3)^2", poly({9, 6, 7, 2, 1}), -0.5L, s11, 2},
      {"(x^2 - 2)^2: sqrt 2 twice", poly({4, 0, -4, 0, 1}), s2, 0, 2},
      {"(x^2 - 3)^3: sqrt 3 three times", poly({-27, 0, 27, 0, -9, 0, 1}), s3, 0, 3},
      {"x^3 - 2: a simple real root", poly({-2, 0, 0, 1}), std::cbrt(2.0L), 0, 1},
  };
  for (const Case& c : cases) {
    const EigenvalueList l = computeEigenvalues(c.p);
    EXPECT_FALSE(l.incomplete) << c.what;
    bool found = false;
    for (int k = 0; k < l.realCount; ++k)
      if (c.im == 0 && std::fabs(l.real[k].value - c.re) < 1e-6L) {
        found = true;
        EXPECT_LE(std::fabs(l.real[k].value - c.re), 2 * 0x1p-63L * std::fabs(c.re)) << c.what;
        EXPECT_EQ(l.real[k].multiplicity, c.multiplicity) << c.what;
      }
    for (int k = 0; k < l.complexCount; ++k)
      if (c.im != 0 && std::fabs(l.complex[k].im - c.im) < 1e-6L) {
        found = true;
        EXPECT_LE(std::fabs(l.complex[k].re - c.re), 2 * 0x1p-63L) << c.what;
        EXPECT_LE(std::fabs(l.complex[k].im - c.im), 2 * 0x1p-63L * c.im) << c.what;
        EXPECT_EQ(l.complex[k].multiplicity, c.multiplicity) << c.what;
      }
    EXPECT_TRUE(found) << c.what;
  }
}

TEST_F(Eigenvalues, PolishingNeverMovesARootBeyondTheTolerance) {
  // re and im are both input and output. When the root reached is farther than the limit, the call
  // returns false and the starting point must come back unchanged.
  Real re = 5, im = 0;  // x^2 - 4 has no root near 5 within 1e-8
  EXPECT_FALSE(spectral::internal::polishRoot(poly({-4, 0, 1}), 1, 1e-8L, re, im));
  EXPECT_EQ(re, 5);
  re = 2 + 1e-10L;
  EXPECT_TRUE(spectral::internal::polishRoot(poly({-4, 0, 1}), 1, 1e-8L, re, im));
  EXPECT_EQ(re, 2);
  re = 0.1L, im = 1;  // x^2 + 1 from a point 0.1 away
  EXPECT_FALSE(spectral::internal::polishRoot(poly({1, 0, 1}), 1, 1e-8L, re, im));
  EXPECT_EQ(re, 0.1L);
  EXPECT_EQ(im, 1);
  re = NAN;
  EXPECT_FALSE(spectral::internal::polishRoot(poly({1, 0, 1}), 1, 1e-8L, re, im));
}

// (x - 1)^10 at 1 + 2^-7 is 2^-70, lost entirely by plain Horner.
TEST_F(Eigenvalues, CompensatedEvaluationKeepsTwiceTheDigits) {
  equation::Polynomial p;
  p.degree = 10;
  Real binomial = 1;
  for (int k = 0; k <= 10; ++k) {
    p.coef[k] = ((10 - k) % 2 == 0 ? 1 : -1) * binomial;
    // C(10, k+1) = C(10, k) (10 - k) / (k + 1), giving 1, 10, 45, ...; multiplying before dividing
    // keeps every step an exact integer.
    binomial = binomial * (10 - k) / (k + 1);
  }
  // Both numbers are exact in binary: x - 1 = 2^-7 and its tenth power is 2^-70, about 8.5e-22.
  // The coefficients reach 252 in size, so one rounding at 2^-63 relative already outweighs the
  // result.
  const Real x = 1 + 0x1p-7L, exact = 0x1p-70L;
  const auto v = spectral::internal::compensatedValue(p, x);
  EXPECT_LE(std::fabs((v.hi + v.lo) - exact), 1e-10L * exact);
  // The complex overload on the real axis must agree with the real one and leave exactly zero in
  // the imaginary part.
  const auto c = spectral::internal::compensatedValue(p, x, 0);
  EXPECT_LE(std::fabs((c.re.hi + c.re.lo) - exact), 1e-10L * exact);
  EXPECT_EQ(c.im.hi + c.im.lo, 0);

  // (x^2 + 1)^4 at i + 2^-7 (1 + i): exact value from rational arithmetic.
  const equation::Polynomial q = poly({1, 0, 4, 0, 6, 0, 4, 0, 1});
  const Real zr = 0x1p-7L, zi = 1 + 0x1p-7L;
  mpq_class er = 1, ei = 0, br = exactValue(zr), bi = exactValue(zi);
  mpq_class sr = br * br - bi * bi + 1, si = 2 * br * bi;  // z^2 + 1
  for (int k = 0; k < 4; ++k) {
    // The new real part waits in t because the imaginary part still needs the old one.
    const mpq_class t = er * sr - ei * si;
    ei = er * si + ei * sr;
    er = t;
  }
  const auto cv = spectral::internal::compensatedValue(q, zr, zi);
  // Errors are measured against the modulus. The value is close to -64 (2^-7)^4 = -2^-22, nearly
  // real, so its imaginary part is much smaller and a bound relative to that part alone would be
  // stricter.
  const double size = std::hypot(er.get_d(), ei.get_d());
  EXPECT_LE(std::fabs(mpq_class(exactValue(cv.re.hi + cv.re.lo) - er).get_d()), 1e-15 * size);
  EXPECT_LE(std::fabs(mpq_class(exactValue(cv.im.hi + cv.im.lo) - ei).get_d()), 1e-15 * size);
}

}  // namespace
}  // namespace spectral_test
