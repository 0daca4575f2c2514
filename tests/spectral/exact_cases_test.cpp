// The whole spectral chain of the screens (characteristic polynomial, eigenvalues, minimal
// polynomial, eigenspaces, Jordan structure, form and basis) on matrices whose structure
// tolerances get wrong: tiny or huge scales, close and repeated eigenvalues, nearly defective
// and non-normal matrices, large integer cells. Each is checked against the GMP reference of the
// matrix the program reads (or, in the sweep, against the structure it was built from):
// coefficients and eigenvalues within one unit of the rounding of the exact values, exact
// multiplicities, nullities of every power and so exponents, block sizes and eigenspace
// dimensions, and M Q = Q J exactly over Q where every eigenvalue is rational.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "exact_reference.h"
#include "jordan/jordan.h"
#include "jordan/structures.h"
#include "spectral/spectral.h"
#include "spectral_support.h"

namespace spectral_test {
namespace {

Matrix square(int n) {
  Matrix m;
  m.rows = m.cols = static_cast<std::uint8_t>(n);
  return m;
}

Matrix fromRational(const QMatrix& a) {
  Matrix m = square(static_cast<int>(a.size()));
  for (int i = 0; i < m.rows; ++i)
    for (int j = 0; j < m.rows; ++j) m.cells[i][j] = nearestReal(a[i][j]);
  return m;
}

std::string describe(const Matrix& m) {
  if (m.rows > 6) return "order " + std::to_string(m.rows);  // the case name tells which
  std::ostringstream o;
  o.precision(21);
  for (int i = 1; i <= m.rows; ++i) {
    for (int j = 1; j <= m.rows; ++j) o << (j > 1 ? " " : "") << m.cell(i, j);
    o << (i < m.rows ? " / " : "");
  }
  return o.str();
}

// The nullities of (M - lambda I)^t, t = 0..n, of Jordan blocks: count[s] blocks of size s.
std::vector<int> blockNullities(const std::array<std::uint8_t, kMaxOrder + 1>& count, int n) {
  std::vector<int> out(n + 1, 0);
  for (int t = 0; t <= n; ++t)
    for (int s = 1; s <= kMaxOrder; ++s) out[t] += count[s] * std::min(s, t);
  return out;
}

// The smallest t where the nullities stop rising.
int saturation(const std::vector<int>& nullity) {
  int t = 0;
  while (t + 1 < static_cast<int>(nullity.size()) && nullity[t + 1] > nullity[t]) ++t;
  return t;
}

std::string text(const std::vector<int>& v) {
  std::string s;
  for (int x : v) s += std::to_string(x) + " ";
  return s;
}

int rationalRank(const QMatrix& a) {
  ZMatrix z(a.size(), std::vector<mpz_class>(a.empty() ? 0 : a[0].size()));
  for (std::size_t j = 0; j < z[0].size(); ++j) {
    mpz_class d = 1;  // columns scaled to integers keep the rank
    for (std::size_t i = 0; i < a.size(); ++i)
      mpz_lcm(d.get_mpz_t(), d.get_mpz_t(), a[i][j].get_den_mpz_t());
    for (std::size_t i = 0; i < a.size(); ++i) z[i][j] = mpz_class(a[i][j] * d);
  }
  return rankOf(z);
}

// Whether the vectors x_1, x_2, ... (components 0..n-1) round, each component within one unit,
// an exact eigenvector w_1 of A - lambda I: the one that agrees at the free unknowns with the
// values the program reads from x_1's cells.
bool roundsExactEigenvector(const QMatrix& a, const mpq_class& lambda, const std::vector<Real>& x,
                            QMatrix& exact) {
  const int n = static_cast<int>(a.size());
  QMatrix b = a;
  for (int i = 0; i < n; ++i) b[i][i] -= lambda;
  std::vector<mpq_class> guide(n), w;
  for (int i = 0; i < n; ++i) guide[i] = programCell(x[i]);
  if (!solveGuided(b, std::vector<mpq_class>(n, 0), guide, w)) return false;
  for (int i = 0; i < n; ++i)
    if (!withinOneUnit(x[i], nearestReal(w[i]))) return false;
  for (int i = 0; i < n; ++i) exact[i].push_back(w[i]);
  return true;
}

// Whether the vectors x_1, x_2, ... make a Jordan chain of lambda: (A - lambda I) x_1 = 0 and
// (A - lambda I) x_k = x_(k-1) exactly for the values the program reads from their cells, or,
// where those values have no exact chain, to the rounding of one: every component of
// (A - lambda I) x_k - x_(k-1) within 2^-63 (|A - lambda I| |x_k| + |x_(k-1)|), computed
// exactly. The values read are appended to the columns of `exact`; `rounded` is set when only
// the rounding check held.
bool jordanChain(const QMatrix& a, const mpq_class& lambda, const std::vector<std::vector<Real>>& x,
                 QMatrix& exact, bool& rounded) {
  const int n = static_cast<int>(a.size());
  QMatrix b = a;
  for (int i = 0; i < n; ++i) b[i][i] -= lambda;
  std::vector<mpq_class> previous(n, 0);
  const mpq_class unit(1, mpz_class(1) << 63);
  for (const std::vector<Real>& v : x) {
    std::vector<mpq_class> q(n);
    for (int i = 0; i < n; ++i) q[i] = programCell(v[i]);
    for (int i = 0; i < n; ++i) {
      mpq_class r = -previous[i], size = abs(previous[i]);
      for (int j = 0; j < n; ++j) {
        r += b[i][j] * q[j];
        size += abs(b[i][j] * q[j]);
      }
      if (r == 0) continue;
      if (abs(r) > unit * size) return false;
      rounded = true;
    }
    for (int i = 0; i < n; ++i) exact[i].push_back(q[i]);
    previous = q;
  }
  return true;
}

// |M Q - Q J| at rounding level: every entry within 64 n eps of the largest sum of the products'
// magnitudes, Q the rows of `rows` (j.rows of them) as columns.
::testing::AssertionResult atRoundingLevel(const Matrix& m, const Matrix& rows, const Matrix& j) {
  const int n = m.rows, k = j.rows;
  Real scale = 0, worst = 0;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < k; ++c) {
      Real left = 0, right = 0, size = 0;
      for (int t = 0; t < n; ++t) {
        left += m.cells[r][t] * rows.cells[c][t];
        size += std::fabs(m.cells[r][t] * rows.cells[c][t]);
      }
      for (int t = 0; t < k; ++t) {
        right += rows.cells[t][r] * j.cells[t][c];
        size += std::fabs(rows.cells[t][r] * j.cells[t][c]);
      }
      worst = std::max(worst, std::fabs(left - right));
      scale = std::max(scale, size);
    }
  if (worst <= 64 * n * LDBL_EPSILON * scale) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "|M Q - Q J| = " << static_cast<double>(worst) << ", "
         << static_cast<double>(worst / (LDBL_EPSILON * scale)) << " eps of the products";
}

// Bases of rational eigenvalues whose exact chains have no Real cells (reported by the sweep).
int roundedBases = 0;
int exactComplexBases = 0;  // bases with Gaussian rational pairs checked exactly

// The group of the reference root an entry of the list is, or -1; the root is marked used.
int matchRoot(const Structure& ref, Real re, Real im, std::vector<std::vector<bool>>& used) {
  for (std::size_t g = 0; g < ref.groups.size(); ++g) {
    const RootGroup& grp = ref.groups[g];
    for (std::size_t r = 0; r < grp.roots.size(); ++r) {
      const Real expRe = grp.rational ? nearestReal(grp.value) : nearestReal(grp.roots[r].re);
      const Real expIm = nearestReal(grp.roots[r].im);
      if (used[g][r] || !withinOneUnit(re, expRe) || !withinOneUnit(im, expIm)) continue;
      used[g][r] = true;
      return static_cast<int>(g);
    }
  }
  return -1;
}

// Everything the screens compute for m, against the exact structure `ref` of the matrix the
// program reads.
void checkChain(const Matrix& m, const Structure& ref, bool complexExact = false) {
  SCOPED_TRACE("M = " + describe(m));
  const int n = m.rows;
  const QMatrix a = programMatrix(m);

  const equation::Polynomial p = spectral::characteristicPolynomial(m);
  ASSERT_EQ(p.degree, n);
  for (int k = 0; k <= n; ++k)
    EXPECT_TRUE(withinOneUnit(p.coef[k], nearestReal(ref.charPoly[k])))
        << "x^" << k << ": " << static_cast<double>(p.coef[k]) << ", exact "
        << ref.charPoly[k].get_d();

  const spectral::EigenvalueList l = spectral::computeEigenvalues(m, p);
  EXPECT_TRUE(l.exact);
  EXPECT_FALSE(l.incomplete);
  bool listRight = l.rootCount() == n;
  EXPECT_EQ(l.rootCount(), n);
  std::vector<std::vector<bool>> used;
  std::size_t distinct = 0;
  for (const RootGroup& g : ref.groups) {
    used.emplace_back(g.roots.size(), false);
    distinct += g.roots.size();
  }
  listRight = listRight && static_cast<std::size_t>(l.count()) == distinct;
  EXPECT_EQ(static_cast<std::size_t>(l.count()), distinct) << "distinct eigenvalues";
  std::vector<int> match(l.count());
  for (int k = 0; k < l.count(); ++k) {
    const bool real = k < l.realCount;
    const Real re = real ? l.real[k].value : l.complex[k - l.realCount].re;
    const Real im = real ? 0 : l.complex[k - l.realCount].im;
    const int mult = real ? l.real[k].multiplicity : l.complex[k - l.realCount].multiplicity;
    match[k] = matchRoot(ref, re, im, used);
    if (match[k] < 0) {
      listRight = false;
      std::ostringstream roots;
      roots.precision(21);
      for (const RootGroup& g : ref.groups)
        for (const CF& z : g.roots)
          roots << " " << nearestReal(z.re) << "+" << nearestReal(z.im) << "i";
      ADD_FAILURE() << "eigenvalue " << static_cast<double>(re) << " + " << static_cast<double>(im)
                    << " i is not within one unit of an exact root; exact roots:" << roots.str();
      continue;
    }
    listRight = listRight && mult == ref.groups[match[k]].multiplicity;
    EXPECT_EQ(mult, ref.groups[match[k]].multiplicity) << "multiplicity of " << re;
  }
  if (!listRight) return;  // the rest assumes the list is right

  spectral::Exponents e{};
  spectral::minimalPolynomialExponents(m, l, e);
  jordan::JordanStructure s;
  const jordan::Refusal refusal = jordan::analyseJordanBlocks(m, l, e, s);
  // Exact nullities decide complex blocks too: nothing is refused.
  ASSERT_EQ(refusal, jordan::Refusal::none);
  ASSERT_EQ(s.complexCount, l.complexCount);

  // The nullities of (M - lambda I)^t of each entry, as the structure and the exponents say;
  // summed by group, conjugates included, they must be the reference's.
  std::vector<std::vector<int>> groupSum(ref.groups.size(), std::vector<int>(n + 1, 0));
  for (int k = 0; k < l.count(); ++k) {
    const RootGroup& g = ref.groups[match[k]];
    std::vector<int> nullity(n + 1, 0);
    int weight = 1;
    if (k < l.realCount) {
      nullity = blockNullities(s.entries[k].blockCount, n);
      EXPECT_EQ(s.entries[k].geometric, nullity[1]) << "geometric multiplicity of entry " << k;
    } else {
      weight = 2;  // the conjugate has the same blocks
      nullity = blockNullities(s.complexEntries[k - l.realCount].blockCount, n);
    }
    EXPECT_EQ(nullity[n], g.multiplicity) << "blocks of entry " << k;
    EXPECT_EQ(saturation(nullity), e[k]) << "exponent of entry " << k << " and its blocks";
    for (int t = 0; t <= n; ++t) groupSum[match[k]][t] += weight * nullity[t];
  }
  for (std::size_t g = 0; g < ref.groups.size(); ++g) {
    EXPECT_EQ(groupSum[g], ref.groups[g].nullity)
        << "nullities of group " << g << ": " << text(groupSum[g]) << "; exact "
        << text(ref.groups[g].nullity);
  }

  // Eigenspaces: of the exact dimension; for a rational eigenvalue the roundings of exact
  // eigenvectors.
  for (int k = 0; k < l.realCount; ++k) {
    const RootGroup& g = ref.groups[match[k]];
    const spectral::EigenspaceBasis b = spectral::computeEigenspace(m, l, k);
    const Real lambda = l.real[k].value;
    if (!g.rational) {
      if (refusal == jordan::Refusal::none) {
        EXPECT_EQ(b.dimension, s.entries[k].geometric) << "eigenspace of " << lambda;
      }
      Matrix rows = square(b.dimension), diagonal = square(b.dimension);
      rows.cols = static_cast<std::uint8_t>(n);
      for (int v = 0; v < b.dimension; ++v) {
        for (int i = 0; i < n; ++i) rows.cells[v][i] = b.vectors[v][i];
        diagonal.cells[v][v] = lambda;
      }
      EXPECT_TRUE(atRoundingLevel(m, rows, diagonal)) << "eigenvectors of " << lambda;
      continue;
    }
    EXPECT_EQ(b.dimension, g.nullity[1]) << "eigenspace of " << lambda;
    QMatrix exact(n);
    for (int v = 0; v < b.dimension; ++v) {
      const std::vector<Real> x(b.vectors[v].begin(), b.vectors[v].begin() + n);
      EXPECT_TRUE(roundsExactEigenvector(a, g.value, x, exact))
          << "eigenvector " << v << " of " << lambda;
    }
    EXPECT_EQ(rationalRank(exact), b.dimension) << "independent eigenvectors of " << lambda;
  }

  const Matrix j = jordan::buildJordanMatrix(s, n, l, e);
  Matrix basis;
  bool ok = false;
  EXPECT_EQ(jordan::buildJordanBasis(m, s, e, basis, ok), jordan::BasisSource::exact);
  ASSERT_TRUE(ok);
  ASSERT_EQ(basis.rows, n);
  // Chains of a rational eigenvalue: M Q = Q J exactly over Q, or to the rounding of an exact
  // chain where the exact one has no Real cells.
  QMatrix exact(n);
  bool rational = true, rounded = false;
  const int realRows = n - 2 * [&] {
    int pairs = 0;
    for (int k = 0; k < l.complexCount; ++k) pairs += l.complex[k].multiplicity;
    return pairs;
  }();
  if (l.complexCount > 0) rational = false;  // complex chains: checked to rounding below
  for (int c = 0; c < realRows;) {
    int end = c + 1;
    while (end < realRows && j.cells[end - 1][end] == 1) ++end;
    int k = 0;
    while (k < l.realCount && l.real[k].value != j.cells[c][c]) ++k;
    ASSERT_LT(k, l.realCount) << "Jordan matrix diagonal " << j.cells[c][c];
    const RootGroup& g = ref.groups[match[k]];
    rational = rational && g.rational;
    if (g.rational) {
      std::vector<std::vector<Real>> chain;
      for (int r = c; r < end; ++r)
        chain.emplace_back(basis.cells[r].begin(), basis.cells[r].begin() + n);
      EXPECT_TRUE(jordanChain(a, g.value, chain, exact, rounded))
          << "chain of " << l.real[k].value << " from basis row " << c + 1;
    }
    c = end;
  }
  if (rational) {
    EXPECT_EQ(rationalRank(exact), n) << "the chains make a basis";
    if (rounded) ++roundedBases;
    return;
  }
  // Irrational or complex eigenvalues: chains rounded once, M Q = Q J to rounding level.
  EXPECT_TRUE(atRoundingLevel(m, basis, j)) << "M Q = Q J";
  // Rational eigenvalues and Gaussian rational pairs only: read as the program reads cells,
  // basis and form give M Q = Q J exactly over Q.
  bool gaussian = true;
  for (const RootGroup& g : ref.groups)
    gaussian = gaussian && (g.rational || (g.degree == 2 && g.roots[0].im != 0));
  for (int k = 0; k < l.complexCount && gaussian; ++k) {
    const RootGroup& g = ref.groups[match[l.realCount + k]];
    const mpf_class re(programCell(l.complex[k].re), kRootBits);
    const mpf_class im(programCell(l.complex[k].im), kRootBits);
    gaussian = g.roots[0].im != 0 && abs(re - g.roots[0].re) < mpf_class("1e-90", kRootBits) &&
               abs(im - g.roots[0].im) < mpf_class("1e-90", kRootBits);
  }
  if (!gaussian) return;
  const QMatrix jq = programMatrix(j);
  QMatrix q(n, std::vector<mpq_class>(n));
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) q[c][r] = programCell(basis.cells[r][c]);
  bool exactly = true;
  for (int r = 0; r < n && exactly; ++r)
    for (int c = 0; c < n && exactly; ++c) {
      mpq_class left = 0, right = 0;
      for (int k = 0; k < n; ++k) {
        left += a[r][k] * q[k][c];
        right += q[r][k] * jq[k][c];
      }
      exactly = left == right;
    }
  // Long chains have cells whose exact values no Real holds; small cases must be exact.
  if (complexExact) {
    EXPECT_TRUE(exactly) << "M Q = Q J exactly over Q";
  }
  if (exactly) ++exactComplexBases;
}

