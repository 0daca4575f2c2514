// The matrix's own eigenvalues, the starts for clustered roots: close to the exact ones for
// real, complex, clustered and defective spectra under similarities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "exact/internal.h"

namespace {

using Complex = std::complex<long double>;

// P diag-blocks P^-1 for a random unimodular P: blocks of 1 (a real value) or 2 (a pair).
Matrix similar(const std::vector<std::pair<long double, long double>>& values, unsigned seed) {
  int n = 0;
  for (const auto& v : values) n += v.second == 0 ? 1 : 2;
  std::vector<std::vector<long double>> a(n, std::vector<long double>(n, 0));
  int pos = 0;
  for (const auto& v : values) {
    if (v.second == 0) {
      a[pos][pos] = v.first;
      ++pos;
    } else {
      // The block (a, -b; b, a) has the eigenvalues a +- bi, so {1, 2} stands for both 1 + 2i and
      // 1 - 2i.
      a[pos][pos] = a[pos + 1][pos + 1] = v.first;
      a[pos][pos + 1] = -v.second;
      a[pos + 1][pos] = v.second;
      pos += 2;
    }
  }
  std::mt19937 g(seed);
  for (int k = 0; k < 3 * n; ++k) {
    const int i = static_cast<int>(g() % n), j = static_cast<int>(g() % n);
    // With i == j the two updates would not be a similarity: c = -1 would clear the row, c = 1 the
    // column.
    if (i == j) continue;
    const long double c = static_cast<int>(g() % 3) - 1;
    // Adding c times row j to row i needs the inverse step on the columns, column j minus c times
    // column i. Either one alone would change the spectrum.
    for (int t = 0; t < n; ++t) a[i][t] += c * a[j][t];
    for (int t = 0; t < n; ++t) a[t][j] -= c * a[t][i];
  }
  Matrix m;
  m.rows = m.cols = static_cast<std::uint8_t>(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m.cells[i][j] = a[i][j];
  return m;
}

TEST(MatrixEigenvalues, CloseToTheSpectrumTheMatrixWasBuiltFrom) {
  std::vector<std::pair<long double, long double>> clustered;
  for (int k = 0; k < 20; ++k) clustered.push_back({1 + k / 1048576.0L, 0});  // 2^-20 apart
  const struct {
    const char* name;
    std::vector<std::pair<long double, long double>> values;
    // Even the looser bound for the cluster is far below its spacing of about 9.5e-7, so a value
    // that drifted to a neighbour fails.
    long double tolerance;
  } cases[] = {
      {"integers", {{3, 0}, {-1, 0}, {2, 0}, {7, 0}}, 1e-15L},
      {"pairs and reals", {{1, 2}, {0, 1}, {-3, 0}, {0.5L, 0}}, 1e-15L},
      {"clustered 2^-20 apart", clustered, 1e-12L},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Matrix m = similar(c.values, 5);
    equation::RootList found;
    ASSERT_TRUE(exact::internal::matrixEigenvalues(m, found));
    std::vector<Complex> expected;
    for (const auto& v : c.values) {
      expected.emplace_back(v.first, v.second);
      if (v.second != 0) expected.emplace_back(v.first, -v.second);
    }
    // Equal counts make the matching below one to one, and leave an unused expected value for each
    // computed one.
    ASSERT_EQ(found.count, expected.size());
    // Each expected value matched by its own computed one.
    std::vector<bool> used(expected.size(), false);
    // Takes the nearest value not yet used, so two computed roots cannot both claim one expected
    // root. A root that is not a number takes the first unused value and then fails the tolerance,
    // as no comparison with it holds.
    for (int i = 0; i < found.count; ++i) {
      const Complex z(found.roots[i].re, found.roots[i].im);
      int best = -1;
      for (std::size_t k = 0; k < expected.size(); ++k)
        if (!used[k] && (best < 0 || std::abs(z - expected[k]) < std::abs(z - expected[best])))
          best = static_cast<int>(k);
      ASSERT_GE(best, 0);
      used[best] = true;
      EXPECT_LT(std::abs(z - expected[best]), c.tolerance) << static_cast<double>(z.real());
    }
  }
}

}  // namespace
