// Numeric eigenvectors and Jordan chains of irrational roots a + b sqrt(D), against the exact
// solver-form eigenvectors over Q(sqrt D) computed here in GMP, and the residual M Q - Q J
// taken with the exact root at 256 bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "exact/internal.h"
#include "exact/linear_support.h"

namespace {

using namespace exact_test;
using Counts = std::array<std::uint8_t, kMaxOrder + 1>;

// a + b sqrt(d), d not a square.
struct Surd {
  mpq_class a, b;
};
// Arithmetic in Q(sqrt d), exact in each of add, sub, mul and inv; rounding enters only through
// value and nearest. A Surd does not carry its d, so the operands of one calculation must all
// belong to the same Field.
struct Field {
  long d;
  Surd add(const Surd& x, const Surd& y) const { return {x.a + y.a, x.b + y.b}; }
  Surd sub(const Surd& x, const Surd& y) const { return {x.a - y.a, x.b - y.b}; }
  Surd mul(const Surd& x, const Surd& y) const {
    return {x.a * y.a + d * x.b * y.b, x.a * y.b + x.b * y.a};
  }
  // Multiplies by the conjugate: 1 + sqrt 2 has norm 1 - 2 = -1, so its inverse is -1 + sqrt 2. x
  // must not be zero.
  Surd inv(const Surd& x) const {
    const mpq_class norm = x.a * x.a - d * x.b * x.b;  // never 0 for x != 0
    return {x.a / norm, -x.b / norm};
  }
  static bool zero(const Surd& x) { return x.a == 0 && x.b == 0; }
  mpf_class value(const Surd& x) const {
    mpf_class r(0, 256);
    // Assigning to an mpf_class keeps the precision r was made with, so the root and the sums
    // below stay at 256 bits.
    r = sqrt(mpf_class(d, 256));
    r *= mpf_class(x.b, 256);
    r += mpf_class(x.a, 256);
    return r;
  }
  // Rounds through decimal text, as GMP has no conversion to long double. get_str returns bare
  // digits that stand for 0.DIGITS times 10^exp: sqrt 2 comes as 14142... with exp 1 and is parsed
  // as 0.14142...e1. The minus sign leads the digits, so it has to move in front of the added
  // "0.".
  Real nearest(const Surd& x) const {
    mp_exp_t exp = 0;
    const std::string digits = value(x).get_str(exp, 10, 40);
    // GMP writes zero as an empty string, which has no first character to test for a sign.
    if (digits.empty()) return 0;
    const bool negative = digits[0] == '-';
    const std::string text = std::string(negative ? "-0." : "0.") +
                             digits.substr(negative ? 1 : 0) + "e" + std::to_string(exp);
    return std::strtold(text.c_str(), nullptr);
  }
};

using SMat = std::vector<std::vector<Surd>>;

// The solver-form null space of M - lambda I over Q(sqrt d).
SMat exactEigenvectors(const Field& k, const QMat& m, const Surd& lambda) {
  const int n = static_cast<int>(m.size());
  SMat a(n, std::vector<Surd>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[i][j] = {m[i][j], 0};
  for (int i = 0; i < n; ++i) a[i][i] = k.sub(a[i][i], lambda);
  std::vector<int> pivots;
  // Gauss-Jordan elimination to reduced row echelon form; r counts the pivots so far. A column
  // with no nonzero entry from row r down stays free and r does not move. Any nonzero pivot will
  // do, since nothing is rounded.
  for (int c = 0, r = 0; c < n && r < n; ++c) {
    int p = r;
    while (p < n && Field::zero(a[p][c])) ++p;
    if (p == n) continue;
    std::swap(a[p], a[r]);
    // Taken before the loop, which turns a[r][c] itself into 1; f below is a copy for the same
    // reason.
    const Surd inv = k.inv(a[r][c]);
    for (int j = 0; j < n; ++j) a[r][j] = k.mul(a[r][j], inv);
    for (int i = 0; i < n; ++i) {
      if (i == r || Field::zero(a[i][c])) continue;
      const Surd f = a[i][c];
      for (int j = 0; j < n; ++j) a[i][j] = k.sub(a[i][j], k.mul(f, a[r][j]));
    }
    pivots.push_back(c);
    ++r;
  }
  SMat basis;
  // One vector for each free column t, in ascending order: 1 at t, 0 at the other free columns,
  // and the negated entry of column t at each pivot. A reduced row (1, -2) gives (2, 1).
  for (int t = 0; t < n; ++t) {
    if (std::find(pivots.begin(), pivots.end(), t) != pivots.end()) continue;
    std::vector<Surd> x(n, Surd{0, 0});
    x[t] = {1, 0};
    for (std::size_t r = 0; r < pivots.size(); ++r) x[pivots[r]] = k.sub({0, 0}, a[r][t]);
    basis.push_back(x);
  }
  return basis;
}

// lambda is read with this d and must be an eigenvalue of m. The number of sizes is the dimension
// of its eigenspace, their sum its algebraic multiplicity.
struct Case {
  std::string name;
  QMat m;
  long d;
  Surd lambda;
  std::vector<int> sizes;  // its Jordan blocks
};

// The fixed seed makes the matrix repeatable: both golden cases below call this with the same
// arguments and so test the two conjugate roots on one matrix.
QMat similar(const std::vector<Block>& blocks, unsigned seed, int steps) {
  QMat m = blockMatrix(blocks);
  std::mt19937 rng(seed);
  similarity(m, rng, steps, {1, -1}, 9);
  return m;
}

std::vector<Block> blocks(const QPoly& f, std::vector<int> sizes) {
  std::vector<Block> b;
  for (int s : sizes) b.push_back({f, s});
  return b;
}

// The eigenvalues are 2 - 2 cos(2 pi k / n). For n = 16, k = 2 and 14 both give 2 - sqrt 2, k = 6
// and 10 both give 2 + sqrt 2, hence two blocks of 1 each. n must be at least 3, or the two
// neighbours of a vertex coincide.
QMat cycleLaplacian(int n) {
  QMat m = zeroMat(n, n);
  for (int i = 0; i < n; ++i) {
    m[i][i] = 2;
    m[i][(i + 1) % n] = -1;
    m[(i + 1) % n][i] = -1;
  }
  return m;
}

std::vector<Case> cases() {
  // Coefficients run from the constant term up, so golden is x^2 - x - 1 with the roots 1/2 +- 1/2
  // sqrt 5.
  const QPoly x2m2 = {-2, 0, 1}, golden = {-1, -1, 1}, x2m3 = {-3, 0, 1};
  const mpq_class h(1, 2);
  std::vector<Block> withRational = blocks(x2m2, {2, 1});
  withRational.push_back({{-1, 1}, 1});
  std::vector<Block> goldenBlocks = blocks(golden, {3, 1});
  goldenBlocks.push_back({{2, 1}, 1});
  goldenBlocks.push_back({{2, 1}, 1});
  return {
      {"companion of (x^2-2)^2", blockMatrix(blocks(x2m2, {2})), 2, {0, 1}, {2}},
      {"companion of (x^2-2)^2, -sqrt2", blockMatrix(blocks(x2m2, {2})), 2, {0, -1}, {2}},
      {"x^2-2 blocks 2,1 beside 1", similar(withRational, 7, 400), 2, {0, 1}, {2, 1}},
      {"x^2-2 blocks 4,3,2,1, order 20",
       similar(blocks(x2m2, {4, 3, 2, 1}), 7, 3000),
       2,
       {0, 1},
       {4, 3, 2, 1}},
      {"golden blocks 3,1 beside -2, -2", similar(goldenBlocks, 9, 600), 5, {h, h}, {3, 1}},
      {"golden blocks 3,1, the negative root", similar(goldenBlocks, 9, 600), 5, {h, -h}, {3, 1}},
      {"x^2-3 three times, diagonalizable",
       similar(blocks(x2m3, {1, 1, 1}), 11, 600),
       3,
       {0, 1},
       {1, 1, 1}},
      {"Laplacian of the 16-cycle, 2 - sqrt2", cycleLaplacian(16), 2, {2, -1}, {1, 1}},
      {"Laplacian of the 16-cycle, 2 + sqrt2", cycleLaplacian(16), 2, {2, 1}, {1, 1}},
  };
}

TEST(ExactNumeric, EigenvectorsAreTheSolverFormOnesToRoundingLevel) {
  for (const Case& c : cases()) {
    const Field k{c.d};
    const Matrix m = toReal(c.m);
    const Real lambda = k.nearest(c.lambda);
    const SMat exact = exactEigenvectors(k, c.m, c.lambda);
    // Checks the table itself: the null space must have one dimension per Jordan block.
    ASSERT_EQ(exact.size(), c.sizes.size()) << c.name << ": the reference";
    exact::Vectors vectors{};
    const int dim = static_cast<int>(c.sizes.size());
    ASSERT_EQ(exact::internal::numericEigenspace(m, lambda, dim, vectors), dim) << c.name;
    const int n = m.rows;
    Real worst = 0;
    for (int v = 0; v < dim; ++v) {
      // Errors are measured against the largest component of the exact vector, which is at least 1
      // because its free coordinate is 1.
      Real scale = 1;
      for (int j = 0; j < n; ++j) scale = std::fmax(scale, std::fabs(k.nearest(exact[v][j])));
      for (int j = 0; j < n; ++j)
        worst = std::fmax(worst, std::fabs(vectors[v][j] - k.nearest(exact[v][j])) / scale);
    }
    printf("%s: eigvec err %Lg\n", c.name.c_str(), worst);
    for (int v = 0; v < dim; ++v) {
      Real scale = 1;
      for (int j = 0; j < n; ++j) scale = std::fmax(scale, std::fabs(k.nearest(exact[v][j])));
      for (int j = 0; j < n; ++j)
        EXPECT_NEAR(vectors[v][j], k.nearest(exact[v][j]), 1e-17L * scale)
            << c.name << " vector " << v << " component " << j;
    }
  }
}

// The exact value of a Real: its leading 53 bits and the rest are both doubles.
mpf_class exactOf(Real x) {
  const double hi = static_cast<double>(x);
  const double lo = static_cast<double>(x - static_cast<Real>(hi));
  mpf_class r(hi, 256);
  r += mpf_class(lo, 256);
  return r;
}

// |M Q - Q J|_F / (|M|_F |Q|_F) with the exact root.
double relativeResidual(const Field& k, const QMat& m, const Surd& lambda, const Matrix& p,
                        int first, const std::vector<int>& sizes) {
  const int n = static_cast<int>(m.size());
  // The chains are read from p with the largest block first, whatever order the case lists them
  // in.
  std::vector<int> order = sizes;
  std::sort(order.rbegin(), order.rend());
  const mpf_class root = k.value(lambda);
  mpf_class res(0, 256), normM(0, 256), normQ(0, 256);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) normM += mpf_class(m[i][j], 256) * mpf_class(m[i][j], 256);
  int row = first;
  for (int s : order) {
    for (int c = 0; c < s; ++c, ++row) {
      for (int i = 0; i < n; ++i) {
        mpf_class r(0, 256);
        for (int l = 0; l < n; ++l) r += mpf_class(m[i][l], 256) * exactOf(p.cells[row][l]);
        r -= root * exactOf(p.cells[row][i]);
        // Chain vectors are rows of p, eigenvector first: M q = lambda q for c = 0, and M q =
        // lambda q + (the row before) after that.
        if (c > 0) r -= exactOf(p.cells[row - 1][i]);
        res += r * r;
        normQ += exactOf(p.cells[row][i]) * exactOf(p.cells[row][i]);
      }
    }
  }
  const mpf_class q = res / (normM * normQ);
  return std::sqrt(q.get_d());
}

TEST(ExactNumeric, ChainsHaveRoundingLevelResidualsAndTheExactCounts) {
  for (const Case& c : cases()) {
    const Field k{c.d};
    const Matrix m = toReal(c.m);
    const Real lambda = k.nearest(c.lambda);
    Counts counts{}, nullity{};
    int e = 0, total = 0;
    for (int s : c.sizes) ++counts[s], e = std::max(e, s), total += s;
    // nullity[t] is the dimension of the kernel of (M - lambda)^t, the sum of min(t, s) over the
    // blocks. Sizes 4, 3, 2, 1 give 4, 7, 9, 10 and then stay at 10.
    for (int t = 1; t <= kMaxOrder; ++t)
      for (int s : c.sizes) nullity[t] += static_cast<std::uint8_t>(std::min(t, s));
    // Rows of another eigenvalue already in p stay as they are.
    Matrix p;
    p.rows = 1;
    p.cols = m.rows;
    p.cell(1, 1) = 42;
    // With no room for the marker row beside the chains, p starts empty and the marker check below
    // is skipped.
    if (total + 1 > kMaxOrder) p.rows = 0;
    const int first = p.rows;
    ASSERT_TRUE(exact::internal::numericJordanChains(m, lambda, e, counts, nullity, p)) << c.name;
    EXPECT_EQ(p.rows, first + total) << c.name;
    EXPECT_EQ(p.cols, m.rows) << c.name;
    if (first == 1) {
      EXPECT_EQ(p.cell(1, 1), 42) << c.name;
    }
    printf("%s: residual %g\n", c.name.c_str(),
           relativeResidual(k, c.m, c.lambda, p, first, c.sizes));
    EXPECT_LT(relativeResidual(k, c.m, c.lambda, p, first, c.sizes), 1e-17) << c.name;
  }
}

}  // namespace