void checkAgainstReference(const Matrix& m, bool complexExact = false) {
  checkChain(m, referenceStructure(programMatrix(m)), complexExact);
}

// --- The cases.

Matrix rowsOf(int n, std::initializer_list<Real> cells) {
  Matrix m = square(n);
  int k = 0;
  for (Real x : cells) {
    m.cells[k / n][k % n] = x;
    ++k;
  }
  return m;
}

template <class F>
Matrix generated(int n, F cell) {
  Matrix m = square(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m.cell(i, j) = cell(i, j);
  return m;
}

Real binomial(int n, int k) {
  Real b = 1;
  for (int i = 1; i <= k; ++i) b = b * (n - k + i) / i;
  return std::round(b);
}

// The cell a typed decimal gives.
Real typed(const std::string& decimal) {
  return std::strtold(decimal.c_str(), nullptr);
}

Matrix jordanBlock(int n, Real lambda) {
  return generated(n, [&](int i, int j) { return i == j ? lambda : j == i + 1 ? 1 : 0; });
}

// The permutation matrix of the given cycle lengths.
Matrix permutation(std::initializer_list<int> cycles) {
  int n = 0;
  for (int c : cycles) n += c;
  Matrix m = square(n);
  int start = 0;
  for (int c : cycles) {
    for (int k = 0; k < c; ++k) m.cells[start + (k + 1) % c][start + k] = 1;
    start += c;
  }
  return m;
}

// The Laplacian of a graph with the given edges on vertices 1..n.
Matrix laplacian(int n, const std::vector<std::pair<int, int>>& edges) {
  Matrix m = square(n);
  for (auto [u, v] : edges) {
    m.cell(u, v) -= 1;
    m.cell(v, u) -= 1;
    m.cell(u, u) += 1;
    m.cell(v, v) += 1;
  }
  return m;
}

std::vector<std::pair<int, int>> cycleEdges(int n) {
  std::vector<std::pair<int, int>> e;
  for (int k = 1; k <= n; ++k) e.emplace_back(k, k % n + 1);
  return e;
}

// P A P^-1 for exact rational A and P built from elementary integer operations: unimodular,
// with entries growing to about `bound`.
QMatrix unimodularSimilarity(QMatrix a, std::mt19937& gen, int steps, long bound) {
  const int n = static_cast<int>(a.size());
  std::uniform_int_distribution<int> index(0, n - 1), factor(-3, 3);
  const auto largest = [](const QMatrix& x) {
    mpq_class w = 0;
    for (const auto& row : x)
      for (const auto& c : row) w = std::max(w, mpq_class(abs(c)));
    return w;
  };
  for (int step = 0; step < steps; ++step) {
    const int i = index(gen), j = index(gen), c = factor(gen);
    if (i == j || c == 0) continue;
    // E = I + c e_i e_j^T: A -> E A E^-1 adds c row j to row i, then -c column i to column j.
    QMatrix b = a;
    for (int k = 0; k < n; ++k) b[i][k] += c * b[j][k];
    for (int k = 0; k < n; ++k) b[k][j] -= c * b[k][i];
    if (largest(b) > bound) continue;
    a = b;
  }
  return a;
}

// Rows of random tenths summing to 1.
Matrix stochastic(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> column(0, n - 1);
  QMatrix a(n, std::vector<mpq_class>(n));
  for (auto& row : a)
    for (int k = 0; k < 10; ++k) row[column(gen)] += mpq_class(1, 10);
  return fromRational(a);
}

// diag(D, D) of a stochastic D in tenths: every eigenvalue twice.
Matrix doubled(const Matrix& d) {
  Matrix m = square(2 * d.rows);
  for (int i = 0; i < d.rows; ++i)
    for (int j = 0; j < d.rows; ++j)
      m.cells[i][j] = m.cells[i + d.rows][j + d.rows] = d.cells[i][j];
  return m;
}

// 10^k times an integer matrix, cells typed as decimals.
Matrix scaled(const Matrix& integers, int k) {
  return generated(integers.rows, [&](int i, int j) {
    return typed(std::to_string(static_cast<long>(integers.cell(i, j))) + "e" + std::to_string(k));
  });
}

Matrix similar(const Matrix& m, unsigned seed, int steps, long bound) {
  std::mt19937 gen(seed);
  return fromRational(unimodularSimilarity(programMatrix(m), gen, steps, bound));
}

// P J P^-1 for a unimodular P, the products in long double: cells that are not binary fractions
// pick up roundings, so a repeated eigenvalue becomes a tight cluster of roots of a square-free
// polynomial with long binary cells.
Matrix roundedSimilar(const std::vector<jordan_test::Block>& blocks, unsigned seed) {
  std::mt19937 gen(seed);
  return jordan_test::similarTo(jordan_test::jordanMatrix(blocks), gen);
}

// J_n(lambda) with one more cell.
Matrix perturbed(int n, Real lambda, int i, int j, Real eps) {
  Matrix m = jordanBlock(n, lambda);
  m.cell(i, j) += eps;
  return m;
}

// Upper triangular with diagonal 1, 1 + delta, 2 (delta a power of two), hidden by a similarity.
Matrix closePair(int log2Delta, unsigned seed) {
  Matrix t = rowsOf(3, {1, 1, 1, 0, 1 + std::ldexp(1.0L, log2Delta), 1, 0, 0, 2});
  return similar(t, seed, 30, 50);
}

Matrix kahan(int n, Real theta) {
  const Real s = std::sin(theta), c = std::cos(theta);
  return generated(n, [&](int i, int j) {
    const Real d = std::pow(s, static_cast<Real>(i - 1));
    return j < i ? 0 : j == i ? d : -c * d;
  });
}

struct Case {
  const char* name;
  Matrix m;
};

std::vector<Case> cases() {
  const Matrix integer4 = rowsOf(4, {2, 1, 0, 0, 0, 2, 0, 0, 0, 0, 3, 1, 0, 0, 0, 3});
  std::vector<std::pair<int, int>> petersen;
  for (int k = 0; k < 5; ++k) {
    petersen.emplace_back(k + 1, (k + 1) % 5 + 1);
    petersen.emplace_back(k + 1, k + 6);
    petersen.emplace_back(k + 6, (k + 2) % 5 + 6);
  }
  std::vector<std::pair<int, int>> complete, path;
  for (int u = 1; u <= 8; ++u)
    for (int v = u + 1; v <= 8; ++v) complete.emplace_back(u, v);
  for (int k = 1; k < 10; ++k) path.emplace_back(k, k + 1);
  return {
      {"diag(0.001, 0.002, 0.003)", rowsOf(3, {0.001L, 0, 0, 0, 0.002L, 0, 0, 0, 0.003L})},
      {"1/(i+j-1) order 6", generated(6, [](int i, int j) { return 1.0L / (i + j - 1); })},
      {"1/(i+j-1) order 14: eigenvalues 1.8 down to 1e-19",
       generated(14, [](int i, int j) { return 1.0L / (i + j - 1); })},
      {"[[1, 1e-4], [1e-4, 1]]", rowsOf(2, {1, 1e-4L, 1e-4L, 1})},
      {"[[1, 1e-5], [1e-5, 1]]", rowsOf(2, {1, 1e-5L, 1e-5L, 1})},
      {"[[1, 1e-6], [1e-6, 1]]", rowsOf(2, {1, 1e-6L, 1e-6L, 1})},
      {"[[1, 1e-7], [1e-7, 1]]", rowsOf(2, {1, 1e-7L, 1e-7L, 1})},
      {"J_5(2) + 1e-10 bottom left", perturbed(5, 2, 5, 1, 1e-10L)},
      // A pair 3e-5 from the real axis, whose real part is ten thousand times its imaginary one.
      {"[[1e-9, 1], [-1, 2]]", rowsOf(2, {1e-9L, 1, -1, 2})},
      {"Lehmer 16",
       generated(16,
                 [](int i, int j) { return static_cast<Real>(std::min(i, j)) / std::max(i, j); })},
      {"Pascal 16", generated(16, [](int i, int j) { return binomial(i + j - 2, i - 1); })},
      {"similar to diag(1, 1, 2), large cells",
       rowsOf(3, {-26482309439321.0L, 92920383534.0L, 52964522685822.0L, -7568250086047560.0L,
                  26555263327321.0L, 15136472681617560.0L, 36477010247.0L, -127989509.0L,
                  -72953887996.0L})},
      {"Laplacian of the 16-cycle", laplacian(16, cycleEdges(16))},
      {"permutation 3+3", permutation({3, 3})},
      {"permutation 2+2+4+4", permutation({2, 2, 4, 4})},
      {"permutation 5+5+5+5", permutation({5, 5, 5, 5})},
      {"permutation 1+2+3+6+2+3+1", permutation({1, 2, 3, 6, 2, 3, 1})},
      {"5000 I16", generated(16, [](int i, int j) { return i == j ? 5000.0L : 0.0L; })},
      // Scaled integer matrices: two Jordan blocks of 2, 10^k times.
      {"1e-6 x integer", scaled(similar(integer4, 1, 20, 20), -6)},
      {"1e-3 x integer", scaled(similar(integer4, 2, 20, 20), -3)},
      {"1e3 x integer", scaled(similar(integer4, 3, 20, 20), 3)},
      {"1e6 x integer", scaled(similar(integer4, 4, 20, 20), 6)},

      // Perturbed Jordan blocks.
      {"J_4(1) + 1e-8 bottom left", perturbed(4, 1, 4, 1, 1e-8L)},
      {"J_6(-3) + 1e-16 bottom left", perturbed(6, -3, 6, 1, 1e-16L)},
      {"J_5(1) + 1e-12 in the last diagonal cell", perturbed(5, 1, 5, 5, 1e-12L)},
      {"J_6(0.5) + 0.001 in (6, 2)", perturbed(6, 0.5L, 6, 2, 0.001L)},
      // Close eigenvalues.
      {"eigenvalues 2^-14 apart", closePair(-14, 5)},
      {"eigenvalues 2^-20 apart", closePair(-20, 6)},
      {"eigenvalues 2^-30 apart", closePair(-30, 7)},
      {"1 +- sqrt(1e-8)", rowsOf(2, {1, 1e-8L, 1, 1})},
      {"1 +- sqrt(1e-18)", rowsOf(2, {1, 1e-18L, 1, 1})},
      {"Lehmer 20",
       generated(20,
                 [](int i, int j) { return static_cast<Real>(std::min(i, j)) / std::max(i, j); })},
      {"Pascal 20", generated(20, [](int i, int j) { return binomial(i + j - 2, i - 1); })},
      {"Kahan 10, theta 1.2", kahan(10, 1.2L)},
      {"Kahan 20, theta 0.3", kahan(20, 0.3L)},
      {"stochastic 5 in tenths", stochastic(5, 11)},
      {"stochastic 20 in tenths", stochastic(20, 12)},
      {"diag(D, D), D stochastic 6 in tenths", doubled(stochastic(6, 13))},
      {"Laplacian of the path of 10", laplacian(10, path)},
      {"Laplacian of K8", laplacian(8, complete)},
      {"Laplacian of the Petersen graph", laplacian(10, petersen)},
      {"J_3(2) + J_2(2) + 5, cells to 1e9",
       similar(rowsOf(6, {2, 1, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0,
                          0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 5}),
               21, 400, 1000000000)},
      {"integer cells to 1e9, order 12",
       [] {
         std::mt19937_64 gen(23);
         return randomIntegerMatrix(12, 1000000000, gen);
       }()},
      {"ten pairs 0.5 +- 0.7i, similarity rounded: a cluster of ten within 1e-16",
       roundedSimilar(std::vector<jordan_test::Block>(10, {0.5L, 0.7L, 1}), 51)},
      {"J_3(-3 + 1.23e-4) + J_2(1 + 4.56e-4) + J_3(2 + 7.89e-4) + ..., similarity rounded",
       roundedSimilar({{-3 + 1.23e-4L, 0, 3},
                       {1 + 4.56e-4L, 0, 2},
                       {2 + 7.89e-4L, 0, 3},
                       {0.25L, 1.5L, 2},
                       {-1, 0, 4}},
                      52)},
      {"J_2(0.3) + J_2(-0.7) + J_3(0) + J_2(1e-3) + J_2(0.1, 0.2i), similarity rounded: pairs "
       "and clusters beside the real axis and about 0",
       roundedSimilar(
           {{0.3L, 0, 2}, {-0.7L, 0, 2}, {0, 0, 3}, {1e-3L, 0, 2}, {0.1L, 0.2L, 2}, {2.5L, 0, 2}},
           53)},
      // A polynomial with coefficients beyond 256 bits: integer roots found modulo a prime and
      // lifted, the cubic factor proved irreducible.
      {"nine integer eigenvalues near k 1e12 and the roots of x^3 - 2, cells to 1e16",
       similar(generated(12,
                         [](int i, int j) -> Real {
                           if (i <= 9) return i == j ? static_cast<Real>(i * 1000000000001LL) : 0;
                           return (i == 10 && j == 12) ? 2 : (j == i - 1 && j >= 10) ? 1 : 0;
                         }),
               24, 40, 1000)},
      {"J_4(-1) + 3 J_2(1) + ... order 20, cells to 1e7",
       similar(generated(20,
                         [](int i, int j) {
                           const Real d = i <= 4 ? -1 : i <= 10 ? 1 : i <= 16 ? 3 : 0.5L;
                           const bool chain = (i < 4) || (i > 4 && i < 10 && i % 2 == 1) ||
                                              (i > 10 && i < 16 && i != 13);
                           return i == j ? d : (j == i + 1 && chain) ? 1 : 0;
                         }),
               22, 2000, 10000000)},
  };
}

TEST_F(SpectralTest, ExactStructureOfHardCases) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    checkAgainstReference(c.m);
  }
}

