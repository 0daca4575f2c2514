/*
 * Checks the way from a matrix with its eigenvalue list and exponents to block counts, and from
 * those to the Jordan matrix. Most tests run analyseJordanBlocks first and pass its structure,
 * with the same list and exponents, to buildJordanMatrix, whose result must equal a known matrix.
 * Entries of the structure belong to the real eigenvalues, so complex pairs are checked through
 * the matrix alone. The inputs are small hand-written cases, lists that contradict their matrix,
 * and known structures hidden by an integer similarity.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "jordan/internal.h"
#include "jordan/jordan.h"
#include "jordan_support.h"
#include "matrix/algorithms.h"
#include "matrix/matrix_support.h"
#include "structures.h"

namespace {

using jordan::Refusal;
using jordan_test::Block;
using jordan_test::exps;
using jordan_test::list;
using jordan_test::near;
using matrix_test::mat;

// The nullities worked out for the refusals hold only under the default tolerances, which this
// fixture restores.
class JordanStructureTest : public jordan_test::DefaultTolerances {};

TEST_F(JordanStructureTest, SmallCasesGiveTheirBlocksAndMatrix) {
  struct Case {
    const char* what;
    Matrix m;
    spectral::EigenvalueList l;
    spectral::Exponents e;
    // Number of blocks per real entry, which is the nullity of A - value * I.
    std::vector<int> geometric;
    std::vector<std::vector<int>> blocks;  // per real entry: blockCount[1..e]
    Matrix j;
  };
  const Case cases[] = {
      {"I3: three blocks of size 1",
       mat({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}),
       list({{1, 3}}),
       exps({1}),
       {3},
       {{3}},
       mat({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}})},
      {"nilpotent chain of 3",
       mat({{0, 1, 0}, {0, 0, 1}, {0, 0, 0}}),
       list({{0, 3}}),
       exps({3}),
       {1},
       {{0, 0, 1}},
       mat({{0, 1, 0}, {0, 0, 1}, {0, 0, 0}})},
      {"2I + E12: blocks 2 and 1",
       mat({{2, 1, 0}, {0, 2, 0}, {0, 0, 2}}),
       list({{2, 3}}),
       exps({2}),
       {2},
       {{1, 1}},
       mat({{2, 1, 0}, {0, 2, 0}, {0, 0, 2}})},
      {"3 and 1 +- 2i",
       mat({{3, 0, 0}, {0, 1, -2}, {0, 2, 1}}),
       list({{3, 1}}, {{1, 2, 1}}),
       exps({1, 1}),
       {1},
       {{1}},
       mat({{3, 0, 0}, {0, 1, -2}, {0, 2, 1}})},
      {"block 2 of 5 written below a 1-block of 5 and a 3",
       mat({{5, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 5, 1}, {0, 0, 0, 5}}),
       list({{5, 3}, {3, 1}}),
       exps({2, 1}),
       {2, 1},
       {{1, 1}, {1}},
       mat({{5, 1, 0, 0}, {0, 5, 0, 0}, {0, 0, 5, 0}, {0, 0, 0, 3}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jordan::JordanStructure s;
    ASSERT_EQ(jordan::analyseJordanBlocks(c.m, c.l, c.e, s), Refusal::none);
    // Has to stop the test on failure, because s.count bounds the indexing of the expected vectors
    // below. Pairs add no entry.
    ASSERT_EQ(s.count, c.l.realCount);
    int total = 0;
    for (int i = 0; i < s.count; ++i) {
      EXPECT_EQ(s.entries[i].value, c.l.real[i].value);
      EXPECT_EQ(s.entries[i].geometric, c.geometric[i]);
      total += c.geometric[i];
      // For 2I + E12 the powers of A - 2I have nullities 2, 3, 3. That gives 2 * 2 - 3 - 0 = 1
      // block of size 1 and 2 * 3 - 3 - 2 = 1 block of size 2, the expected {1, 1}.
      for (int size = 1; size <= c.e[i]; ++size)
        EXPECT_EQ(s.entries[i].blockCount[size], c.blocks[i][size - 1]) << "size " << size;
    }
    EXPECT_EQ(s.totalGeometric, total);
    EXPECT_TRUE(near(jordan::buildJordanMatrix(s, c.m.rows, c.l, c.e), c.j));
  }
}

TEST_F(JordanStructureTest, ComplexPairsBecomeRealBlocks) {
  // a +- b i = 2 +- 3i. Multiplicity 2, exponent 2: one block of two chained 2 x 2 blocks;
  // exponent 1: two separate 2 x 2 blocks. After a real eigenvalue the pairs start below it.
  const Matrix chained = mat({{2, -3, 1, 0}, {3, 2, 0, 1}, {0, 0, 2, -3}, {0, 0, 3, 2}});
  const Matrix separate = mat({{2, -3, 0, 0}, {3, 2, 0, 0}, {0, 0, 2, -3}, {0, 0, 3, 2}});
  const Matrix withReal =
      mat({{-1, 0, 0, 0, 0}, {0, 2, -3, 1, 0}, {0, 3, 2, 0, 1}, {0, 0, 0, 2, -3}, {0, 0, 0, 3, 2}});
  struct Case {
    const char* what;
    Matrix m;
    spectral::EigenvalueList l;
    spectral::Exponents e;
  };
  const Case cases[] = {
      {"m 2, e 2", chained, list({}, {{2, 3, 2}}), exps({2})},
      {"m 2, e 1", separate, list({}, {{2, 3, 2}}), exps({1})},
      {"-1, then m 2, e 2", withReal, list({{-1, 1}}, {{2, 3, 2}}), exps({1, 2})},
  };
  // Each input is already in Jordan form, so the same matrix serves as input and as expected
  // result.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jordan::JordanStructure s;
    ASSERT_EQ(jordan::analyseJordanBlocks(c.m, c.l, c.e, s), Refusal::none);
    EXPECT_TRUE(near(jordan::buildJordanMatrix(s, c.m.rows, c.l, c.e), c.m));
  }

  // Multiplicity 3, exponent 2: blocks of 2 and 1, the larger first.
  Matrix m32 = jordan_test::jordanMatrix({{0, 1, 2}, {0, 1, 1}});
  // Multiplicity 3 with largest block 2 leaves only the split 2 + 1, and the order is 2 * 3 = 6
  // because each unit takes two rows.
  jordan::JordanStructure s;
  const auto l = list({}, {{0, 1, 3}});
  ASSERT_EQ(jordan::analyseJordanBlocks(m32, l, exps({2}), s), Refusal::none);
  EXPECT_TRUE(near(jordan::buildJordanMatrix(s, 6, l, exps({2})), m32));
}

TEST_F(JordanStructureTest, WriteComplexBlockStaysInsideTheRecord) {
  Matrix j;
  j.rows = j.cols = 20;
  // Positions count from 1, and a block of size 1 covers two rows, so 19 is the last start that
  // fits in 20.
  jordan::writeComplexBlock(j, 19, 1, 4, 5);
  EXPECT_EQ(j.cell(19, 19), 4);
  EXPECT_EQ(j.cell(19, 20), -5);
  EXPECT_EQ(j.cell(20, 19), 5);
  EXPECT_EQ(j.cell(20, 20), 4);
  // A block that does not fit must be dropped whole: writing just its rows 19 and 20 would replace
  // the 4s and 5s by 7s and show up here.
  const Matrix before = j;
  jordan::writeComplexBlock(j, 19, 2, 7, 7);  // rows 19..22 do not exist
  // Position 0 is no row, and the size 0 in the next call leaves nothing to write.
  jordan::writeComplexBlock(j, 0, 1, 7, 7);
  jordan::writeComplexBlock(j, 3, 0, 7, 7);
  EXPECT_TRUE(near(j, before));
}

TEST_F(JordanStructureTest, RefusesWhatItCannotOrMustNotClaim) {
  const Matrix i3 = mat({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  const Matrix chain3 = mat({{0, 1, 0}, {0, 0, 1}, {0, 0, 0}});
  const Matrix block2 = mat({{1, 1}, {0, 1}});
  // Nullities 1, 3, 4 under zeroRowTolerance 1e-10: A^2 keeps only its 1e-5 cell and A^3 is
  // 5e-11, so the count of blocks of size 1 would be 2 * 1 - 3 - 0 = -1.
  const Matrix negative = mat({{0, 1, 0, 0}, {0, 0, 1e-5L, 0}, {0, 0, 0, 5e-6L}, {0, 0, 0, 0}});
  // Nullities 1, 3, 3: A^2 (1e-12) counts as zero, the nullity stops rising before e = 3.
  const Matrix flat = mat({{0, 1e-6L, 0}, {0, 0, 1e-6L}, {0, 0, 0}});
  // Three separate blocks for 1 +- i, six rows in all. Two such blocks of one pair are accepted in
  // the tests above; three give complexPair.
  const Matrix sixPairs = jordan_test::jordanMatrix({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
  Matrix nanCell = i3;
  nanCell.cell(2, 3) = NAN;
  spectral::EigenvalueList incomplete = list({{1, 2}});
  incomplete.incomplete = true;
  Matrix notSquare = i3;
  notSquare.cols = 2;

  struct Case {
    const char* what;
    Matrix m;
    spectral::EigenvalueList l;
    spectral::Exponents e;
    Refusal want;
  };
  // The second case fixes the precedence: its exponent 5 exceeds the multiplicity 1 and its list
  // adds up to 1 + 2 * 3 = 7 for order 6, yet complexPair has to be reported rather than
  // inconsistent.
  const Case cases[] = {
      {"pair of multiplicity 3, exponent 1", sixPairs, list({}, {{1, 1, 3}}), exps({1}),
       Refusal::complexPair},
      {"pair refused before a bad real entry", sixPairs, list({{9, 1}}, {{1, 1, 3}}), exps({5, 1}),
       Refusal::complexPair},
      {"exponent above the largest block", i3, list({{1, 3}}), exps({2}), Refusal::inconsistent},
      {"exponent below the largest block", chain3, list({{0, 3}}), exps({2}),
       Refusal::inconsistent},
      {"negative block count", negative, list({{0, 4}}), exps({3}), Refusal::inconsistent},
      {"nullity stops rising", flat, list({{0, 3}}), exps({3}), Refusal::inconsistent},
      {"blocks do not fill the multiplicity", block2, list({{1, 2}}), exps({1}),
       Refusal::inconsistent},
      {"exponent 0", i3, list({{1, 3}}), exps({0}), Refusal::inconsistent},
      {"pair exponent above its multiplicity", sixPairs, list({}, {{1, 1, 3}}), exps({4}),
       Refusal::inconsistent},
      {"list short of n", i3, list({{1, 2}}), exps({1}), Refusal::inconsistent},
      {"list beyond n", i3, list({{1, 3}, {2, 1}}), exps({1, 1}), Refusal::inconsistent},
      {"incomplete list", block2, incomplete, exps({2}), Refusal::inconsistent},
      {"eigenvalue not a number", i3, list({{NAN, 3}}), exps({1}), Refusal::inconsistent},
      {"pair with im 0", mat({{1, 0}, {0, 1}}), list({}, {{1, 0, 1}}), exps({1}),
       Refusal::inconsistent},
      {"cell not a number", nanCell, list({{1, 3}}), exps({1}), Refusal::inconsistent},
      {"not square", notSquare, list({{1, 3}}), exps({1}), Refusal::inconsistent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jordan::JordanStructure s;
    // The matrices here have at most six rows, so an analysis could not produce 77 entries or 99
    // blocks, and any write to these fields is noticed.
    s.count = 77;
    s.entries[0].blockCount[1] = 99;
    EXPECT_EQ(jordan::analyseJordanBlocks(c.m, c.l, c.e, s), c.want);
    // A refused structure is never written.
    EXPECT_EQ(s.count, 77);
    EXPECT_EQ(s.entries[0].blockCount[1], 99);
  }
}

// Known structures, conjugated by unimodular integer matrices: the blocks come back, the
// nullities they imply are those of shiftedNullity, and the Jordan matrix is the one
// conjugated (the blocks are listed grouped by eigenvalue, largest first).
TEST_F(JordanStructureTest, SimilarMatricesOfKnownStructure) {
  // Each block is {re, im, size}. Real blocks must come before pairs in a new row as well, since
  // buildJordanMatrix writes them in that order and its result is compared with j cell by cell.
  // Two rows fill the full order 20, one with a single block and one with 5 + 5 + 4 + 3 + 2 + 1.
  const std::vector<std::vector<Block>> structures = {
      {{2, 0, 3}, {2, 0, 1}, {-1, 0, 2}, {-1, 0, 2}},
      {{0, 0, 3}, {0, 0, 2}},
      {{1, 0, 4}, {1, 0, 2}, {1, 0, 1}, {0, 0, 3}, {-2, 0, 1}, {-2, 0, 1}},
      {{3, 0, 2}, {1, 2, 2}, {1, 2, 1}},
      {{1, 0, 1}, {0, 1, 1}, {0, 1, 1}, {2, 1, 2}},
      {{-1, 0, 20}},
      {{1, 0, 5}, {1, 0, 5}, {2, 0, 4}, {2, 0, 3}, {2, 0, 2}, {2, 0, 1}},
  };
  std::mt19937 gen(12);
  for (const auto& blocks : structures) {
    const Matrix j = jordan_test::jordanMatrix(blocks);
    spectral::EigenvalueList l;
    spectral::Exponents e;
    // List and exponents come from the blocks, not from computed roots, so a failure points to the
    // block analysis.
    jordan_test::eigenvaluesOf(blocks, l, e);
    for (int trial = 0; trial < 3; ++trial) {
      // P, its inverse and the blocks are integral, so m is free of rounding and its nullities are
      // exactly those of j.
      const Matrix m = jordan_test::similarTo(j, gen);
      SCOPED_TRACE(jordan_test::text(m));
      jordan::JordanStructure s;
      ASSERT_EQ(jordan::analyseJordanBlocks(m, l, e, s), Refusal::none);
      for (int i = 0; i < s.count; ++i) {
        const Real lambda = s.entries[i].value;
        const auto counts = jordan_test::realBlockCounts(blocks, lambda);
        for (int size = 1; size <= e[i]; ++size)
          EXPECT_EQ(s.entries[i].blockCount[size], counts[size]) << lambda << " size " << size;
        // A block of a given size adds min(size, t) to the nullity of the t-th power. For
        // eigenvalue 2 with blocks 3 and 1, t = 1, 2, 3 gives 2, 3, 4. This checks the counts
        // against the matrix itself, independently of the list of blocks.
        for (int t = 1; t <= e[i]; ++t) {
          int implied = 0;
          for (int size = 1; size <= e[i]; ++size)
            implied += std::min(size, t) * s.entries[i].blockCount[size];
          EXPECT_EQ(implied, matrix::shiftedNullity(m, lambda, t)) << lambda << " t " << t;
        }
      }
      EXPECT_TRUE(near(jordan::buildJordanMatrix(s, m.rows, l, e), j));
    }
  }
}

}  // namespace
