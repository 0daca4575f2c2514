// The factor-degree sums modulo a prime against FLINT's distinct-degree factorisation: random
// monic polynomials of every degree with small and long coefficients at every prime the
// irreducibility proof tries and a few larger ones, polynomials built from known factors, and
// the inputs that are refused.
#include <flint/fmpz_poly.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "exact/degrees_support.h"
#include "exact/internal.h"

namespace {

using exact::internal::factorDegreeSums;
using exact::internal::FmpzPoly;
using exact_test::flintDegreeSums;

// The primes the irreducibility proof tries (11..127), and a few up to 2^16.
std::vector<unsigned> testPrimes() {
  std::vector<unsigned> primes;
  for (mp_limb_t p = n_nextprime(10, 1); p < 128; p = n_nextprime(p, 1))
    primes.push_back(static_cast<unsigned>(p));
  for (unsigned p : {2u, 3u, 5u, 7u, 257u, 4099u, 32749u, 65521u}) primes.push_back(p);
  return primes;
}

// Ours against FLINT's at every test prime; returns the disagreements (each reported).
int compareAtAllPrimes(const fmpz_poly_t c, const char* label) {
  int failures = 0;
  for (const unsigned p : testPrimes()) {
    std::uint32_t want = 0, got = 0;
    const bool wantOk = flintDegreeSums(c, p, want);
    const bool gotOk = factorDegreeSums(c, p, got);
    if (wantOk != gotOk || (wantOk && want != got)) {
      char* text = fmpz_poly_get_str_pretty(c, "x");
      ADD_FAILURE() << label << " " << text << " p=" << p << " square-free " << wantOk << " vs "
                    << gotOk << ", sums " << want << " vs " << got;
      flint_free(text);
      ++failures;
    }
  }
  return failures;
}

// The product of the factors, each given by its coefficients from the constant up.
void productOf(fmpz_poly_t c, std::initializer_list<std::vector<slong>> factors) {
  fmpz_poly_one(c);
  FmpzPoly f;
  for (const std::vector<slong>& coeffs : factors) {
    fmpz_poly_zero(f.v);
    for (std::size_t i = 0; i < coeffs.size(); ++i)
      fmpz_poly_set_coeff_si(f.v, static_cast<slong>(i), coeffs[i]);
    fmpz_poly_mul(c, c, f.v);
  }
}

// Degrees 2..20 with coefficients of 1 to 300 bits of either sign; a quarter of them made
// divisible by x^k modulo one of the primes (square-free there only for k = 1).
TEST(FactorDegreeSums, RandomPolynomialsAgreeWithFlint) {
  flint_rand_t state;
  flint_randinit(state);
  std::mt19937_64 g(20270103);
  const std::vector<unsigned> primes = testPrimes();
  const flint_bitcnt_t bitChoices[] = {1, 2, 3, 5, 8, 16, 40, 64, 130, 300};
  FmpzPoly c;
  exact::internal::Fmpz x;
  int failures = 0;
  for (int round = 0; round < 2000 && failures < 10; ++round) {
    const long n = 2 + round % 19;
    const flint_bitcnt_t bits = bitChoices[g() % 10];
    fmpz_poly_zero(c.v);
    fmpz_poly_set_coeff_ui(c.v, n, 1);
    for (long i = 0; i < n; ++i) {
      fmpz_randbits(x.v, state, 1 + g() % bits);
      fmpz_poly_set_coeff_fmpz(c.v, i, x.v);
    }
    if (g() % 4 == 0) {
      const unsigned p = primes[g() % primes.size()];
      for (long i = 0, k = 1 + static_cast<long>(g() % 3); i < k && i < n; ++i) {
        fmpz_randbits(x.v, state, 1 + g() % bits);
        fmpz_mul_ui(x.v, x.v, p);
        fmpz_poly_set_coeff_fmpz(c.v, i, x.v);
      }
    }
    failures += compareAtAllPrimes(c.v, "random");
  }
  flint_randclear(state);
}

// Products of known factors: the sums are those of the factors' degrees where the factors
// stay irreducible and distinct, and square factors are refused at every prime.
TEST(FactorDegreeSums, KnownFactorisations) {
  FmpzPoly c;
  std::uint32_t sums = 0;

  // x^20 + x^15 + x^10 + x^5 + 1 (the 25th cyclotomic polynomial) is irreducible modulo the
  // primes of order 20 modulo 25 and splits into linear factors modulo 101 = 1 mod 25.
  productOf(c.v, {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}});
  for (unsigned p : {13u, 17u, 23u, 37u, 53u}) {
    ASSERT_TRUE(factorDegreeSums(c.v, p, sums)) << p;
    EXPECT_EQ(sums, (1u << 20) | 1u) << p;
  }
  ASSERT_TRUE(factorDegreeSums(c.v, 101, sums));
  EXPECT_EQ(sums, (1u << 21) - 1);
  compareAtAllPrimes(c.v, "cyclotomic 25");

