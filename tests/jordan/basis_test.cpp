#include <gtest/gtest.h>

#include <cmath>
#include <random>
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

  jordan::setTolerances({1e-3L});  // the tolerance is read at each call
  EXPECT_EQ(jordan::chainHeight(chain, vec({0, 1e-3L, 0})), 1);
  jordan::setTolerances({9e-4L});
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
  // its image is half the first image. Chains of the largest size move no cursor, so the pool
  // choice ends dependent; the basis comes from the null-space filtration instead.
  const Matrix collapse = mat({{4, 2, -5, 1}, {-6, -3, 6, -1}, {2, 1, -4, 1}, {6, 3, -12, 3}});
  jordan::JordanStructure s;
  ASSERT_EQ(jordan::analyseJordanBlocks(collapse, list({{0, 4}}), exps({2}), s), Refusal::none);
  EXPECT_EQ(s.entries[0].blockCount[2], 2);
  bool ok = false;
  EXPECT_EQ(jordan::buildJordanBasis(collapse, s, exps({2}), p, ok),
            jordan::BasisSource::filtration);
  EXPECT_TRUE(ok);
}

// Where the pool choice reports no basis although one exists, the filtration builds it: in
// block order, each chain from its eigenvector to its top, with M Q = Q J.
TEST_F(JordanBasisTest, TheFiltrationBuildsWhatThePoolChoiceMisses) {
  struct Case {
    const char* what;
    Matrix m;
    spectral::EigenvalueList l;
    spectral::Exponents e;
  };
  const Case cases[] = {
      {"0: 2 2, the second 2-chain dependent",
       mat({{4, 2, -5, 1}, {-6, -3, 6, -1}, {2, 1, -4, 1}, {6, 3, -12, 3}}), list({{0, 4}}),
       exps({2})},
      {"0: 2 2, dependent again", mat({{0, 5, -5, -7}, {0, -2, 2, 3}, {0, -2, 2, 3}, {0, 0, 0, 0}}),
       list({{0, 4}}), exps({2})},
      {"0: 2 2 1, no candidate left for the 1-block",
       mat({{2, 0, -1, 3, -1},
            {-4, 0, 2, -5, 2},
            {-2, 0, 1, -2, 1},
            {0, 0, 0, 0, 0},
            {6, 0, -3, 8, -3}}),
       list({{0, 5}}), exps({2})},
      {"0: 3 2 1, the low cursor moved past the 1-block's candidate",
       mat({{-3, 1, -4, -3, 1, 2},
            {-4, 2, -4, 0, 1, 3},
            {4, -1, 5, 4, -1, -2},
            {-1, 0, -1, -1, 0, 0},
            {-1, -1, 2, 3, -2, -3},
            {5, -1, 4, 1, 0, -1}}),
       list({{0, 6}}), exps({3})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jordan::JordanStructure s;
    ASSERT_EQ(jordan::analyseJordanBlocks(c.m, c.l, c.e, s), Refusal::none);
    Matrix p;
    bool ok = false;
    EXPECT_EQ(jordan::buildJordanBasis(c.m, s, c.e, p, ok), jordan::BasisSource::filtration);
    ASSERT_TRUE(ok);
    ASSERT_EQ(p.rows, c.m.rows);
    EXPECT_LE(jordan_test::residual(c.m, p, jordan::buildJordanMatrix(s, c.m.rows, c.l, c.e)),
              1e-9L)
        << jordan_test::text(p);
  }
}

// Chains that pass every rank decision but do not satisfy M Q = Q J are no basis: lambda is
// 5e-9 off the eigenvalue 2, within the snap of the null spaces, so the chain of 2 is built
// and its residual is about 1e-8.
TEST_F(JordanBasisTest, TheFiltrationChecksTheJordanRelation) {
  const Matrix m = mat({{2, 1}, {0, 2}});
  jordan::JordanStructure s;
  s.count = 1;
  s.entries[0] = {2, 1, {}};
  s.entries[0].blockCount[2] = 1;
  Matrix p;
  bool ok = false;
  jordan::internal::filtrationBasis(m, s, exps({2}), p, ok);
  EXPECT_TRUE(ok);
  s.entries[0].value = 2 + 5e-9L;
  jordan::internal::filtrationBasis(m, s, exps({2}), p, ok);
  EXPECT_FALSE(ok) << jordan_test::text(p);
}

// Known structures conjugated by unimodular integer matrices: every one gets a basis, and it
// satisfies M Q = Q J. With one block per eigenvalue, or blocks of size 1 only, the pool choice
// finds it; with several chains for one eigenvalue it often does not, and the filtration does.
TEST_F(JordanBasisTest, SimilarMatricesOfKnownStructure) {
  const std::vector<Block> cases[] = {
      {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
      {{2, 0, 1}, {2, 0, 1}, {-3, 0, 1}, {1, 0, 1}, {1, 0, 1}, {1, 0, 1}},
      {{2, 0, 4}, {-1, 0, 3}, {0, 0, 2}, {1, 0, 1}},
      {{1, 0, 8}},
      {{-1, 0, 20}},
      {{2, 0, 3}, {2, 0, 1}, {-1, 0, 2}, {-1, 0, 2}},
      {{0, 0, 3}, {0, 0, 2}},
      {{0, 0, 2}, {0, 0, 2}},
      {{2, 0, 2}, {2, 0, 2}, {2, 0, 1}, {-1, 0, 2}, {-1, 0, 2}},
      {{1, 0, 4}, {1, 0, 2}, {1, 0, 1}, {0, 0, 3}, {-2, 0, 1}, {-2, 0, 1}},
      {{1, 0, 5}, {1, 0, 5}, {2, 0, 4}, {2, 0, 3}, {2, 0, 2}, {2, 0, 1}},
      {{1, 0, 5}, {1, 0, 4}, {1, 0, 3}, {1, 0, 3}, {1, 0, 2}, {1, 0, 2}, {1, 0, 1}},
  };
  std::mt19937 gen(34);
  int byFiltration = 0;
  for (const std::vector<Block>& blocks : cases) {
    spectral::EigenvalueList l;
    spectral::Exponents e;
    jordan_test::eigenvaluesOf(blocks, l, e);
    const Matrix j = jordan_test::jordanMatrix(blocks);
    SCOPED_TRACE("order " + std::to_string(j.rows));
    for (int trial = 0; trial < 12; ++trial) {
      const Matrix m = jordan_test::similarTo(j, gen);
      jordan::JordanStructure s;
      ASSERT_EQ(jordan::analyseJordanBlocks(m, l, e, s), Refusal::none) << jordan_test::text(m);
      bool ok = false;
      Matrix p;
      if (jordan::buildJordanBasis(m, s, e, p, ok) == jordan::BasisSource::filtration)
        ++byFiltration;
      ASSERT_TRUE(ok) << jordan_test::text(m);
      EXPECT_EQ(p.rows, m.rows);
      EXPECT_LE(jordan_test::residual(m, p, jordan::buildJordanMatrix(s, m.rows, l, e)), 1e-9L)
          << jordan_test::text(m);
    }
  }
  EXPECT_GT(byFiltration, 0);
}

}  // namespace
