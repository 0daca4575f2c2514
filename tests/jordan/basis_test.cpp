#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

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

class JordanBasisTest : public jordan_test::DefaultTolerances {};

jordan::Vector vec(std::initializer_list<Real> values) {
  jordan::Vector v{};
  int k = 0;
  for (Real x : values) v[static_cast<std::size_t>(k++)] = x;
  return v;
}

TEST_F(JordanBasisTest, ChainHeight) {
  const Matrix chain = mat({{0, 1, 0}, {0, 0, 1}, {0, 0, 0}});
  const Matrix two = mat({{2, 0}, {0, 2}});
  struct Case {
    const char* what;
    Matrix a;
    jordan::Vector v;
    int height;
  };
  const Case cases[] = {
      {"eigenvector", chain, vec({1, 0, 0}), 1},
      {"second in the chain", chain, vec({3, -1, 0}), 2},
      {"top of the chain", chain, vec({0, 0, 1}), 3},
      {"zero vector", chain, vec({0, 0, 0}), 1},
      {"A regular: never annihilated", two, vec({1, 0}), -1},
      {"component exactly epsChain counts as zero", chain, vec({0, 1e-6L, 0}), 1},
      {"component above epsChain", chain, vec({0, 2e-6L, 0}), 2},
      {"component not a number is not zero", chain, vec({0, 0, NAN}), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(jordan::chainHeight(c.a, c.v), c.height) << c.what;

  jordan::setEpsChain(1e-3L);  // the tolerance is read at each call
  EXPECT_EQ(jordan::chainHeight(chain, vec({0, 1e-3L, 0})), 1);
  jordan::setEpsChain(9e-4L);
  EXPECT_EQ(jordan::chainHeight(chain, vec({0, 1e-3L, 0})), 2);
}

::testing::AssertionResult basisOf(const Matrix& m, const spectral::EigenvalueList& l,
                                   const spectral::Exponents& e, Matrix& p) {
  jordan::JordanStructure s;
  if (jordan::analyseJordanBlocks(m, l, e, s) != Refusal::none)
    return ::testing::AssertionFailure() << "structure refused";
  bool ok = false;
  jordan::buildJordanBasis(m, s, e, p, ok);
  if (!ok) return ::testing::AssertionFailure() << "no basis";
  if (p.rows != m.rows || p.cols != m.rows)
    return ::testing::AssertionFailure() << "shape " << jordan_test::text(p);
  const Real r = jordan_test::residual(m, p, jordan::buildJordanMatrix(s, m.rows, l, e));
  if (!(r <= 1e-9L))
    return ::testing::AssertionFailure()
           << "residual " << static_cast<double>(r) << " of " << jordan_test::text(p);
  return ::testing::AssertionSuccess();
}

TEST_F(JordanBasisTest, SmallCasesGiveTheirRows) {
  struct Case {
    const char* what;
    Matrix m;
    spectral::EigenvalueList l;
    spectral::Exponents e;
    Matrix rows;
  };
  const Case cases[] = {
      {"I2: the solver's unit vectors", mat({{1, 0}, {0, 1}}), list({{1, 2}}), exps({1}),
       mat({{1, 0}, {0, 1}})},
      {"one block of 2: A v, then the top (0, 1)", mat({{2, 1}, {0, 2}}), list({{2, 2}}), exps({2}),
       mat({{1, 0}, {0, 1}})},
      {"chain of 3", mat({{0, 1, 0}, {0, 0, 1}, {0, 0, 0}}), list({{0, 3}}), exps({3}),
       mat({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}})},
      {"2 then 3, both simple", mat({{2, 1}, {0, 3}}), list({{2, 1}, {3, 1}}), exps({1, 1}),
       mat({{1, 0}, {1, 1}})},
      {"3 then 2: rows follow the list", mat({{2, 1}, {0, 3}}), list({{3, 1}, {2, 1}}),
       exps({1, 1}), mat({{1, 1}, {1, 0}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Matrix p;
    ASSERT_TRUE(basisOf(c.m, c.l, c.e, p));
    EXPECT_TRUE(near(p, c.rows));
  }
}

TEST_F(JordanBasisTest, ReportsWhatItCannotBuild) {
  const Matrix i2 = mat({{1, 0}, {0, 1}});
  jordan::JordanStructure oneBlock;  // claims a block of 2 for I2: no vector of height 2
  oneBlock.count = 1;
  oneBlock.entries[0] = {1, 1, {}};
  oneBlock.entries[0].blockCount[2] = 1;
  jordan::JordanStructure tooMany;  // three blocks of 1 for an order of 2
  tooMany.count = 1;
  tooMany.entries[0] = {1, 3, {}};
  tooMany.entries[0].blockCount[1] = 3;
  jordan::JordanStructure realOnly;  // 3 and 1 +- 2i: the pair has no chain in the basis
  const Matrix withPair = mat({{3, 0, 0}, {0, 1, -2}, {0, 2, 1}});
  ASSERT_EQ(
      jordan::analyseJordanBlocks(withPair, list({{3, 1}}, {{1, 2, 1}}), exps({1, 1}), realOnly),
      Refusal::none);
  jordan::JordanStructure wrongValue;  // 5 is no eigenvalue: the null space is empty
  wrongValue.count = 1;
  wrongValue.entries[0] = {5, 2, {}};
  wrongValue.entries[0].blockCount[1] = 2;
  Matrix notSquare = i2;
  notSquare.cols = 3;

  struct Case {
    const char* what;
    Matrix m;
    jordan::JordanStructure s;
    spectral::Exponents e;
  };
  const Case cases[] = {
      {"no vector of the height", i2, oneBlock, exps({2})},
      {"more rows than the order", i2, tooMany, exps({1})},
      {"complex pair left out", withPair, realOnly, exps({1, 1})},
      {"not an eigenvalue", i2, wrongValue, exps({1})},
      {"exponent 0", i2, tooMany, exps({0})},
      {"not square", notSquare, tooMany, exps({1})},
  };
  for (const Case& c : cases) {
    bool ok = true;
    Matrix p;
    jordan::buildJordanBasis(c.m, c.s, c.e, p, ok);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_LE(p.rows, kMaxOrder) << c.what;
  }
}

TEST_F(JordanBasisTest, ChainsOfEqualAndSmallerBlocks) {
  // Blocks 3 and 2 for 0: the first candidate top of height 2 has its image inside the span of
  // the 3-chain, so the basis is found only after the cursors move on and 0 is built again.
  const Matrix backtrack =
      mat({{0, 1, 0, -2, 0}, {3, 0, 1, 0, 2}, {0, -1, 0, 2, 0}, {1, 0, 0, 0, 1}, {0, -1, 0, 2, 0}});
  Matrix p;
  EXPECT_TRUE(basisOf(backtrack, list({{0, 5}}), exps({3}), p));

  // Two blocks of 2 for 0: the second top (0, 1, 0, 0) is independent of the first chain but
  // its image is half the first image. Chains of the largest size move no cursor, so this
  // matrix gets no basis.
  const Matrix collapse = mat({{4, 2, -5, 1}, {-6, -3, 6, -1}, {2, 1, -4, 1}, {6, 3, -12, 3}});
  jordan::JordanStructure s;
  ASSERT_EQ(jordan::analyseJordanBlocks(collapse, list({{0, 4}}), exps({2}), s), Refusal::none);
  EXPECT_EQ(s.entries[0].blockCount[2], 2);
  bool ok = true;
  jordan::buildJordanBasis(collapse, s, exps({2}), p, ok);
  EXPECT_FALSE(ok);
}

// Known structures conjugated by unimodular integer matrices: every basis found satisfies
// M Q = Q J. With one block per eigenvalue, or blocks of size 1 only, a basis always exists in
// the candidates; with several chains for one eigenvalue the choice rule may miss it, and
// then only the residuals of the bases found are checked (at least one per structure).
TEST_F(JordanBasisTest, SimilarMatricesOfKnownStructure) {
  struct Case {
    std::vector<Block> blocks;
    bool alwaysFound;
  };
  const Case cases[] = {
      {{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, true},
      {{{2, 0, 1}, {2, 0, 1}, {-3, 0, 1}, {1, 0, 1}, {1, 0, 1}, {1, 0, 1}}, true},
      {{{2, 0, 4}, {-1, 0, 3}, {0, 0, 2}, {1, 0, 1}}, true},
      {{{1, 0, 8}}, true},
      {{{2, 0, 3}, {2, 0, 1}, {-1, 0, 2}, {-1, 0, 2}}, false},
      {{{0, 0, 3}, {0, 0, 2}}, false},
      {{{1, 0, 4}, {1, 0, 2}, {1, 0, 1}, {0, 0, 3}, {-2, 0, 1}, {-2, 0, 1}}, false},
      {{{1, 0, 5}, {1, 0, 5}, {2, 0, 4}, {2, 0, 3}, {2, 0, 2}, {2, 0, 1}}, false},
  };
  std::mt19937 gen(34);
  for (const Case& c : cases) {
    spectral::EigenvalueList l;
    spectral::Exponents e;
    jordan_test::eigenvaluesOf(c.blocks, l, e);
    const Matrix j = jordan_test::jordanMatrix(c.blocks);
    SCOPED_TRACE("order " + std::to_string(j.rows));
    int found = 0;
    for (int trial = 0; trial < 6; ++trial) {
      const Matrix m = jordan_test::similarTo(j, gen);
      jordan::JordanStructure s;
      ASSERT_EQ(jordan::analyseJordanBlocks(m, l, e, s), Refusal::none) << jordan_test::text(m);
      bool ok = false;
      Matrix p;
      jordan::buildJordanBasis(m, s, e, p, ok);
      if (c.alwaysFound) {
        EXPECT_TRUE(ok) << jordan_test::text(m);
      }
      if (!ok) continue;
      ++found;
      EXPECT_EQ(p.rows, m.rows);
      EXPECT_LE(jordan_test::residual(m, p, jordan::buildJordanMatrix(s, m.rows, l, e)), 1e-9L)
          << jordan_test::text(m);
    }
    EXPECT_GT(found, 0);
  }
}

}  // namespace