  // (x - 1)(x - 2)...(x - 20): distinct linear factors from p = 23 on, repeated ones below.
  fmpz_poly_one(c.v);
  for (slong a = 1; a <= 20; ++a) {
    FmpzPoly linear;
    fmpz_poly_set_coeff_si(linear.v, 0, -a);
    fmpz_poly_set_coeff_si(linear.v, 1, 1);
    fmpz_poly_mul(c.v, c.v, linear.v);
  }
  for (unsigned p : {11u, 13u, 17u, 19u}) EXPECT_FALSE(factorDegreeSums(c.v, p, sums)) << p;
  ASSERT_TRUE(factorDegreeSums(c.v, 23, sums));
  EXPECT_EQ(sums, (1u << 21) - 1);
  compareAtAllPrimes(c.v, "20 linear");

  // (x^2 + 1)(x^3 - 2)(x^5 + x + 1)(x^4 + 3): FLINT decides the pattern at each prime.
  productOf(c.v, {{1, 0, 1}, {-2, 0, 0, 1}, {1, 1, 0, 0, 0, 1}, {3, 0, 0, 0, 1}});
  compareAtAllPrimes(c.v, "2 3 5 4");

  // A square factor is one at every prime.
  productOf(c.v, {{1, 1, 1}, {1, 1, 1}, {-3, 1}, {5, 0, 0, 0, 0, 0, 1}});
  for (const unsigned p : testPrimes()) EXPECT_FALSE(factorDegreeSums(c.v, p, sums)) << p;

  // x^2 - 143 is x^2 modulo 11 and 13, where it is refused; (x - 1)(x - 12) has the double
  // root 1 modulo 11 only.
  productOf(c.v, {{-143, 0, 1}});
  EXPECT_FALSE(factorDegreeSums(c.v, 11, sums));
  EXPECT_FALSE(factorDegreeSums(c.v, 13, sums));
  compareAtAllPrimes(c.v, "x^2 - 143");
  productOf(c.v, {{-1, 1}, {-12, 1}});
  EXPECT_FALSE(factorDegreeSums(c.v, 11, sums));
  ASSERT_TRUE(factorDegreeSums(c.v, 13, sums));
  EXPECT_EQ(sums, 0b111u);

  // x^5 + 13 x^2 + x is x (x^4 + 1) modulo 13 and 17: x^4 + 1 is two quadratics modulo
  // 13 = 5 mod 8 and four linear factors modulo 17 = 1 mod 8. x^11 + 11 x^6 - 11 is x^11
  // modulo 11; x^11 + 1 is (x + 1)^11 there.
  productOf(c.v, {{0, 1, 13, 0, 0, 1}});
  ASSERT_TRUE(factorDegreeSums(c.v, 13, sums));
  EXPECT_EQ(sums, 0b111111u);
  productOf(c.v, {{0, 1, 17, 0, 0, 1}});
  ASSERT_TRUE(factorDegreeSums(c.v, 17, sums));
  EXPECT_EQ(sums, 0b111111u);
  compareAtAllPrimes(c.v, "x^5 + 17 x^2 + x");
  productOf(c.v, {{0, 1, 13, 0, 0, 1}});
  compareAtAllPrimes(c.v, "x^5 + 13 x^2 + x");
  productOf(c.v, {{-11, 0, 0, 0, 0, 0, 11, 0, 0, 0, 0, 1}});
  EXPECT_FALSE(factorDegreeSums(c.v, 11, sums));
  compareAtAllPrimes(c.v, "x^11 + 11 x^6 - 11");
  productOf(c.v, {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}});
  EXPECT_FALSE(factorDegreeSums(c.v, 11, sums));
  compareAtAllPrimes(c.v, "x^11 + 1");
}

// Outside its ranges (degree 1..20, monic, p a prime below 2^16) the answer is false.
TEST(FactorDegreeSums, RefusedInputs) {
  FmpzPoly c;
  std::uint32_t sums = 0;
  productOf(c.v, {{3, 1}});
  ASSERT_TRUE(factorDegreeSums(c.v, 11, sums));
  EXPECT_EQ(sums, 0b11u);
  for (unsigned p : {0u, 1u, 15u, 121u, 65537u, 65539u})
    EXPECT_FALSE(factorDegreeSums(c.v, p, sums)) << p;
  productOf(c.v, {{3, 2}});
  EXPECT_FALSE(factorDegreeSums(c.v, 11, sums));
  productOf(c.v, {{1}});
  EXPECT_FALSE(factorDegreeSums(c.v, 11, sums));
  fmpz_poly_zero(c.v);
  EXPECT_FALSE(factorDegreeSums(c.v, 11, sums));
  fmpz_poly_set_coeff_si(c.v, 21, 1);
  fmpz_poly_set_coeff_si(c.v, 0, 1);
  EXPECT_FALSE(factorDegreeSums(c.v, 11, sums));
}

}  // namespace
