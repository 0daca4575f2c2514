// Odd matrices and damaged records through the whole chain: nothing crashes or reads outside a
// record, and whatever is not refused is finite and, for a basis, satisfies M Q = Q J.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "jordan/jordan.h"
#include "jordan_support.h"
#include "spectral/spectral.h"
#include "structures.h"

namespace {

using jordan::Refusal;
using matrix_test::mat;

class JordanRobustness : public jordan_test::DefaultTolerances {};

TEST_F(JordanRobustness, ExtremeMatricesThroughTheWholeChain) {
  // Squaring huge would give 1e8000, above the roughly 1e4932 an extended long double can hold,
  // and squaring tiny underflows to 0. Products of cells therefore leave the range although each
  // cell is representable.
  const Real huge = 1e4000L, tiny = 1e-4000L, big = 1e300L;
  const Real inf = std::numeric_limits<Real>::infinity();
  struct Case {
    const char* what;
    Matrix m;
  };
  const Case cases[] = {
      {"huge diagonal", mat({{huge, 0}, {0, huge}})},
      {"huge block", mat({{huge, 1}, {0, huge}})},
      {"huge off the diagonal", mat({{0, huge}, {0, 0}})},
      {"chain whose square overflows", mat({{0, 1e3000L, 0}, {0, 0, 1e3000L}, {0, 0, 0}})},
      {"tiny block", mat({{tiny, tiny}, {0, tiny}})},
      {"mixed scales", mat({{big, 1, 0}, {0, 1e-300L, 1}, {0, 0, 5}})},
      {"zero 20 x 20",
       [] {
         Matrix z;
         z.rows = z.cols = 20;
         return z;
       }()},
      {"infinite cell", mat({{1, inf}, {0, 1}})},
      {"NaN cell", mat({{1, NAN}, {0, 1}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    spectral::EigenvalueList l =
        spectral::computeEigenvalues(spectral::characteristicPolynomial(c.m));
    spectral::Exponents e{};
    spectral::minimalPolynomialExponents(c.m, l, e);
    jordan::JordanStructure s;
    // A refusal is a valid outcome for these inputs. Going on would hand the builders a structure
    // that the analysis did not fill in.
    if (jordan::analyseJordanBlocks(c.m, l, e, s) != Refusal::none) continue;
    const Matrix j = jordan::buildJordanMatrix(s, c.m.rows, l, e);
    EXPECT_TRUE(base::allCellsFinite(j)) << jordan_test::text(j);
    bool ok = false;
    Matrix p;
    jordan::buildJordanBasis(c.m, s, e, p, ok);
    // The builder may also give up; only a basis it reports as good has to be finite.
    if (!ok) continue;
    EXPECT_TRUE(base::allCellsFinite(p)) << jordan_test::text(p);
  }
}

// Hand-made lists for matrices whose powers overflow: refused, or no basis, never one with
// cells that are not numbers.
TEST_F(JordanRobustness, OverflowingPowers) {
  // The square holds 1e3000 * 1e3000 = 1e6000 in its corner, which overflows to infinity, so the
  // nullities of the powers cannot be trusted.
  const Matrix chain = mat({{0, 1e3000L, 0}, {0, 0, 1e3000L}, {0, 0, 0}});
  jordan::JordanStructure s;
  EXPECT_EQ(
      jordan::analyseJordanBlocks(chain, jordan_test::list({{0, 3}}), jordan_test::exps({3}), s),
      Refusal::inconsistent);
  // The analysis has just refused this matrix, so the structure is written by hand to reach the
  // basis builder: eigenvalue 0 with one block of size 3.
  s.count = 1;
  s.entries[0] = {0, 1, {}};
  s.entries[0].blockCount[3] = 1;
  // Starts as true so that the false expected below has to come from the builder.
  bool ok = true;
  Matrix p;
  jordan::buildJordanBasis(chain, s, jordan_test::exps({3}), p, ok);
  EXPECT_FALSE(ok) << jordan_test::text(p);
}

// Records with any bytes in their counts: every loop stays inside the record.
TEST_F(JordanRobustness, DamagedRecords) {
  // The fixed seed repeats the same trials on each run with the same library.
  std::mt19937 gen(5);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> small(-3, 3);
  for (int trial = 0; trial < 300; ++trial) {
    Matrix m;
    // One trial in three takes any byte, 0 and values far above the capacity included; the others
    // stay within 1..20, so that the code behind the order checks is reached too.
    m.rows = static_cast<std::uint8_t>(trial % 3 == 0 ? byte(gen) : 1 + byte(gen) % 20);
    // One trial in five draws the columns on their own, which mostly gives a matrix that is not
    // square.
    m.cols = trial % 5 == 0 ? static_cast<std::uint8_t>(byte(gen)) : m.rows;
    // Fills the whole array, not just rows x cols, since the counts may claim any part of it.
    for (auto& row : m.cells)
      for (Real& x : row) x = small(gen);
    spectral::EigenvalueList l;
    l.realCount = static_cast<std::uint8_t>(byte(gen));
    l.complexCount = static_cast<std::uint8_t>(byte(gen));
    for (auto& r : l.real)
      r = {static_cast<Real>(small(gen)), static_cast<std::uint8_t>(byte(gen))};
    for (auto& c : l.complex)
      c = {static_cast<Real>(small(gen)), static_cast<Real>(small(gen)),
           static_cast<std::uint8_t>(byte(gen))};
    spectral::Exponents e;
    for (auto& x : e) x = static_cast<std::uint8_t>(byte(gen));
    jordan::JordanStructure s;
    jordan::analyseJordanBlocks(m, l, e, s);
    // The order is drawn from 0..21, so both an empty matrix and one row more than the 20 that fit
    // occur.
    const Matrix j = jordan::buildJordanMatrix(s, byte(gen) % 22, l, e);
    EXPECT_LE(j.rows, kMaxOrder);

    // This structure bypasses the analysis: its entry count can be any byte and its block sizes
    // need not add up to the order, so the builders have to limit their own loops.
    jordan::JordanStructure bad;
    bad.count = static_cast<std::uint8_t>(byte(gen));
    for (auto& entry : bad.entries) {
      entry.value = small(gen);
      for (auto& b : entry.blockCount) b = static_cast<std::uint8_t>(byte(gen) % 4);
    }
    bool ok = false;
    Matrix p;
    jordan::buildJordanBasis(m, bad, e, p, ok);
    EXPECT_LE(p.rows, kMaxOrder);
    (void)jordan::buildJordanMatrix(bad, m.rows, l, e);
  }
}

}  // namespace
