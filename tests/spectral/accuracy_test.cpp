// Accuracy harness, run by hand:
//   build/dev/bin/spectral_tests --gtest_also_run_disabled_tests --gtest_filter='*Accuracy*'
// For every order and kind of matrix it compares, against exact references, the plain steps
// (Krylov's method, the trace method when that fails, the unpolished roots) with what the module
// computes now. Figures go to stdout; the test fails when a goal is missed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "exact_reference.h"
#include "matrix/entry.h"
#include "platform/headless.h"
#include "spectral/internal.h"
#include "spectral/spectral.h"
#include "spectral_support.h"

namespace spectral_test {
namespace {

struct Sample {
  Matrix m;
  QMatrix exact;
};

struct Outcome {
  bool plainExact = false, newExact = false;
  bool plainComplete = false, newComplete = false;
  double plainError = 0, unpolishedError = 0, polishedError = 0;
  double inputError = 0;     // how far the exact eigenvalues of the stored matrix lie
  std::uint64_t digest = 0;  // of the list computeEigenvalues returned, bit for bit
};

// FNV-1a over every field of the list, the 10 significant bytes of each Real included: two
// runs print the same digests exactly when they returned the same lists.
std::uint64_t listDigest(const EigenvalueList& l) {
  std::uint64_t h = 1469598103934665603ULL;
  const auto add = [&h](const void* data, std::size_t size) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 1099511628211ULL;
  };
  const unsigned char head[3] = {l.realCount, l.complexCount, l.incomplete};
  add(head, sizeof head);
  for (int k = 0; k < l.realCount; ++k) {
    add(&l.real[k].value, 10);
    add(&l.real[k].multiplicity, 1);
  }
  for (int k = 0; k < l.complexCount; ++k) {
    add(&l.complex[k].re, 10);
    add(&l.complex[k].im, 10);
    add(&l.complex[k].multiplicity, 1);
  }
  return h;
}

// The plain steps: Krylov's method, and the trace method where it fails.
equation::Polynomial plainPolynomial(const Matrix& m) {
  equation::Polynomial p = spectral::krylovPolynomial(m);
  if (p.degree == 0) p = spectral::leverrierPolynomial(m);
  return p;
}

EigenvalueList unpolished(const equation::Polynomial& p) {
  equation::RootList r = equation::solvePolynomial(p, false);
  if (!r.solved) r = equation::solvePolynomial(p, true);
  return spectral::internal::foldRoots(r, p.degree).list;
}

// The closest exact root to re + im i among those with im >= 0.
const ExactRoot* closest(const std::vector<ExactRoot>& roots, Real re, Real im, double& err) {
  const ExactRoot* best = nullptr;
  err = INFINITY;
  for (const ExactRoot& r : roots) {
    if (r.im < 0) continue;
    const double e = relativeError(re, im, r);
    if (e < err) {
      err = e;
      best = &r;
    }
  }
  return best;
}

// Largest error of the list's values; `complete` when every distinct exact root (im >= 0) is
// matched by exactly one entry of the same kind and multiplicity.
double listError(const EigenvalueList& l, const std::vector<ExactRoot>& roots, bool& complete) {
  double worst = 0;
  complete = !l.incomplete;
  std::vector<int> hits(roots.size());
  const auto visit = [&](Real re, Real im, int multiplicity) {
    double e = 0;
    const ExactRoot* r = closest(roots, re, im, e);
    worst = std::max(worst, e);
    if (r == nullptr || (r->im == 0) != (im == 0) || r->multiplicity != multiplicity)
      complete = false;
    else
      ++hits[static_cast<std::size_t>(r - roots.data())];
  };
  for (int k = 0; k < l.realCount; ++k) visit(l.real[k].value, 0, l.real[k].multiplicity);
  for (int k = 0; k < l.complexCount; ++k)
    visit(l.complex[k].re, l.complex[k].im, l.complex[k].multiplicity);
  for (std::size_t i = 0; i < roots.size(); ++i)
    if (roots[i].im >= 0 && hits[i] != 1) complete = false;
  return worst;
}

bool polynomialExact(const equation::Polynomial& p, const QPoly& exact) {
  for (int k = 0; k <= p.degree; ++k)
    if (!sameCoefficient(p.coef[k], exact[static_cast<std::size_t>(k)])) return false;
  return true;
}

Outcome evaluate(const Sample& s) {
  Outcome o;
  const QPoly exactPoly = charPoly(s.exact);
  const std::vector<ExactRoot> roots = exactEigenvalues(s.exact);
  const equation::Polynomial plain = plainPolynomial(s.m);
  const equation::Polynomial now = spectral::characteristicPolynomial(s.m);
  o.plainExact = polynomialExact(plain, exactPoly);
  o.newExact = polynomialExact(now, exactPoly);
  bool unused = false;
  o.plainError = listError(unpolished(plain), roots, o.plainComplete);
  o.unpolishedError = listError(unpolished(now), roots, unused);
  const EigenvalueList list = spectral::computeEigenvalues(now);
  o.polishedError = listError(list, roots, o.newComplete);
  o.digest = listDigest(list);
  if (std::getenv("MCALC_ACCURACY_FLOOR") != nullptr) {
    // The eigenvalues of the matrix as stored (typed cells rounded to Real) against those of the
    // typed one: no computation on the stored cells can get closer than this.
    for (const ExactRoot& r : exactEigenvalues(exactMatrix(s.m))) {
      double best = INFINITY;
      for (const ExactRoot& t : roots) {
        mpf_class dr(r.re - t.re, kRootBits), di(r.im - t.im, kRootBits);
        mpf_class size(t.re * t.re + t.im * t.im, kRootBits);
        if (size < 1) size = 1;
        best = std::min(best, std::sqrt(mpf_class((dr * dr + di * di) / size).get_d()));
      }
      o.inputError = std::max(o.inputError, best);
    }
  }
  return o;
}

std::vector<Outcome> evaluateAll(const std::vector<Sample>& samples) {
  std::vector<Outcome> out(samples.size());
  const std::size_t threads = 8;
  std::vector<std::future<void>> jobs;
  for (std::size_t t = 0; t < threads; ++t)
    jobs.push_back(std::async(std::launch::async, [&, t] {
      for (std::size_t i = t; i < samples.size(); i += threads) out[i] = evaluate(samples[i]);
    }));
  for (auto& j : jobs) j.get();
  return out;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Summary {
  double plainExact, newExact, plainComplete, newComplete;
  double plainMax, unpolishedMax, polishedMax, plainMedian, polishedMedian, inputMax;
  std::uint64_t digest;
};

Summary summarise(const std::vector<Outcome>& o) {
  Summary s{};
  std::vector<double> plain, polished;
  for (const Outcome& x : o) {
    s.plainExact += x.plainExact;
    s.newExact += x.newExact;
    s.plainComplete += x.plainComplete;
    s.newComplete += x.newComplete;
    s.plainMax = std::max(s.plainMax, x.plainError);
    s.unpolishedMax = std::max(s.unpolishedMax, x.unpolishedError);
    s.polishedMax = std::max(s.polishedMax, x.polishedError);
    s.inputMax = std::max(s.inputMax, x.inputError);
    s.digest = (s.digest ^ x.digest) * 1099511628211ULL;
    plain.push_back(x.plainError);
    polished.push_back(x.polishedError);
  }
  const double n = static_cast<double>(o.size());
  s.plainExact *= 100 / n;
  s.newExact *= 100 / n;
  s.plainComplete *= 100 / n;
  s.newComplete *= 100 / n;
  s.plainMedian = median(plain);
  s.polishedMedian = median(polished);
  return s;
}

void printHeader(const char* title) {
  std::printf("\n%s\n", title);
  std::printf(
      "order range | exact poly %% plain/new | complete %% plain/new | max error plain / new "
      "unpolished / new polished | median plain / polished\n");
}

void printRow(int n, const std::string& kind, const Summary& s) {
  std::printf("%5d %-5s | %9.1f %9.1f | %8.1f %8.1f | %9.1e %9.1e %9.1e | %9.1e %9.1e\n", n,
              kind.c_str(), s.plainExact, s.newExact, s.plainComplete, s.newComplete, s.plainMax,
              s.unpolishedMax, s.polishedMax, s.plainMedian, s.polishedMedian);
  if (std::getenv("MCALC_ACCURACY_DIGEST") != nullptr)
    std::printf("      lists digest: %016llx\n", static_cast<unsigned long long>(s.digest));
  if (s.inputMax > 0)
    std::printf("      input floor (stored vs typed matrix): %9.1e\n", s.inputMax);
  std::fflush(stdout);
}

int samplesPerOrder(int fallback) {
  const char* env = std::getenv("MCALC_ACCURACY_SAMPLES");
  return env != nullptr ? std::max(1, std::atoi(env)) : fallback;
}

class Accuracy : public SpectralTest {};

// Integer matrices of the program's generator at its own range for each order, and at each of
// its ranges for orders 6 to 9.
TEST_F(Accuracy, DISABLED_IntegerMatrices) {
  const int count = samplesPerOrder(200);
  platform::HeadlessSession session;
  printHeader("Random integer matrices (program's generator)");
  struct Set {
    int n, range;  // range 0: fillAtRandom itself
  };
  std::vector<Set> sets;
  for (int n = 2; n <= 20; ++n) {
    if (n >= 6 && n <= 9) {
      for (int range : {3, 5, 9}) sets.push_back({n, range});
    } else {
      sets.push_back({n, 0});
    }
  }
  std::mt19937_64 g(20240611);
  for (const Set& set : sets) {
    std::vector<Sample> samples;
    for (int i = 0; i < count; ++i) {
      Sample s;
      if (set.range == 0) {
        s.m.rows = s.m.cols = static_cast<std::uint8_t>(set.n);
        matrix::fillAtRandom(s.m);
      } else {
        s.m = randomIntegerMatrix(set.n, set.range, g);
      }
      s.exact = exactMatrix(s.m);
      samples.push_back(s);
    }
    const Summary s = summarise(evaluateAll(samples));
    const int range = set.range == 0 ? matrix::randomRange() : set.range;
    printRow(set.n, std::to_string(range), s);
    EXPECT_EQ(s.newExact, 100) << "order " << set.n;
    EXPECT_EQ(s.newComplete, 100) << "order " << set.n;
    EXPECT_LE(s.polishedMax, 1e-18) << "order " << set.n;
  }
}

// Cells typed with one decimal (-9.9..9.9) and as fractions p/q (|p| <= 20, q <= 12), read by
// the program's own row reader, against the exact rational matrix typed.
TEST_F(Accuracy, DISABLED_TypedDecimalAndFractionMatrices) {
  const int count = samplesPerOrder(100);
  printHeader("Typed one-decimal cells (dec) and fractions p/q, q <= 12 (frac)");
  std::mt19937_64 g(99);
  std::uniform_int_distribution<int> tenths(-99, 99), num(-20, 20), den(1, 12);
  for (int n = 2; n <= 20; ++n) {
    for (int kind = 0; kind < 2; ++kind) {
      std::vector<Sample> samples;
      for (int i = 0; i < count; ++i) {
        Sample s;
        s.m.rows = s.m.cols = static_cast<std::uint8_t>(n);
        s.exact.assign(n, std::vector<mpq_class>(n));
        for (int r = 1; r <= n; ++r) {
          for (int c = 1; c <= n; ++c) {
            mpq_class q;
            std::string text;
            if (kind == 0) {
              const int t = tenths(g);
              q = mpq_class(t, 10);
              char buf[16];
              std::snprintf(buf, sizeof buf, "%s%d.%d", t < 0 ? "-" : "", std::abs(t) / 10,
                            std::abs(t) % 10);
              text = buf;
            } else {
              const int p = num(g), d = den(g);
              q = mpq_class(p, d);
              text = std::to_string(p) + "/" + std::to_string(d);
            }
            q.canonicalize();
            s.exact[r - 1][c - 1] = q;
            // Each cell read as the row reader reads a token (a row of order 20 in fractions
            // would not fit the 80 characters of one typed row).
            std::array<Real, kMaxCols> values{};
            std::string error;
            ASSERT_TRUE(matrix::parseRow(text, 1, values, error)) << text << ": " << error;
            s.m.cell(r, c) = values[0];
          }
        }
        samples.push_back(s);
      }
      const Summary s = summarise(evaluateAll(samples));
      printRow(n, kind == 0 ? "dec" : "frac", s);
      EXPECT_LE(s.polishedMax, 1e-16) << "order " << n << (kind == 0 ? " decimal" : " fraction");
    }
  }
}

}  // namespace
}  // namespace spectral_test