// 2^k M has the eigenvalues of M times 2^k, exactly (rounding commutes with the scaling), with the
// same multiplicities and exponents, also where the characteristic polynomial's coefficients
// leave the range of Real (k = 1000 at order 20: c_0 near 2^20000) or underflow. Integer cells,
// so that 2^k M is exactly 2^k times the exact matrix of M (a cell that the simplest fraction
// stands for is no such fraction once far from 1). The lists are compared as sets: without a
// finite polynomial there is no root finder to order them.
TEST_F(SpectralTest, PowersOfTwoScaleTheEigenvaluesExactly) {
  std::mt19937_64 gen(26);
  const std::vector<Matrix> matrices = {
      randomIntegerMatrix(20, 9, gen),
      similar(rowsOf(6, {2, 1, 0, 0, 0,  0, 0, 2, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0,
                         0, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 3}),
              27, 40, 1000),
  };
  // Each entry as text: its value(s) times 2^k in hexadecimal, its multiplicity.
  const auto entries = [](const spectral::EigenvalueList& l, int k) {
    const auto hex = [k](Real x) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%La", std::ldexp(x, k));
      return std::string(buf);
    };
    std::vector<std::string> out;
    for (int r = 0; r < l.realCount; ++r)
      out.push_back(hex(l.real[r].value) + " x" + std::to_string(l.real[r].multiplicity));
    for (int r = 0; r < l.complexCount; ++r)
      out.push_back(hex(l.complex[r].re) + " +- " + hex(l.complex[r].im) + "i x" +
                    std::to_string(l.complex[r].multiplicity));
    std::sort(out.begin(), out.end());
    return out;
  };
  for (std::size_t t = 0; t < matrices.size(); ++t) {
    const Matrix& m = matrices[t];
    const spectral::EigenvalueList base =
        spectral::computeEigenvalues(m, spectral::characteristicPolynomial(m));
    ASSERT_TRUE(base.exact && !base.incomplete) << "matrix " << t;
    spectral::Exponents baseExponents{};
    spectral::minimalPolynomialExponents(m, base, baseExponents);
    for (const int k : {-3000, -1000, 1000, 3000}) {
      SCOPED_TRACE("matrix " + std::to_string(t) + " times 2^" + std::to_string(k));
      Matrix scaled = m;
      for (int i = 1; i <= m.rows; ++i)
        for (int j = 1; j <= m.rows; ++j) scaled.cell(i, j) = std::ldexp(m.cell(i, j), k);
      const spectral::EigenvalueList l =
          spectral::computeEigenvalues(scaled, spectral::characteristicPolynomial(scaled));
      EXPECT_TRUE(l.exact);
      EXPECT_FALSE(l.incomplete);
      EXPECT_EQ(entries(l, 0), entries(base, k));
      spectral::Exponents e{};
      spectral::minimalPolynomialExponents(scaled, l, e);
      std::multiset<int> got, want;
      for (int r = 0; r < l.realCount; ++r) got.insert(e[r]);
      for (int r = 0; r < base.realCount; ++r) want.insert(baseExponents[r]);
      EXPECT_EQ(got, want);
    }
  }
}

