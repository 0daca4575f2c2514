// Cells as exact rationals: the simplest fraction that rounds to the cell when it is no
// coincidence, else the cell's binary value; the continued-fraction shortcut agrees with the
// general search everywhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "exact/internal.h"

namespace {

using exact::internal::Fmpq;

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

}  // namespace
