// Exact linear algebra over Q: nullities of f(M)^t, solver-form eigenspaces and Jordan chains
// on matrices whose structure is known by construction (block Jordan matrices of companion
// blocks under random rational similarities), checked in GMP.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "exact/internal.h"
#include "exact/linear_support.h"
#include "matrix/solver.h"

namespace {

using exact::internal::ExactMatrix;
using exact::internal::Fmpq;
using exact::internal::FmpqMat;
using exact::internal::FmpzMat;
using exact::internal::FmpzPoly;
using namespace exact_test;

using Counts = std::array<std::uint8_t, kMaxOrder + 1>;

// Coefficients run from the constant up, so {0, 1} is x itself. Its companion block is the single
// cell 0, and blocks of it are nilpotent Jordan blocks.
const QPoly kX = {0, 1};
// x - lambda. The companion block negates the constant term, so linear(2) = {-2, 1} puts 2 on the
// diagonal.
QPoly linear(const mpq_class& lambda) {
  return {-lambda, 1};
}
// Takes the number as text because 10^30 does not fit a built-in integer type. The GMP string
// constructor does not reduce fractions, so the digits must already be in lowest terms, as
// integers are.
mpq_class big(const char* digits) {
  return mpq_class(digits);
}

// The blocks are the answer known in advance: they fix the nullities, the eigenspace dimensions
// and the chain lengths. The similarity described by the other fields changes the cells but none
// of those.
struct Case {
  std::string name;
  std::vector<Block> blocks;
  std::vector<mpq_class> multipliers;  // of the similarity; empty: none
  int steps = 0;
  mpq_class limit = 0;  // cells kept within this (0: no limit)
};

// One block of f per size, so sizes {3, 3, 1} of a linear factor take 7 rows.
std::vector<Block> repeat(const QPoly& f, std::vector<int> sizes) {
  std::vector<Block> b;
  for (int s : sizes) b.push_back({f, s});
  return b;
}
std::vector<Block> join(std::vector<Block> a, const std::vector<Block>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// With multipliers of +-1 an integer matrix stays integral, so its common denominator remains 1.
const std::vector<mpq_class> kUnimodular = {1, -1};
// These put fractions into the cells, so the common denominator grows beyond 1. The two-argument
// fractions must be written in lowest terms, since that constructor does not reduce them.
const std::vector<mpq_class> kRational = {1, -1, mpq_class(1, 2), mpq_class(-2, 3), 3};

// The names are also lookup keys for namedCase, so renaming a case means changing the tests that
// ask for it. A limit of 9 keeps cells within -9..9 even after 3000 steps; cases with steps but no
// limit may grow freely, and cases with no multipliers stay as the plain block matrix.
std::vector<Case> structureCases() {
  // This and the next two have no rational root, so they add to the nullities but give no rational
  // eigenvalue. The companion block of x^2 - 2 is [[0, 2], [1, 0]].
  const QPoly x2m2 = {-2, 0, 1};       // x^2 - 2
  const QPoly cyclo3 = {1, 1, 1};      // x^2 + x + 1
  const QPoly cubic = {-1, -1, 0, 1};  // x^3 - x - 1
  return {
      {"diagonal with repeats",
       join(repeat(linear(2), {1, 1, 1}), join(repeat(linear(-1), {1, 1}), repeat(linear(5), {1}))),
       kUnimodular, 200, 9},
      {"J4(3)", repeat(linear(3), {4}), kUnimodular, 200, 9},
      {"derogatory 3,3,1 and 2", join(repeat(linear(1), {3, 3, 1}), repeat(kX, {2})), kUnimodular,
       400, 9},
      {"Weyr 6,5,4,3,2 of 3, order 20", repeat(linear(3), {6, 5, 4, 3, 2}), kUnimodular, 3000, 9},
      {"nilpotent of index 20", repeat(kX, {20}), kUnimodular, 3000, 9},
      {"-7 I of order 20", repeat(linear(-7), std::vector<int>(20, 1)), {}, 0},
      {"5000 I of order 16", repeat(linear(5000), std::vector<int>(16, 1)), {}, 0},
      {"zero of order 5", repeat(kX, {1, 1, 1, 1, 1}), {}, 0},
      {"identity of order 4", repeat(linear(1), {1, 1, 1, 1}), {}, 0},
      {"x^2-2 blocks 2,1 beside 1", join(repeat(x2m2, {2, 1}), repeat(linear(1), {1})), kUnimodular,
       400, 9},
      {"x^2+x+1 blocks 1,1 beside J2(1)", join(repeat(cyclo3, {1, 1}), repeat(linear(1), {2})),
       kUnimodular, 400, 9},
      {"x^3-x-1 block 2 beside 0", join(repeat(cubic, {2}), repeat(kX, {1, 1})), kUnimodular, 400,
       9},
      {"x^2-2 blocks 4,3,2,1, order 20", repeat(x2m2, {4, 3, 2, 1}), kUnimodular, 3000, 9},
      {"fractions: 1/2 blocks 2,1 and -2/3",
       join(repeat(linear(mpq_class(1, 2)), {2, 1}), repeat(linear(mpq_class(-2, 3)), {1})),
       kRational, 60},
      {"cells near 1e15",
       join(repeat(linear(big("1000000000000000")), {2, 1}),
            repeat(linear(big("-999999999999999")), {1})),
       kUnimodular, 40},
      {"cells near 1e30",
       join(repeat(linear(big("1000000000000000000000000000000")), {3}), repeat(linear(7), {1, 1})),
       kUnimodular, 40},
      {"tiny cells 1e-20",
       join(repeat(linear(mpq_class(3, big("100000000000000000000").get_num())), {2, 2}),
            repeat(linear(0), {1})),
       {mpq_class(1, big("100000000000000000000").get_num()), -1},
       60},
  };
}

// The generator is seeded afresh on each call, so equal arguments give the same matrix within a
// build. Empty multipliers must skip the similarity, whose choice range ends at size() - 1 and
// would wrap around.
QMat buildMatrix(const Case& c, unsigned seed) {
  QMat m = blockMatrix(c.blocks);
  std::mt19937 rng(seed);
  if (!c.multipliers.empty()) similarity(m, rng, c.steps, c.multipliers, c.limit);
  return m;
}

// The distinct factors of a structure with their block sizes.
std::map<std::string, std::pair<QPoly, std::vector<int>>> factorsOf(const Case& c) {
  std::map<std::string, std::pair<QPoly, std::vector<int>>> out;
  for (const Block& b : c.blocks) {
    // Blocks with the same factor share one entry. The comma after each coefficient keeps lists
    // such as 1,11 and 11,1 apart; x - 3 has the key "-3,1,".
    std::string key;
    for (const mpq_class& k : b.f) key += k.get_str() + ",";
    out[key].first = b.f;
    out[key].second.push_back(b.size);
  }
  return out;
}

int degreeOf(const QPoly& f) {
  return static_cast<int>(f.size()) - 1;
}

TEST(ExactLinear, NullitiesFollowTheBlockStructure) {
  for (const Case& c : structureCases()) {
    const QMat m = buildMatrix(c, 17);
    ExactMatrix em;
    toExact(m, em);
    for (const auto& [key, factor] : factorsOf(c)) {
      const auto& [f, sizes] = factor;
      const int d = degreeOf(f);
      int target = 0, e = 0;
      // target is the dimension of the whole generalised kernel of f, and e the size of its
      // largest block, beyond which the nullity stops growing. For x^2 - 2 with blocks 4, 3, 2, 1
      // they are 2 * 10 = 20 and 4.
      for (int s : sizes) target += d * s, e = std::max(e, s);
      FmpzPoly fp;
      // Clearing denominators turns x - 1/2 into 2x - 1. A nonzero constant factor leaves the
      // kernels of the powers unchanged.
      toFmpzPoly(f, fp.v);
      Counts nullity{};
      EXPECT_EQ(exact::internal::nullities(em, fp.v, target, nullity), e) << c.name << " f=" << key;
      // Runs past e on purpose: the entries after the exponent must stay at target, and entry 0
      // must be 0.
      for (int t = 0; t <= kMaxOrder; ++t) {
        int expected = 0;
        // A block of size s adds d * min(t, s) to the nullity of f(M)^t. Blocks 6, 5, 4, 3, 2 of a
        // linear factor give 5, 10, 14, 17, 19, 20 for t = 1..6.
        for (int s : sizes) expected += d * std::min(t, s);
        EXPECT_EQ(nullity[t], expected) << c.name << " f=" << key << " t=" << t;
      }
    }
  }
}

// Returns a reference into the caller's vector, which must outlive it. An unknown name is reported
// as a failure and the first case stands in, so that the end iterator is not dereferenced.
const Case& namedCase(const std::vector<Case>& cases, const std::string& name) {
  const auto c =
      std::find_if(cases.begin(), cases.end(), [&](const Case& k) { return k.name == name; });
  EXPECT_NE(c, cases.end()) << name;
  return c == cases.end() ? cases.front() : *c;
}

mpz_class toMpz(const fmpz_t z) {
  mpz_class r;
  fmpz_get_mpz(r.get_mpz_t(), z);
  return r;
}

// With M = M' / den, multiplying f(M) by den^d clears every denominator when f has integer
// coefficients and degree d. For f = 2x - 1 and den = 2 the result is 2M' - 2I.
TEST(ExactLinear, ScaledEvaluationIsDenToTheDegreeTimesF) {
  const std::vector<Case> cases = structureCases();
  for (const char* name : {"fractions: 1/2 blocks 2,1 and -2/3", "x^3-x-1 block 2 beside 0",
                           "tiny cells 1e-20", "x^2-2 blocks 4,3,2,1, order 20"}) {
    const Case& c = namedCase(cases, name);
    const QMat m = buildMatrix(c, 5);
    ExactMatrix em;
    toExact(m, em);
    const mpz_class den = toMpz(em.den.v);
    for (const auto& [key, factor] : factorsOf(c)) {
      FmpzPoly fp;
      toFmpzPoly(factor.first, fp.v);
      const int d = static_cast<int>(fmpz_poly_degree(fp.v));
      // Read back from FLINT because the conversion rescales f: comparing with the monic rational
      // polynomial would be off by that factor.
      QPoly scaled;  // the integer polynomial FLINT holds
      for (int k = 0; k <= d; ++k)
        scaled.push_back(mpq_class(toMpz(fmpz_poly_get_coeff_ptr(fp.v, k))));
      QMat expected = evaluate(scaled, m);
      mpz_class dd = 1;
      for (int k = 0; k < d; ++k) dd *= den;
      FmpzMat out(1, 1);  // the wrong shape on purpose: it is set to n x n
      exact::internal::scaledEvaluation(em, fp.v, out.v);
      // The shape is asserted before the cells are read, since the loops below index n x n
      // entries.
      ASSERT_EQ(fmpz_mat_nrows(out.v), em.n) << name;
      ASSERT_EQ(fmpz_mat_ncols(out.v), em.n) << name;
      for (int i = 0; i < em.n; ++i)
        for (int j = 0; j < em.n; ++j)
          EXPECT_EQ(mpq_class(toMpz(fmpz_mat_entry(out.v, i, j))), expected[i][j] * dd)
              << name << " f=" << key << " (" << i << "," << j << ")";
    }
  }
}

// Each rational eigenvalue of each structure, with its block sizes.
struct RationalRoot {
  mpq_class lambda;
  std::vector<int> sizes;
};
// The constant term of x - lambda is -lambda, hence the sign change. Factors of higher degree are
// irreducible over Q here and are left out, so a structure made only of them yields an empty list
// and its loops do nothing.
std::vector<RationalRoot> rationalRoots(const Case& c) {
  std::vector<RationalRoot> out;
  for (const auto& [key, factor] : factorsOf(c))
    if (degreeOf(factor.first) == 1) out.push_back({-factor.first[0], factor.second});
  return out;
}

void toFmpq(const mpq_class& q, fmpq_t out) {
  fmpq_set_mpq(out, q.get_mpq_t());
}

// Also with every cell times a long fraction: the integer matrices then have cells of more than
// 64 bits, whose echelon form is found by solving for the free columns (a different method
// that must give the same vectors); the null space itself is the same.
TEST(ExactLinear, EigenspaceIsTheSolverFormNullSpace) {
  // 2^70 + 3 is not divisible by 3, so the fraction is already in lowest terms, as the string
  // constructor needs.
  const mpq_class longScale("1180591620717411303427/3486784401");  // (2^70 + 3) / 3^20
  for (const mpq_class& scale : {mpq_class(1), longScale})
    for (const Case& c : structureCases()) {
      QMat m = buildMatrix(c, 23);
      for (auto& row : m)
        for (mpq_class& x : row) x *= scale;
      ExactMatrix em;
      toExact(m, em);
      for (const RationalRoot& r : rationalRoots(c)) {
        Fmpq lambda;
        // The eigenvalue must be scaled with the cells: sM - s lambda I = s (M - lambda I).
        toFmpq(r.lambda * scale, lambda.v);
        FmpqMat basis(3, 3);  // reshaped to dimension x n
        const int dim = exact::internal::rationalEigenspace(em, lambda.v, basis.v);
        // Each Jordan block contributes one eigenvector, so blocks 3, 3, 1 give dimension 3.
        EXPECT_EQ(dim, static_cast<int>(r.sizes.size()))
            << c.name << " lambda=" << r.lambda << " scale " << scale;
        // The reduced echelon form is unique, and so is the basis read from its free columns. The
        // vectors must therefore agree one by one and in order, not merely span the same space.
        EXPECT_EQ(fromFmpqMat(basis.v), solverNullSpace(shifted(m, r.lambda * scale)))
            << c.name << " lambda=" << r.lambda << " scale " << scale;
      }
    }
}

// Where the program's numeric solver is right (small integer cells, well-conditioned), the
// exact eigenvectors are the ones it shows.
TEST(ExactLinear, EigenspaceMatchesTheNumericSolverWhereThatIsRight) {
  const std::vector<Case> cases = structureCases();
  for (const char* name : {"diagonal with repeats", "derogatory 3,3,1 and 2", "J4(3)",
                           "x^2+x+1 blocks 1,1 beside J2(1)", "zero of order 5"}) {
    const Case& c = namedCase(cases, name);
    const QMat m = buildMatrix(c, 23);
    ExactMatrix em;
    toExact(m, em);
    for (const RationalRoot& r : rationalRoots(c)) {
      Fmpq lambda;
      toFmpq(r.lambda, lambda.v);
      FmpqMat basis(0, 0);
      const int dim = exact::internal::rationalEigenspace(em, lambda.v, basis.v);
      Matrix system = toReal(shifted(m, r.lambda));
      // toReal sets a square shape; the added column is the right-hand side, leaving em.n
      // unknowns.
      system.cols = static_cast<std::uint8_t>(em.n + 1);
      const matrix::LinearSolution s = matrix::solveLinearSystem(system);
      ASSERT_EQ(s.basis.rows, dim) << name << " lambda=" << r.lambda;
      // The program's matrix cells are numbered from 1, FLINT's entries from 0.
      for (int k = 0; k < dim; ++k)
        for (int j = 0; j < em.n; ++j)
          EXPECT_NEAR(s.basis.cell(k + 1, j + 1),
                      exact::internal::nearestReal(fmpq_mat_entry(basis.v, k, j)), 1e-15L)
              << name << " lambda=" << r.lambda << " vector " << k << " component " << j;
    }
  }
}

// Entry s counts the blocks of size s: {3, 3, 1} gives b[3] = 2 and b[1] = 1. Sizes index the
// array, so they may not exceed kMaxOrder.
Counts countsOf(const std::vector<int>& sizes) {
  Counts b{};
  for (int s : sizes) ++b[s];
  return b;
}

// M Q = Q J exactly, Q of full rank, each top a vector of the solver's basis of ker A^s.
void expectChains(const QMat& m, const mpq_class& lambda, const std::vector<int>& sizes,
                  const QMat& rows, const std::string& label) {
  // The chains are expected longest first, whatever order the structure lists its blocks in.
  std::vector<int> order = sizes;
  std::sort(order.rbegin(), order.rend());
  int total = 0;
  for (int s : order) total += s;
  ASSERT_EQ(static_cast<int>(rows.size()), total) << label;
  // The chain vectors arrive as rows; Q needs them as columns.
  const QMat q = transpose(rows);
  QMat j = zeroMat(total, total);
  for (int pos = 0, b = 0; b < static_cast<int>(order.size()); pos += order[b++])
    for (int k = 0; k < order[b]; ++k) {
      j[pos + k][pos + k] = lambda;
      if (k + 1 < order[b]) j[pos + k][pos + k + 1] = 1;
    }
  EXPECT_EQ(mul(m, q), mul(q, j)) << label;
  // M Q = Q J would also hold for Q = 0 or for a repeated chain, so independence is checked
  // separately.
  EXPECT_EQ(rank(rows), total) << label;
  const QMat a = shifted(m, lambda);
  for (int pos = 0, b = 0; b < static_cast<int>(order.size()); pos += order[b++]) {
    const QMat kernel = solverNullSpace(power(a, order[b]));
    // The top is the last row of its chain: for lengths 3, 3, 1 the tops are rows 2, 5 and 6.
    const std::vector<mpq_class>& top = rows[pos + order[b] - 1];
    EXPECT_NE(std::find(kernel.begin(), kernel.end(), top), kernel.end())
        << label << ": the top of chain " << b << " is no solver vector of ker A^" << order[b];
  }
}

TEST(ExactLinear, JordanChainsSatisfyMQEqualsQJExactly) {
  for (const Case& c : structureCases()) {
    for (unsigned seed : {3u, 4u}) {
      const QMat m = buildMatrix(c, seed);
      ExactMatrix em;
      toExact(m, em);
      for (const RationalRoot& r : rationalRoots(c)) {
        Fmpq lambda;
        toFmpq(r.lambda, lambda.v);
        FmpqMat chains(0, 0);
        const int e = *std::max_element(r.sizes.begin(), r.sizes.end());
        const std::string label =
            c.name + " lambda=" + r.lambda.get_str() + " seed " + std::to_string(seed);
        ASSERT_TRUE(
            exact::internal::rationalJordanChains(em, lambda.v, e, countsOf(r.sizes), chains.v))
            << label;
        expectChains(m, r.lambda, r.sizes, fromFmpqMat(chains.v), label);
      }
    }
  }
}

// Square only: the row count also sets the column count, so each row needs that many entries.
QMat integerMatrix(const std::vector<std::vector<long>>& rows) {
  QMat m = zeroMat(static_cast<int>(rows.size()), static_cast<int>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = 0; j < rows.size(); ++j) m[i][j] = rows[i][j];
  return m;
}

// The tops are the first solver vectors of ker A^s whose chains extend those found so far:
// e4 below has height 2 but A e4 = A e2, so it is passed over, as the program's pool choice
// passes over it.
TEST(ExactLinear, ChainTopsAreTheFirstSolverVectorsThatExtend) {
  struct HandCase {
    const char* name;
    QMat m;
    mpq_class lambda;
    std::vector<int> sizes;
    QMat rows;  // expected, eigenvector first
  };
  const mpq_class h(1, 2);
  // In the second case the solver basis of ker A^2 is e1..e4, and e2 is the first with a nonzero
  // image, giving the chain e1, e2. The basis of ker A is e1, e3, e4 - e2; e1 is already used, so
  // the other two become the chains of length 1.
  const HandCase cases[] = {
      {"J2(0) + J1(0)",
       integerMatrix({{0, 1, 0}, {0, 0, 0}, {0, 0, 0}}),
       0,
       {2, 1},
       integerMatrix({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}})},
      {"A e2 = A e4 = e1",
       integerMatrix({{0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}),
       0,
       {2, 1, 1},
       integerMatrix({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 1}})},
      {"1/2 with 3 above", QMat{{h, 3}, {0, h}}, h, {2}, integerMatrix({{3, 0}, {0, 1}})},
      {"7 with -2 above, two blocks",
       integerMatrix({{7, 0, 0}, {0, 7, -2}, {0, 0, 7}}),
       7,
       {2, 1},
       QMat{{0, -2, 0}, {0, 0, 1}, {1, 0, 0}}},
  };
  for (const HandCase& c : cases) {
    ExactMatrix em;
    toExact(c.m, em);
    Fmpq lambda;
    toFmpq(c.lambda, lambda.v);
    FmpqMat chains(0, 0);
    const int e = *std::max_element(c.sizes.begin(), c.sizes.end());
    ASSERT_TRUE(exact::internal::rationalJordanChains(em, lambda.v, e, countsOf(c.sizes), chains.v))
        << c.name;
    // Equality fixes the scale as well. For 1/2 with 3 above, the top (0, 1) maps to (3, 0), which
    // is expected as it is, not normalised to (1, 0).
    EXPECT_EQ(fromFmpqMat(chains.v), c.rows) << c.name;
  }
}

TEST(ExactLinear, BlockCountsThatDoNotFitAreRefused) {
  // Blocks 2, 1, 1 of 0.
  const QMat m = integerMatrix({{0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
  ExactMatrix em;
  toExact(m, em);
  Fmpq zero;
  struct Bad {
    const char* name;
    int e;
    std::vector<int> sizes;
  };
  // Here A has rank 1 and A^2 = 0. That allows a single chain of 2 and none of 3; the remaining
  // rows contradict e, ask for 5 vectors in dimension 4, or give no exponent at all.
  const Bad cases[] = {
      {"two chains of 2 where there is one", 2, {2, 2}},
      {"a chain of 3 beyond the exponent", 3, {3}},
      {"a block longer than e", 1, {2}},
      {"more rows than n", 2, {2, 2, 1}},
      {"exponent 0", 0, {}},
  };
  for (const Bad& c : cases) {
    FmpqMat chains(0, 0);
    EXPECT_FALSE(
        exact::internal::rationalJordanChains(em, zero.v, c.e, countsOf(c.sizes), chains.v))
        << c.name;
  }
}

}  // namespace