// --- The sweep: P J P^-1 for Jordan matrices J of random structure over rational eigenvalues,
// real pairs +- sqrt(d) and complex pairs a +- b i, P rational of determinant +- 1 or +- 2.

struct Block {
  int kind;  // 0: rational a, 1: +- sqrt(a), 2: a +- b i
  mpq_class a, b;
  int size;
};

QPoly times(const QPoly& p, const QPoly& q) {
  QPoly r(p.size() + q.size() - 1);
  for (std::size_t i = 0; i < p.size(); ++i)
    for (std::size_t j = 0; j < q.size(); ++j) r[i + j] += p[i] * q[j];
  return r;
}

// J and the structure it has, by construction.
QMatrix jordanOf(const std::vector<Block>& blocks, Structure& truth) {
  int n = 0;
  for (const Block& b : blocks) n += b.kind == 0 ? b.size : 2 * b.size;
  QMatrix j(n, std::vector<mpq_class>(n));
  truth = Structure{};
  truth.charPoly = QPoly{1};
  int pos = 0;
  for (const Block& b : blocks) {
    const int w = b.kind == 0 ? 1 : 2;
    const QPoly f = b.kind == 0   ? QPoly{-b.a, 1}
                    : b.kind == 1 ? QPoly{-b.a, 0, 1}
                                  : QPoly{b.a * b.a + b.b * b.b, -2 * b.a, 1};
    for (int k = 0; k < b.size; ++k) {
      truth.charPoly = times(truth.charPoly, f);
      const int p = pos + w * k;
      if (b.kind == 0) {
        j[p][p] = b.a;
      } else {
        j[p][p] = j[p + 1][p + 1] = b.kind == 1 ? 0 : b.a;
        j[p][p + 1] = b.kind == 1 ? b.a : mpq_class(-b.b);
        j[p + 1][p] = b.kind == 1 ? 1 : b.b;
      }
      if (k + 1 < b.size)
        for (int t = 0; t < w; ++t) j[p + t][p + w + t] = 1;
    }
    pos += w * b.size;
    // One group per eigenvalue, pair or +- sqrt(a); roots[0].im tells pairs from real pairs.
    const mpf_class im(b.kind == 2 ? b.b : mpq_class(0), kRootBits);
    auto g = std::find_if(truth.groups.begin(), truth.groups.end(), [&](const RootGroup& r) {
      return r.degree == w && r.value == b.a && r.roots[0].im == im;
    });
    if (g == truth.groups.end()) {
      RootGroup r;
      r.degree = w;
      r.rational = b.kind == 0;
      r.value = b.a;
      r.nullity.assign(n + 1, 0);
      CF z;
      if (b.kind == 1) {
        z.re = sqrt(mpf_class(b.a, kRootBits));
        r.roots.push_back(z);
        z.re = -z.re;
      } else {
        z.re = mpf_class(b.a, kRootBits);
        z.im = im;
      }
      r.roots.push_back(z);
      truth.groups.push_back(r);
      g = truth.groups.end() - 1;
    }
    g->multiplicity += b.size;
    for (int t = 0; t <= n; ++t) g->nullity[t] += w * std::min(t, b.size);
  }
  return j;
}

