// Surveys of the whole chain characteristic polynomial -> eigenvalues -> exponents -> structure
// -> basis: on random integer matrices as the program generates them, and on P J P^-1 for
// random Jordan structures with unimodular integer P, with exact eigenvalue lists or with those
// the spectral module finds. The enabled tests check a sample; the disabled report prints the
// full figures. MCALC_SURVEY_TRACE=1 prints the known and the found structure of every miss.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "jordan/jordan.h"
#include "jordan_support.h"
#include "spectral/internal.h"
#include "spectral/spectral.h"
#include "structures.h"

namespace {

using jordan::Refusal;
using jordan_test::Block;

// --- Random matrices: whether the characteristic polynomial has only simple roots, decided
// exactly from its integer coefficients: gcd(p, p') = 1 modulo some prime implies it over Q.

using u64 = std::uint64_t;

u64 powMod(u64 b, u64 e, u64 q) {
  u64 r = 1;
  for (b %= q; e > 0; e >>= 1, b = b * b % q)
    if (e & 1) r = r * b % q;
  return r;
}

// Degree of a polynomial mod q stored low to high; -1 for the zero polynomial.
int degreeMod(const std::vector<u64>& p) {
  int d = static_cast<int>(p.size()) - 1;
  while (d >= 0 && p[static_cast<std::size_t>(d)] == 0) --d;
  return d;
}

bool coprimeMod(std::vector<u64> a, std::vector<u64> b, u64 q) {
  while (degreeMod(b) >= 0) {
    const int db = degreeMod(b);
    const u64 inv = powMod(b[static_cast<std::size_t>(db)], q - 2, q);
    for (int da = degreeMod(a); da >= db; da = degreeMod(a)) {
      const u64 f = a[static_cast<std::size_t>(da)] * inv % q;
      for (int k = 0; k <= db; ++k) {
        u64& cell = a[static_cast<std::size_t>(da - db + k)];
        cell = (cell + q - f * b[static_cast<std::size_t>(k)] % q) % q;
      }
    }
    std::swap(a, b);
  }
  return degreeMod(a) == 0;
}

// 1: only simple roots; 0: repeated roots likely (not coprime modulo three primes); -1: the
// exact integer polynomial was not available.
int simpleRoots(const Matrix& m) {
  bool ok = false;
  const spectral::Polynomial p = spectral::exactIntegerPolynomial(m, ok);
  if (!ok) return -1;
  for (const u64 q : {1000000007ull, 998244353ull, 1000000009ull}) {
    std::vector<u64> a(p.degree + 1), d(p.degree);
    for (int k = 0; k <= p.degree; ++k) {
      const long long c = static_cast<long long>(p.coef[static_cast<std::size_t>(k)]);
      a[static_cast<std::size_t>(k)] = static_cast<u64>(
          (c % static_cast<long long>(q) + static_cast<long long>(q)) % static_cast<long long>(q));
    }
    for (int k = 1; k <= p.degree; ++k)
      d[static_cast<std::size_t>(k - 1)] = a[static_cast<std::size_t>(k)] * k % q;
    if (coprimeMod(a, d, q)) return 1;
  }
  return 0;
}

// Random generation: range 9 up to order 5, 3 from order 10, 5 between (its first value).
Matrix generated(int n, std::mt19937& gen) {
  const int k = n <= 5 ? 9 : n >= 10 ? 3 : 5;
  std::uniform_int_distribution<int> draw(0, k - 1);
  Matrix m;
  m.rows = m.cols = static_cast<std::uint8_t>(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const int s = draw(gen), v = draw(gen);
      m.cell(i, j) = s % 2 == 1 ? -v : v;
    }
  return m;
}

struct Spectrum {
  spectral::EigenvalueList l;
  spectral::Exponents e{};
};

Spectrum spectrumOf(const Matrix& m) {
  Spectrum s;
  s.l = spectral::computeEigenvalues(spectral::characteristicPolynomial(m));
  spectral::minimalPolynomialExponents(m, s.l, s.e);
  return s;
}

struct Tally {
  int cases = 0, matched = 0, refusedPair = 0, refusedInconsistent = 0, wrong = 0;
  int pairRefusalsDue = 0;  // known structures with a pair 2 or more above its exponent
  int bases = 0, basesBuilt = 0;
  int byPoolChoice = 0;  // the bases the written choice finds alone; the rest are filtration's
  Real worstResidual = 0, worstFiltration = 0;
  int unknown = 0, unknownRefused = 0;  // random matrices with repeated roots
};

// Builds the basis when the structure was accepted and has no complex pair.
void tryBasis(const Matrix& m, const jordan::JordanStructure& s, const Spectrum& sp, Tally& t) {
  if (sp.l.complexCount > 0) return;
  ++t.bases;
  Matrix p;
  bool ok = false;
  const jordan::BasisSource source = jordan::buildJordanBasis(m, s, sp.e, p, ok);
  if (!ok) return;
  ++t.basesBuilt;
  const Real r = jordan_test::residual(m, p, jordan::buildJordanMatrix(s, m.rows, sp.l, sp.e));
  t.worstResidual = std::max(t.worstResidual, r);
  if (source == jordan::BasisSource::poolChoice)
    ++t.byPoolChoice;
  else
    t.worstFiltration = std::max(t.worstFiltration, r);
}

void countRefusal(Refusal r, Tally& t) {
  if (r == Refusal::complexPair) ++t.refusedPair;
  if (r == Refusal::inconsistent) ++t.refusedInconsistent;
}

// A generic random matrix: every eigenvalue simple, so every block has size 1.
void surveyRandom(int n, int count, std::mt19937& gen, Tally& t) {
  for (int c = 0; c < count; ++c) {
    const Matrix m = generated(n, gen);
    const Spectrum sp = spectrumOf(m);
    jordan::JordanStructure s;
    const Refusal r = jordan::analyseJordanBlocks(m, sp.l, sp.e, s);
    if (simpleRoots(m) != 1) {
      ++t.unknown;
      if (r != Refusal::none) ++t.unknownRefused;
      if (r == Refusal::none) tryBasis(m, s, sp, t);
      continue;
    }
    ++t.cases;
    countRefusal(r, t);
    if (r != Refusal::none) continue;
    bool right = sp.l.rootCount() == n;
    for (int i = 0; i < sp.l.count(); ++i) right = right && sp.e[i] == 1;
    for (int i = 0; i < s.count; ++i) right = right && s.entries[i].blockCount[1] == 1;
    if (right)
      ++t.matched;
    else
      ++t.wrong;
    tryBasis(m, s, sp, t);
  }
}

// A random Jordan structure of order n: integer eigenvalues in -3..3, block sizes up to 4,
// and with probability 1/4 a pair a +- b i (a in -2..2, b in 1..2) of one or two chained blocks,
// sometimes followed by blocks of 1 (two of them put its multiplicity 2 above its exponent:
// a structure analyseJordanBlocks refuses with Refusal::complexPair).
// denominator: eigenvalues and real parts are k / denominator (3 makes them inexact in binary).
std::vector<Block> randomStructure(int n, std::mt19937& gen, int denominator) {
  std::vector<Block> blocks;
  int left = n;
  std::uniform_int_distribution<int> quarter(0, 3), value(-3, 3), re(-2, 2), im(1, 2);
  if (n >= 2 && quarter(gen) == 0) {
    const Real a = static_cast<Real>(re(gen)) / denominator, b = im(gen);
    const int k = std::min(left / 2, 1 + quarter(gen) % 2);
    blocks.push_back({a, b, k});
    left -= 2 * k;
    for (int extra = 0; extra < 2 && left >= 2 && quarter(gen) == 0; ++extra) {
      blocks.push_back({a, b, 1});
      left -= 2;
    }
  }
  std::vector<Block> reals;
  while (left > 0) {
    std::uniform_int_distribution<int> size(1, std::min(4, left));
    reals.push_back({static_cast<Real>(value(gen)) / denominator, 0, size(gen)});
    left -= reals.back().size;
  }
  // Grouped by eigenvalue in order of first appearance, largest block first.
  std::vector<Block> sorted;
  for (const Block& b : reals) {
    bool seen = false;
    for (const Block& s : sorted) seen = seen || s.re == b.re;
    if (seen) continue;
    std::vector<Block> same;
    for (const Block& c : reals)
      if (c.re == b.re) same.push_back(c);
    std::sort(same.begin(), same.end(),
              [](const Block& x, const Block& y) { return x.size > y.size; });
    sorted.insert(sorted.end(), same.begin(), same.end());
  }
  sorted.insert(sorted.end(), blocks.begin(), blocks.end());
  return sorted;
}

// The structure found is the known one: the real entries with their block counts, the pairs
// with their multiplicities and exponents.
bool matches(const std::vector<Block>& blocks, const jordan::JordanStructure& s,
             const Spectrum& sp) {
  spectral::EigenvalueList known;
  spectral::Exponents ke;
  jordan_test::eigenvaluesOf(blocks, known, ke);
  if (known.realCount != sp.l.realCount || known.complexCount != sp.l.complexCount) return false;
  for (int i = 0; i < s.count; ++i) {
    int k = 0;
    while (k < known.realCount && !(std::fabs(known.real[k].value - s.entries[i].value) <= 1e-6))
      ++k;
    if (k == known.realCount || ke[k] != sp.e[i]) return false;
    const auto counts = jordan_test::realBlockCounts(blocks, known.real[k].value);
    for (int size = 1; size <= sp.e[i]; ++size)
      if (s.entries[i].blockCount[size] != counts[size]) return false;
  }
  for (int j = 0; j < sp.l.complexCount; ++j) {
    int k = 0;
    while (k < known.complexCount &&
           !(std::fabs(known.complex[k].re - sp.l.complex[j].re) <= 1e-6 &&
             std::fabs(known.complex[k].im - sp.l.complex[j].im) <= 1e-6))
      ++k;
    if (k == known.complexCount) return false;
    if (known.complex[k].multiplicity != sp.l.complex[j].multiplicity ||
        ke[known.realCount + k] != sp.e[sp.l.realCount + j])
      return false;
  }
  return true;
}

// Whether analyseJordanBlocks refuses the known structure with Refusal::complexPair: a pair
// whose multiplicity is 2 or more above its exponent.
bool pairRefusalDue(const std::vector<Block>& blocks) {
  spectral::EigenvalueList known;
  spectral::Exponents ke;
  jordan_test::eigenvaluesOf(blocks, known, ke);
  for (int k = 0; k < known.complexCount; ++k)
    if (known.complex[k].multiplicity - ke[known.realCount + k] >= 2) return true;
  return false;
}

void trace(const std::vector<Block>& blocks, const Spectrum& sp) {
  std::printf("known:");
  for (const Block& b : blocks) std::printf(" %.6Lg%+.6Lgi x%d", b.re, b.im, b.size);
  std::printf("\n  found:");
  for (int i = 0; i < sp.l.realCount; ++i)
    std::printf(" %.12Lg m%d e%d", sp.l.real[i].value, sp.l.real[i].multiplicity, sp.e[i]);
  for (int j = 0; j < sp.l.complexCount; ++j)
    std::printf(" %.12Lg%+.12Lgi m%d e%d", sp.l.complex[j].re, sp.l.complex[j].im,
                sp.l.complex[j].multiplicity, sp.e[sp.l.realCount + j]);
  std::printf("\n");
}

// One matrix of known structure: the structure found, then the basis.
void surveyOne(const std::vector<Block>& blocks, const Matrix& m, bool exactList, Tally& t) {
  Spectrum sp;
  if (exactList)
    jordan_test::eigenvaluesOf(blocks, sp.l, sp.e);
  else
    sp = spectrumOf(m);
  ++t.cases;
  jordan::JordanStructure s;
  const Refusal r = jordan::analyseJordanBlocks(m, sp.l, sp.e, s);
  countRefusal(r, t);
  if (pairRefusalDue(blocks)) {
    ++t.pairRefusalsDue;
    if (r == Refusal::complexPair) ++t.matched;
    if (r == Refusal::none) {
      ++t.wrong;
      if (std::getenv("MCALC_SURVEY_TRACE") != nullptr) trace(blocks, sp);
    }
    return;
  }
  if (r != Refusal::none) return;
  if (matches(blocks, s, sp)) {
    ++t.matched;
  } else {
    ++t.wrong;
    if (std::getenv("MCALC_SURVEY_TRACE") != nullptr) trace(blocks, sp);
  }
  tryBasis(m, s, sp, t);
}

// bound: the largest entry of P and P^-1.
void surveyKnown(int n, int count, bool exactList, Real bound, int denominator, std::mt19937& gen,
                 Tally& t) {
  for (int c = 0; c < count; ++c) {
    const std::vector<Block> blocks = randomStructure(n, gen, denominator);
    surveyOne(blocks, jordan_test::similarTo(jordan_test::jordanMatrix(blocks), gen, bound),
              exactList, t);
  }
}

void print(const char* title, int n, const Tally& t) {
  std::printf(
      "%-22s n=%2d cases %3d matched %3d wrong %3d refused pair %3d inconsistent %3d"
      " | bases %3d/%3d (pool choice %3d) worst residual %.2Le (filtration %.2Le)",
      title, n, t.cases, t.matched, t.wrong, t.refusedPair, t.refusedInconsistent, t.basesBuilt,
      t.bases, t.byPoolChoice, t.worstResidual, t.worstFiltration);
  if (t.pairRefusalsDue > 0) std::printf(" | pair refusals due %d", t.pairRefusalsDue);
  if (t.unknown > 0) std::printf(" | repeated roots %d (refused %d)", t.unknown, t.unknownRefused);
  std::printf("\n");
}

class JordanSurvey : public jordan_test::DefaultTolerances {};

// With exact eigenvalue lists, a structure the module accepts is the right one and every basis
// it builds satisfies M Q = Q J.
TEST_F(JordanSurvey, KnownStructuresWithExactLists) {
  std::mt19937 gen(99);
  for (int n = 2; n <= 12; n += 2) {
    Tally t;
    surveyKnown(n, 20, true, 3, 1, gen, t);
    EXPECT_EQ(t.wrong, 0) << "order " << n;
    EXPECT_EQ(t.refusedPair, t.pairRefusalsDue) << "order " << n;
    EXPECT_EQ(t.matched, t.cases) << "order " << n;
    EXPECT_GT(t.basesBuilt, 0) << "order " << n;
    EXPECT_LE(t.worstResidual, 1e-9L) << "order " << n;
  }
}

TEST_F(JordanSurvey, DISABLED_Report) {
  // Several chains for one eigenvalue, where the written choice of tops often finds none.
  std::mt19937 fixedGen(7);
  struct Fixed {
    const char* title;
    std::vector<Block> blocks;
    int count;
  };
  const Fixed fixed[] = {
      {"0: 2 2", {{0, 0, 2}, {0, 0, 2}}, 300},
      {"0: 3 2", {{0, 0, 3}, {0, 0, 2}}, 300},
      {"2: 2 2 1, -1: 2 2", {{2, 0, 2}, {2, 0, 2}, {2, 0, 1}, {-1, 0, 2}, {-1, 0, 2}}, 300},
      {"1: 5 4 3 3 2 2 1",
       {{1, 0, 5}, {1, 0, 4}, {1, 0, 3}, {1, 0, 3}, {1, 0, 2}, {1, 0, 2}, {1, 0, 1}},
       100},
      // One long chain: its vectors are nearly dependent for the basis test.
      {"-1: 12", {{-1, 0, 12}}, 100},
      {"-1: 20", {{-1, 0, 20}}, 100},
  };
  for (const Fixed& f : fixed) {
    for (const bool exact : {true, false}) {
      Tally t;
      for (int c = 0; c < f.count; ++c)
        surveyOne(f.blocks, jordan_test::similarTo(jordan_test::jordanMatrix(f.blocks), fixedGen),
                  exact, t);
      std::printf("%s, %s list:\n", f.title, exact ? "exact" : "spectral");
      print("", jordan_test::orderOf(f.blocks), t);
    }
  }

  std::mt19937 gen(2024);
  for (int n = 2; n <= 12; ++n) {
    Tally t;
    surveyRandom(n, 200, gen, t);
    print("random", n, t);
  }
  struct Variant {
    Real bound;
    int denominator;
  };
  for (const Variant v : {Variant{3, 1}, Variant{12, 1}, Variant{3, 3}}) {
    std::printf("P and P^-1 with entries up to %.0Lf, eigenvalues k/%d\n", v.bound, v.denominator);
    for (const bool exact : {true, false}) {
      for (int n = 2; n <= 12; ++n) {
        Tally t;
        surveyKnown(n, 200, exact, v.bound, v.denominator, gen, t);
        print(exact ? "PJP^-1 exact list" : "PJP^-1 spectral list", n, t);
      }
    }
  }
}

}  // namespace
