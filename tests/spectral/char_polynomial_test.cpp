#include <cmath>
#include <random>
#include <vector>

#include "exact_reference.h"
#include "spectral/internal.h"
#include "spectral/spectral.h"
#include "spectral_support.h"

namespace spectral_test {
namespace {

using spectral::characteristicPolynomial;

// Compares with ==, so the expected values must be ones Real holds exactly: integers or binary
// fractions such as 0.125. c must not be empty, as its size less one is the degree. The fatal
// degree check keeps the loop within the computed coefficients, but it leaves this helper only and
// the calling test goes on.
void expectCoefficients(const equation::Polynomial& p, const std::vector<Real>& c,
                        const char* what) {
  ASSERT_EQ(p.degree, c.size() - 1) << what;
  for (std::size_t k = 0; k < c.size(); ++k) EXPECT_EQ(p.coef[k], c[k]) << what << " x^" << k;
}

Matrix identity(int n) {
  return base::identity(n);
}

class CharPolynomial : public SpectralTest {};

TEST_F(CharPolynomial, SmallMatricesWithKnownPolynomials) {
  struct Case {
    const char* what;
    Matrix m;
    std::vector<Real> coef;  // from x^0 up
  };
  // No cell is written here; the expected x^4 relies on a new Matrix holding zeros.
  Matrix zero4;
  zero4.rows = zero4.cols = 4;
  // For order 2 the list is {determinant, -trace, 1}: [[1,2],[3,4]] has determinant 4 - 6 = -2 and
  // trace 5, hence {-2, -5, 1}.
  const Case cases[] = {
      {"[[1,2],[3,4]]: x^2 - 5x - 2", mat({{1, 2}, {3, 4}}), {-2, -5, 1}},
      {"I3: (x - 1)^3", identity(3), {-1, 3, -3, 1}},
      {"zero 4x4: x^4", zero4, {0, 0, 0, 0, 1}},
      {"upper bidiagonal 1,2,3: (x-1)(x-2)(x-3)",
       mat({{1, 1, 0}, {0, 2, 1}, {0, 0, 3}}),
       {-6, 11, -6, 1}},
      {"rotation: x^2 + 1", mat({{0, -1}, {1, 0}}), {1, 0, 1}},
      {"halves: x^2 - x", mat({{0.5, 0.5}, {0.5, 0.5}}), {0, -1, 1}},
      {"one decimal: (x - 0.5)(x - 0.25)", mat({{0.5, 0}, {0, 0.25}}), {0.125, -0.75, 1}},
  };
  for (const Case& c : cases) expectCoefficients(characteristicPolynomial(c.m), c.coef, c.what);
}

TEST_F(CharPolynomial, KrylovSucceedsOnCyclicMatricesAndFailsOnDerogatoryOnes) {
  expectCoefficients(spectral::krylovPolynomial(mat({{1, 2}, {3, 4}})), {-2, -5, 1}, "e1 works");
  // e1 is an eigenvector here (the first column is 1, 0, 0) and gives no basis. From e3 the
  // vectors are (0,0,1), (0,1,3) and (1,5,9), which are independent.
  expectCoefficients(spectral::krylovPolynomial(mat({{1, 1, 0}, {0, 2, 1}, {0, 0, 3}})),
                     {-6, 11, -6, 1}, "e3 works");
  for (int n : {2, 3, 7, 20}) {
    EXPECT_EQ(spectral::krylovPolynomial(identity(n)).degree, 0) << "I" << n;
    // Each unit vector is an eigenvector of a diagonal matrix, so its Krylov vectors span one
    // dimension. That holds at order 2 as well, where diag(5, 1) has two distinct values.
    Matrix d = identity(n);
    d.cell(1, 1) = 5;  // diagonal with a repeated value
    EXPECT_EQ(spectral::krylovPolynomial(d).degree, 0) << "diag(5, 1, ...) order " << n;
  }
}

TEST_F(CharPolynomial, TraceMethodGivesTheBinomialExpansionForTheIdentity) {
  for (int n = 2; n <= 20; ++n) {
    const equation::Polynomial p = spectral::leverrierPolynomial(identity(n));
    ASSERT_EQ(p.degree, n);
    Real binomial = 1;  // C(n, k)
    // Steps from C(n, k) to C(n, k - 1), multiplying before dividing so that each quotient is a
    // whole number. For n = 4 it runs 1, 4/1 = 4, 12/2 = 6, 12/3 = 4, 4/4 = 1, and the signs
    // alternate from + at x^n.
    for (int k = n; k >= 0; --k) {
      const Real expected = ((n - k) % 2 == 0 ? 1 : -1) * binomial;
      EXPECT_EQ(p.coef[k], expected) << "(x - 1)^" << n << " x^" << k;
      binomial = binomial * k / (n - k + 1);
    }
    expectCoefficients(characteristicPolynomial(identity(n)),
                       std::vector<Real>(p.coef.begin(), p.coef.begin() + n + 1), "I");
  }
}

// Every numeric method snaps: diag(1, b) has x^2 - (1 + b) x + b. The exact analysis gives
// the true coefficients instead.
TEST_F(CharPolynomial, CoefficientsNearAnIntegerAreSnapped) {
  struct Case {
    Real b, linear, constant;
  };
  const Case cases[] = {
      {5.0000000001L, -6, 5},  // within 1e-8 of integers
      {5.001L, -6.001L, 5.001L},
  };
  for (const Case& c : cases) {
    const Matrix m = mat({{1, 1e-30L}, {0, c.b}});
    for (const equation::Polynomial& p :
         {spectral::krylovPolynomial(mat({{1, 1}, {0, c.b}})), spectral::leverrierPolynomial(m),
          spectral::hessenbergPolynomial(m)}) {
      ASSERT_EQ(p.degree, 2);
      EXPECT_NEAR(p.coef[1], c.linear, 1e-15L) << c.b;
      EXPECT_NEAR(p.coef[0], c.constant, 1e-15L) << c.b;
      if (c.linear == std::trunc(c.linear)) {
        EXPECT_EQ(p.coef[1], c.linear);
        EXPECT_EQ(p.coef[0], c.constant);
      }
    }
  }
}

TEST_F(CharPolynomial, TraceIsTheDiagonalSum) {
  EXPECT_EQ(spectral::trace(mat({{1, 2}, {3, 4}})), 5);
  EXPECT_EQ(spectral::trace(identity(20)), 20);
  Matrix big = identity(20);
  big.cols = 20;
  big.cell(20, 21) = 99;  // outside the matrix
  EXPECT_EQ(spectral::trace(big), 20);
}

// The companion matrix of p has p as its characteristic polynomial, whatever the method.
TEST_F(CharPolynomial, CompanionMatricesGiveTheirPolynomialBack) {
  std::mt19937_64 g(11);
  std::uniform_int_distribution<int> coef(-9, 9);
  for (int n = 2; n <= 20; ++n) {
    Matrix m;
    m.rows = m.cols = static_cast<std::uint8_t>(n);
    std::vector<Real> c(n + 1);
    for (int k = 0; k < n; ++k) c[k] = coef(g);
    c[n] = 1;
    // Ones below the diagonal and the negated coefficients in the last column. For x^2 - 5x + 6
    // this is [[0,-6],[1,5]], with trace 5 and determinant 6.
    for (int i = 2; i <= n; ++i) m.cell(i, i - 1) = 1;
    for (int i = 1; i <= n; ++i) m.cell(i, n) = -c[i - 1];
    expectCoefficients(characteristicPolynomial(m), c, "companion");
    bool ok = false;
    expectCoefficients(spectral::exactIntegerPolynomial(m, ok), c, "exact companion");
    EXPECT_TRUE(ok);
  }
}

TEST_F(CharPolynomial, ExactMethodRefusesWhatItCannotComputeExactly) {
  // Starts true, so the first refusal has to clear it.
  bool ok = true;
  spectral::exactIntegerPolynomial(mat({{0.5, 1}, {1, 1}}), ok);
  EXPECT_FALSE(ok) << "a cell that is not an integer";
  // The cells are whole numbers up to 10 * 1e15 = 1e16. A product of two is 1e32 and fits below
  // 2^127, about 1.7e38; a product of three reaches 1e48 and does not.
  Matrix huge = identity(20);
  for (int i = 1; i <= 20; ++i)
    for (int j = 1; j <= 20; ++j) huge.cell(i, j) = (i * 7 + j * 3) % 11 * 1e15L;
  spectral::exactIntegerPolynomial(huge, ok);
  EXPECT_FALSE(ok) << "products beyond 128 bits";
  // Then Krylov's or the trace method's result stands.
  const equation::Polynomial p = characteristicPolynomial(huge);
  ASSERT_EQ(p.degree, 20);
  EXPECT_EQ(p.coef[19], -spectral::trace(huge));
  for (int k = 0; k <= 20; ++k) EXPECT_TRUE(std::isfinite(p.coef[k])) << k;
  Matrix inf = identity(2);
  inf.cell(1, 2) = INFINITY;
  spectral::exactIntegerPolynomial(inf, ok);
  EXPECT_FALSE(ok) << "an infinite cell";
}

// Against the exact polynomial: random matrices of the generator's ranges at every order,
// where the Krylov system alone loses the integers from order 14 on.
TEST_F(CharPolynomial, RandomIntegerMatricesGiveTheExactPolynomial) {
  std::mt19937_64 g(2024);
  for (int n = 2; n <= 20; ++n) {
    const int range = n <= 5 ? 9 : n >= 10 ? 3 : 5;
    for (int sample = 0; sample < 6; ++sample) {
      const Matrix m = randomIntegerMatrix(n, range, g);
      const QPoly exact = charPoly(exactMatrix(m));
      const equation::Polynomial p = characteristicPolynomial(m);
      ASSERT_EQ(p.degree, n);
      for (int k = 0; k <= n; ++k)
        EXPECT_TRUE(sameCoefficient(p.coef[k], exact[k]))
            << "order " << n << " sample " << sample << " x^" << k << ": " << p.coef[k] << " vs "
            << exact[k].get_str();
    }
  }
}

// Integer matrices whose powers pass 2^127 in Berkowitz's method while the coefficients stay
// far smaller: min(i, j), whose inverse is the (-1, 2, -1) tridiagonal matrix with 1 in the
// corner, so det = 1; and cells up to 99 at order 20, coefficients near 2^150.
TEST_F(CharPolynomial, CoefficientsStayExactWhereIntermediateValuesOverflow) {
  std::vector<Matrix> cases;
  for (int n = 12; n <= 20; ++n) {
    Matrix m;
    m.rows = m.cols = static_cast<std::uint8_t>(n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) m.cell(i, j) = std::min(i, j);
    cases.push_back(m);
  }
  std::mt19937_64 g(5);
  cases.push_back(randomIntegerMatrix(20, 100, g));
  for (const Matrix& m : cases) {
    const QPoly exact = charPoly(exactMatrix(m));
    const equation::Polynomial p = characteristicPolynomial(m);
    ASSERT_EQ(p.degree, m.rows);
    for (int k = 0; k <= m.rows; ++k)
      EXPECT_TRUE(sameCoefficient(p.coef[k], exact[k]))
          << "order " << int(m.rows) << " x^" << k << ": " << p.coef[k] << " vs "
          << exact[k].get_str();
  }
  // The orders start at 12, so index 7 is order 19. The constant term is (-1)^n det, which is -1
  // for an odd order and det = 1.
  EXPECT_EQ(characteristicPolynomial(cases[7]).coef[0], -1) << "min(i, j) of order 19";
}

// Non-integral cells: close to the exact polynomial of the typed values at every order.
TEST_F(CharPolynomial, DecimalCellsStayCloseToTheExactPolynomial) {
  std::mt19937_64 g(7);
  std::uniform_int_distribution<int> tenths(-99, 99);
  for (int n : {3, 8, 14, 20}) {
    Matrix m;
    m.rows = m.cols = static_cast<std::uint8_t>(n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) m.cell(i, j) = tenths(g) / 10.0L;
    // The reference is built from the cells as stored, tenths already rounded to Real, so the
    // error measured below is that of the computation alone.
    const QPoly exact = charPoly(exactMatrix(m));
    const equation::Polynomial p = characteristicPolynomial(m);
    // |coefficient of x^k| <= C(n, k) |A|^(n-k) with |A| the Frobenius norm: the scale of
    // what rounding can do to it.
    Real frobenius = 0;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) frobenius += m.cell(i, j) * m.cell(i, j);
    frobenius = std::sqrt(frobenius);
    Real binomial = 1;  // C(n, k) for k = n down
    for (int k = n; k >= 0; --k) {
      const Real scale = binomial * std::pow(frobenius, static_cast<Real>(n - k));
      // The subtraction is done in rationals and only the difference is rounded to double;
      // rounding first would swamp an error this small.
      const double err = std::fabs(mpq_class(exactValue(p.coef[k]) - exact[k]).get_d());
      EXPECT_LE(err, 1e-16 * static_cast<double>(scale)) << "order " << n << " x^" << k;
      binomial = binomial * k / (n - k + 1);
    }
  }
}

}  // namespace
}  // namespace spectral_test