std::vector<Block> randomBlocks(int n, std::mt19937& gen) {
  const mpq_class rationals[] = {1, -1, 2, 0, mpq_class(1, 2), mpq_class(-3, 2), 3};
  const int roots[] = {2, 3};
  const int pairs[][2] = {{0, 1}, {1, 2}, {-1, 1}};
  // A few values per matrix, so that eigenvalues repeat with blocks of several sizes.
  std::uniform_int_distribution<int> pick(0, 99), few(0, 1 + static_cast<int>(gen() % 3));
  std::vector<Block> blocks;
  for (int left = n; left > 0;) {
    const int kind = left >= 2 && pick(gen) < 35 ? 1 + pick(gen) % 2 : 0;
    const int room = kind == 0 ? left : left / 2;
    std::uniform_int_distribution<int> size(1, std::min(room, 6));
    Block b{kind, 0, 0, size(gen)};
    const int v = few(gen);
    if (kind == 0) b.a = rationals[v];
    if (kind == 1) b.a = roots[v % 2];
    if (kind == 2) {
      b.a = pairs[v % 3][0];
      b.b = pairs[v % 3][1];
    }
    blocks.push_back(b);
    left -= kind == 0 ? b.size : 2 * b.size;
  }
  return blocks;
}

std::string describe(const std::vector<Block>& blocks) {
  std::string s;
  for (const Block& b : blocks)
    s += (b.kind == 0   ? "J_"
          : b.kind == 1 ? "sqrtJ_"
                        : "pairJ_") +
         std::to_string(b.size) + "(" + b.a.get_str() + (b.kind == 2 ? "," + b.b.get_str() : "") +
         ") ";
  return s;
}

