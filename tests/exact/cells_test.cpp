// Cells as exact rationals: the simplest fraction that rounds to the cell when it is no
// coincidence, else the cell's binary value; the continued-fraction shortcut agrees with the
// general search everywhere; the matrix's exact form 2^shift a / den holds each cell exactly,
// with the smallest den and the largest power of two pulled out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "exact/internal.h"

namespace {

using exact::internal::Fmpq;
using exact::internal::Fmpz;

std::string text(const fmpq_t q) {
  char* s = fmpq_get_str(nullptr, 10, q);
  std::string t(s);
  flint_free(s);
  return t;
}

std::string cell(Real x) {
  Fmpq q;
  exact::internal::exactCell(x, q.v);
  return text(q.v);
}

TEST(ExactCells, TypedValuesAreTheirFractions) {
  const struct {
    Real x;
    const char* exact;
  } cases[] = {
      {3, "3"},
      {-7, "-7"},
      {0.1L, "1/10"},
      {-2.5L, "-5/2"},
      {1.0L / 3, "1/3"},
      {0.3333L, "3333/10000"},
      {22.0L / 7, "22/7"},
      {1.0L / 1048576, "1/1048576"},  // a power of two: its own binary value
      {1.0L / 1048573, "1/1048573"},  // a denominator up to 2^20
  };
  for (const auto& c : cases) EXPECT_EQ(cell(c.x), c.exact) << static_cast<double>(c.x);
  // Beyond the rule: 1e-9 (q = 10^9 > 2^20) and a value of an earlier computation keep their
  // binary values, whose denominators are powers of two.
  for (const Real x : {1e-9L, std::sqrt(2.0L), 1.0L / 1048583, 123456789.123456789L}) {
    Fmpq q;
    exact::internal::exactCell(x, q.v);
    EXPECT_EQ(fmpz_val2(fmpq_denref(q.v)), static_cast<slong>(fmpz_bits(fmpq_denref(q.v))) - 1)
        << static_cast<double>(x) << " is " << text(q.v);
  }
}

TEST(ExactCells, TheShortcutAgreesWithTheSearch) {
  std::mt19937_64 g(20270103);
  std::vector<Real> values;
  std::uniform_int_distribution<std::int64_t> small(-2000000, 2000000);
  std::uniform_int_distribution<int> digits(1, 9), exponent(-25, 44), den(1, 2100000);
  for (int k = 0; k < 20000; ++k) {
    Real scale = 1;
    for (int d = digits(g); d > 0; --d) scale *= 10;
    values.push_back(static_cast<Real>(small(g)) / scale);   // typed decimals
    values.push_back(static_cast<Real>(small(g)) / den(g));  // fractions, some beyond 2^20
    values.push_back(std::ldexp(static_cast<Real>(g() >> 1), exponent(g) - 63));  // binary values
  }
  for (int k = 0; k < 2000; ++k) values.push_back(static_cast<Real>(small(g)) + 1e-9L * small(g));
  for (int e = -30; e <= 44; ++e) values.push_back(std::ldexp(1.0L, e));  // powers of two
  std::vector<Real> all;
  for (const Real x : values)
    for (const Real v : {x, -x, std::nextafter(x, HUGE_VALL), std::nextafter(x, -HUGE_VALL)})
      all.push_back(v);
  int differ = 0;
  for (const Real x : all) {
    Fmpq fast, search;
    exact::internal::exactCell(x, fast.v);
    exact::internal::exactCellBySearch(x, search.v);
    if (!fmpq_equal(fast.v, search.v) && ++differ <= 5)
      ADD_FAILURE() << "x = " << static_cast<double>(x) << ": " << text(fast.v) << " against "
                    << text(search.v);
  }
  EXPECT_EQ(differ, 0) << "of " << all.size();
}

// M = 2^shift a / den cell by cell as exactCell gives the cells, den the least common
// denominator, shift the largest power of two common to the cells (a has an odd cell), for
// matrices the 64-bit path takes and ones it leaves to rational arithmetic.
TEST(ExactCells, TheMatrixFormHoldsEveryCellWithTheSmallestDenominator) {
  std::mt19937_64 g(7);
  std::uniform_int_distribution<int> tenths(-99, 99), num(-12, 12), den(1, 12), e(-40, 40);
  const std::vector<std::function<Real(int, int)>> kinds = {
      [&](int, int) { return static_cast<Real>(tenths(g)); },                   // integers
      [&](int, int) { return 4.0L * tenths(g); },                               // a common 4
      [&](int, int) { return tenths(g) / 10.0L; },                              // decimals
      [&](int i, int) { return i == 1 ? 0.5L : tenths(g) / 10.0L; },            // and halves
      [&](int, int) { return static_cast<Real>(num(g)) / den(g); },             // fractions
      [&](int, int) { return std::ldexp(1.0L, e(g)); },                         // powers of two
      [&](int i, int j) { return i == j ? 0x1p61L + 1 : -0x1p61L; },            // near 2^62
      [&](int i, int j) { return i == j ? 0x1p62L : 1; },                       // beyond it
      [&](int, int) { return std::ldexp(static_cast<Real>(g() >> 11), -60); },  // binary values
      [&](int i, int j) { return (i + j) % 3 == 0 ? 1.0L / 7 : 1.0L / 11 + 1.0L / 13; },
      [&](int, int) { return 0.0L; },
  };
  for (std::size_t k = 0; k < kinds.size(); ++k)
    for (const int n : {1, 7, 20}) {
      Matrix m;
      m.rows = m.cols = static_cast<std::uint8_t>(n);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) m.cell(i, j) = kinds[k](i, j);
      exact::internal::ExactMatrix x;
      ASSERT_TRUE(exact::internal::exactMatrix(m, x)) << "kind " << k << " order " << n;
      ASSERT_EQ(x.n, n);
      Fmpz lcm;
      fmpz_one(lcm.v);
      bool odd = false, any = false;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          Fmpq want, have;
          exact::internal::exactCell(m.cells[i][j], want.v);
          fmpq_set_fmpz_frac(have.v, fmpz_mat_entry(x.a.v, i, j), x.den.v);
          if (x.shift >= 0)
            fmpq_mul_2exp(have.v, have.v, static_cast<ulong>(x.shift));
          else
            fmpq_div_2exp(have.v, have.v, static_cast<ulong>(-x.shift));
          EXPECT_TRUE(fmpq_equal(want.v, have.v))
              << "kind " << k << " order " << n << " cell " << i << "," << j << ": " << text(want.v)
              << " against " << text(have.v);
          // The cell over 2^shift, whose denominator den must be a multiple of.
          Fmpq over;
          fmpq_set_fmpz_frac(over.v, fmpz_mat_entry(x.a.v, i, j), x.den.v);
          fmpz_lcm(lcm.v, lcm.v, fmpq_denref(over.v));
          odd = odd || fmpz_is_odd(fmpq_numref(over.v));
          any = any || !fmpq_is_zero(over.v);
        }
      EXPECT_TRUE(fmpz_equal(lcm.v, x.den.v)) << "kind " << k << " order " << n;
      EXPECT_TRUE(odd || !any) << "kind " << k << " order " << n;
    }
}

}  // namespace
