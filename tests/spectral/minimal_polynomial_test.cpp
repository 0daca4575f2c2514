/*
 * Checks how the exponents of a minimal polynomial are found from a matrix and its eigenvalue
 * list. The table test runs the whole search on matrices whose answer is known by hand, and the
 * later tests pin down the zero test the search depends on and its result when no product
 * vanishes. Exponents follow the order of the list, real eigenvalues first and then conjugate
 * pairs, one entry per pair.
 */
#include "spectral/internal.h"
#include "spectral/spectral.h"
#include "spectral_support.h"

namespace spectral_test {
namespace {

using spectral::Exponents;

class MinimalPolynomial : public SpectralTest {};

TEST_F(MinimalPolynomial, ExponentsOfKnownMatrices) {
  struct Case {
    const char* what;
    Matrix m;
    EigenvalueList l;
    std::vector<int> exponents;
  };
  Matrix zero;
  zero.rows = zero.cols = 5;
  Matrix twoBlocks = base::identity(4);  // J2(3) + J2(3): one eigenvalue, exponent 2
  // M - 3I keeps only the two ones above the diagonal and its square is zero, so the exponent is 2
  // although the multiplicity is 4.
  for (int i = 1; i <= 4; ++i) twoBlocks.cell(i, i) = 3;
  twoBlocks.cell(1, 2) = twoBlocks.cell(3, 4) = 1;
  const Case cases[] = {
      {"diag(2, 2, 3): diagonalizable",
       mat({{2, 0, 0}, {0, 2, 0}, {0, 0, 3}}),
       eigenvalues({{2, 2}, {3, 1}}),
       {1, 1}},
      {"Jordan block (2 1; 0 2): (x - 2)^2", mat({{2, 1}, {0, 2}}), eigenvalues({{2, 2}}), {2}},
      {"rotation: x^2 + 1", mat({{0, -1}, {1, 0}}), eigenvalues({}, {{0, 1, 1}}), {1}},
      {"(1 1 0; 0 1 0; 0 0 1): (x - 1)^2",
       mat({{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}),
       eigenvalues({{1, 3}}),
       {2}},
      {"zero 5x5: x", zero, eigenvalues({{0, 5}}), {1}},
      {"J2(3) + J2(3): (x - 3)^2", twoBlocks, eigenvalues({{3, 4}}), {2}},
      {"J2 of the pair 0 +- i: (x^2 + 1)^2",
       mat({{0, -1, 1, 0}, {1, 0, 0, 1}, {0, 0, 0, -1}, {0, 0, 1, 0}}),
       eigenvalues({}, {{0, 1, 2}}),
       {2}},
      {"(x - 1)(x - 2)^2 with a pair: real entries first",
       mat({{1, 0, 0, 0, 0}, {0, 2, 1, 0, 0}, {0, 0, 2, 0, 0}, {0, 0, 0, 0, -2}, {0, 0, 0, 2, 0}}),
       eigenvalues({{1, 1}, {2, 2}}, {{0, 2, 1}}),
       {1, 2, 1}},
  };
  for (const Case& c : cases) {
    Exponents e;
    // 77 is larger than the exponents in the table, so an entry that was never written shows up
    // both inside the count and just past it.
    e.fill(77);
    spectral::minimalPolynomialExponents(c.m, c.l, e);
    for (std::size_t k = 0; k < c.exponents.size(); ++k)
      EXPECT_EQ(e[k], c.exponents[k]) << c.what << " eigenvalue " << k;
    EXPECT_EQ(e[c.exponents.size()], 77) << c.what << ": entries above the count are untouched";
  }
}

TEST_F(MinimalPolynomial, ElementsAreComparedWithTheAnnihilationTolerance) {
  // (M - 0 I) = M itself is the product tested.
  const EigenvalueList zero = eigenvalues({{0, 2}});
  Exponents one{};
  one[0] = 1;
  EXPECT_TRUE(spectral::annihilationTest(mat({{5e-5L, 0}, {0, 0}}), one, zero));
  // Both signs sit exactly on the limit, so this covers the absolute value as well as the
  // equality.
  EXPECT_TRUE(spectral::annihilationTest(mat({{1e-4L, 0}, {0, -1e-4L}}), one, zero))
      << "equality counts as zero";
  EXPECT_FALSE(spectral::annihilationTest(mat({{2e-4L, 0}, {0, 0}}), one, zero));
  // Comparisons with NaN are false, so a check that only looks for elements above the tolerance
  // would let this matrix pass as zero.
  EXPECT_FALSE(spectral::annihilationTest(mat({{NAN, 0}, {0, 0}}), one, zero)) << "NaN";
  Exponents none{};
  EXPECT_FALSE(spectral::annihilationTest(mat({{1, 0}, {0, 1}}), none, eigenvalues({{1, 2}})))
      << "exponent 0 leaves the factor out: the identity remains";
}

// Rounding that keeps even the full product above the tolerance gives exponents one above the
// multiplicities: the screens then call M not diagonalizable.
TEST_F(MinimalPolynomial, AProductThatNeverVanishesRaisesTheExponents) {
  Exponents e{};
  // With 2.1 in place of 2 the product (M - I)(M - 2.1I) keeps -0.1 in its last cell, yet exponent
  // 1 is reported.
  spectral::minimalPolynomialExponents(mat({{1, 0}, {0, 2}}), eigenvalues({{1, 1}, {2.1L, 1}}), e);
  EXPECT_EQ(e[0], 1) << "multiplicity 1 is never searched";
  spectral::minimalPolynomialExponents(mat({{1, 1}, {0, 1.01L}}), eigenvalues({{1, 2}}), e);
  EXPECT_EQ(e[0], 3);
}

}  // namespace
}  // namespace spectral_test