void sweepRandomSimilarities() {
  std::mt19937 gen(20240917);
  roundedBases = 0;
  const int count = 300;
  for (int i = 0; i < count; ++i) {
    const int n = 2 + i % 19;
    const std::vector<Block> blocks = randomBlocks(n, gen);
    Structure truth;
    QMatrix a = jordanOf(blocks, truth);
    if (i % 3 == 1) {  // determinant +- 2: a row doubled, its column halved
      const int k = static_cast<int>(gen() % n);
      for (int t = 0; t < n; ++t) {
        a[k][t] *= 2;
        a[t][k] /= 2;
      }
    }
    a = unimodularSimilarity(a, gen, 4 * n, 1000);
    const Matrix m = fromRational(a);
    SCOPED_TRACE("sweep " + std::to_string(i) + ": P (" + describe(blocks) + ") P^-1");
    ASSERT_TRUE(programMatrix(m) == a) << "the cells are read as built";
    checkChain(m, truth);
  }
  std::printf("bases of rational eigenvalues checked to rounding, not exactly: %d of %d\n",
              roundedBases, count);
  std::printf("bases with Gaussian rational pairs exact over Q: %d\n", exactComplexBases);
}

TEST_F(SpectralTest, ExactStructureOfRandomSimilarities) {
  sweepRandomSimilarities();
}

// Nearly defective: the sweep's matrices with 1e-9 added to a cell, so that blocks split into
// clusters of roots beside the blocks the perturbation leaves whole (rational eigenvalues that
// stay). Checked against the reference computed from the cells themselves.
TEST_F(SpectralTest, ExactStructureOfPerturbedSimilarities) {
  std::mt19937 gen(20270103);
  for (int i = 0; i < 40; ++i) {
    const int n = 4 + i % 17;
    const std::vector<Block> blocks = randomBlocks(n, gen);
    Structure truth;
    Matrix m = fromRational(unimodularSimilarity(jordanOf(blocks, truth), gen, 4 * n, 100));
    m.cells[0][0] += 1e-9L;
    SCOPED_TRACE("perturbed " + std::to_string(i) + ": P (" + describe(blocks) + ") P^-1");
    checkAgainstReference(m);
  }
}

// Complex pairs whose blocks multiplicity and exponent alone do not decide, and their real
// bases: rotations and rotation-scaling blocks repeated, with and without chains, a pair of
// multiplicity 4 in blocks 2, 1, 1, permutations with repeated cycles, circulants, and mixed
// structures at order 20, each under a rational similarity. Gaussian rational pairs with short
// chains must give M Q = Q J exactly over Q.
TEST_F(SpectralTest, ExactComplexJordanStructures) {
  const mpq_class c(3, 5), s(4, 5);  // [[0.6, -0.8], [0.8, 0.6]]
  const auto pair = [](mpq_class a, mpq_class b, int size) { return Block{2, a, b, size}; };
  const auto real = [](mpq_class a, int size) { return Block{0, a, 0, size}; };
  struct Built {
    std::string name;
    std::vector<Block> blocks;
    bool exact;
  };
  std::vector<Built> built = {
      {"rotation and 2", {pair(0, 1, 1), real(2, 1)}, true},
      {"pair 1 +- 2i in blocks 2, 1, 1", {pair(1, 2, 2), pair(1, 2, 1), pair(1, 2, 1)}, true},
      {"mixed order 20",
       {real(1, 3), pair(0, 1, 2), pair(0, 1, 2), pair(0, 1, 1), real(-1, 1), pair(1, 1, 3)},
       false},
  };
  for (int copies = 2; copies <= 10; ++copies) {
    // From seven copies on, cells of the solver-form vectors have denominators of 2^60 and
    // more: their nearest Reals are right, but no cell holds them exactly.
    Built apart{"rotation-scaling x" + std::to_string(copies), {}, copies <= 6};
    for (int k = 0; k < copies; ++k) apart.blocks.push_back(pair(c, s, 1));
    built.push_back(apart);
    built.push_back(
        {"rotation-scaling chain of " + std::to_string(copies), {pair(c, s, copies)}, copies <= 3});
  }
  std::mt19937 gen(77);
  for (const Built& b : built) {
    SCOPED_TRACE(b.name);
    Structure truth;
    const QMatrix a = unimodularSimilarity(jordanOf(b.blocks, truth), gen, 3 * 8, 50);
    const Matrix m = fromRational(a);
    ASSERT_TRUE(programMatrix(m) == a) << "the cells are read as built";
    checkChain(m, truth, b.exact);
  }
  // Structures from the reference: roots of unity, and +- i with +- 1 from 4-cycles.
  Matrix circulant;
  circulant.rows = circulant.cols = 12;
  for (int i = 0; i < 12; ++i) {
    circulant.cells[i][i] = 1;
    circulant.cells[i][(i + 1) % 12] = 2;
    circulant.cells[i][(i + 4) % 12] = -1;
  }
  // Nearly defective: P J P^-1 in tenths for J with blocks of 2 of -2 +- 3i, -1 +- 3i, -3 (two),
  // -2 and 0 and blocks of 1 of 1 +- 2i, 0 and 1, with 1e-9 added to a cell, so that blocks split
  // into roots about 3e-5 apart beside exact ones. Its factor of degree 12 once took the matrix's
  // starts for the wrong roots and never reached Arb's search.
  static const int tenths[400] = {
      -28, 0,    10,  -1,  -3,  0,   -8,  -20, 0,   -21, -2,   -21, -5,  -7,  15,  11,  1,    16,
      8,   0,    24,  -15, 7,   8,   9,   0,   -50, -12, 24,   19,  -7,  22,  -6,  -1,  -1,   14,
      1,   -2,   -12, -16, 19,  -40, 26,  12,  14,  0,   -104, 1,   48,  73,  -10, 22,  -21,  -46,
      11,  63,   1,   28,  -18, -40, -41, 34,  5,   -17, -12,  0,   36,  -5,  -18, -58, 3,    -36,
      17,  -54,  10,  -52, -2,  38,  2,   34,  37,  0,   -23,  10,  -7,  0,   -29, -6,  26,   24,
      -6,  51,   -1,  63,  -22, -11, -3,  -57, -22, 0,   103,  -53, -5,  19,  23,  -3,  -113, -57,
      68,  52,   -14, 37,  -21, 107, 7,   56,  -1,  -53, 2,    -57, -11, -3,  -4,  5,   -10,  0,
      -37, -14,  22,  9,   -7,  18,  -8,  26,  2,   8,   -1,   -18, -9,  -3,  -14, -3,  4,    7,
      -7,  0,    -40, -58, 22,  -31, -9,  -9,  -10, 45,  17,   14,  -1,  -12, 0,   -3,  -15,  -9,
      -9,  14,   -21, 0,   -86, -43, 53,  16,  -17, 42,  -18,  71,  5,   17,  -3,  -46, -23,  -9,
      27,  -4,   1,   -6,  12,  0,   16,  60,  -10, 46,  7,    15,  9,   -60, -16, -10, 1,    20,
      -6,  -4,   -40, 23,  -6,  -1,  -13, 0,   44,  -20, -24,  -51, 1,   -13, 2,   19,  -1,   -13,
      0,   -10,  6,   23,  -16, 8,   -1,  0,   -5,  0,   10,   -7,  -6,  -16, 0,   -4,  0,    3,
      0,   -4,   0,   -2,  0,   8,   -41, 28,  3,   -13, -10,  0,   70,  93,  -38, 32,  8,    15,
      16,  -124, -24, -38, -3,  44,  -24, 28,  62,  -17, -1,   3,   20,  0,   -13, 12,  8,    30,
      3,   12,   4,   4,   -8,  1,   1,   -5,  -2,  -17, -134, 46,  5,   -5,  -42, 0,   22,   -44,
      -16, -88,  -8,  -27, -6,  -16, 16,  -15, -2,  14,  -2,   46,  -26, 7,   2,   1,   -9,   0,
      0,   -7,   0,   -11, -3,  -1,  -2,  -3,  3,   -3,  -1,   2,   -6,  7,   -76, 7,   6,    -5,
      -21, 0,    -10, 41,  0,   27,  -3,  11,  -8,  -55, 3,    7,   1,   22,  -8,  7,   97,   -14,
      -11, -2,   30,  0,   22,  21,  -8,  19,  10,  4,   16,   24,  -14, -24, 2,   -15, 9,    -14,
      3,   -7,   6,   -2,  2,   0,   -24, 20,  12,  30,  -2,   9,   -1,  -34, 1,   4,   0,    16,
      -9,  -7,   -29, 7,   5,   -5,  -9,  0,   0,   17,  0,    7,   0,   -4,  1,   -39, 3,    -7,
      -1,  20,   -6,  8};
  Matrix nearlyDefective = square(20);
  for (int k = 0; k < 400; ++k) nearlyDefective.cells[k / 20][k % 20] = tenths[k] / 10.0L;
  nearlyDefective.cells[0][0] += 1e-9L;
  const struct {
    const char* name;
    Matrix m;
    bool exact;
  } found[] = {
      {"nearly defective order 20", nearlyDefective, false},
      {"five 4-cycles", permutation({4, 4, 4, 4, 4}), true},
      {"three 6-cycles", permutation({6, 6, 6}), false},
      {"circulant 12", circulant, false},
  };
  for (const auto& f : found) {
    SCOPED_TRACE(f.name);
    checkAgainstReference(f.m, f.exact);
  }
}

}  // namespace
}  // namespace spectral_test
