// The characteristic polynomial modulo many primes against FLINT's, prime by prime: random and
// long entries, the reductions of entries longer than the chunked path takes, zero pivots in
// every lane or in one lane only (entries that are multiples of one of the primes), and the
// integer polynomial assembled from the residues against FLINT's exact one.
#include <flint/fmpz_vec.h>
#include <flint/nmod_mat.h>
#include <flint/nmod_poly.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "exact/internal.h"

namespace {

using exact::internal::characteristicPolynomial;
using exact::internal::charpolyPrimes;
using exact::internal::charpolyResidues;
using exact::internal::charpolyResiduesBaseline;
using exact::internal::Fmpz;
using exact::internal::FmpzMat;
using exact::internal::FmpzPoly;

using Rng = std::mt19937_64;

// A uniform integer of `bits` bits (the top one set), negative with probability 1/2.
void setRandom(fmpz_t x, int bits, Rng& g) {
  fmpz_zero(x);
  for (int have = 0; have < bits; have += 32) {
    fmpz_mul_2exp(x, x, 32);
    fmpz_add_ui(x, x, g() & 0xffffffffu);
  }
  fmpz_fdiv_r_2exp(x, x, static_cast<ulong>(bits));
  fmpz_setbit(x, static_cast<ulong>(bits - 1));
  if (g() & 1) fmpz_neg(x, x);
}

void setSmall(fmpz_t x, long range, Rng& g) {
  fmpz_set_si(x, static_cast<slong>(g() % static_cast<std::uint64_t>(2 * range + 1)) - range);
}

// det(yI - A) modulo p for the leading n x n block, by FLINT.
std::vector<mp_limb_t> flintResidues(const fmpz_mat_t a, long n, mp_limb_t p) {
  fmpz_mat_t window;
  fmpz_mat_window_init(window, a, 0, 0, n, n);
  nmod_mat_t m;
  nmod_poly_t c;
  nmod_mat_init(m, n, n, p);
  nmod_poly_init(c, p);
  fmpz_mat_get_nmod_mat(m, window);
  nmod_mat_charpoly(c, m);
  std::vector<mp_limb_t> r(static_cast<std::size_t>(n + 1));
  for (long k = 0; k <= n; ++k) r[static_cast<std::size_t>(k)] = nmod_poly_get_coeff_ui(c, k);
  nmod_poly_clear(c);
  nmod_mat_clear(m);
  fmpz_mat_window_clear(window);
  return r;
}

// Ours for all the primes, by each copy (the one the processor takes, and SSE2 alone), in one
// call or in two of unequal length, into an array whose spare columns must stay untouched,
// compared residue by residue with FLINT's. Returns the failures.
int compareResidues(const fmpz_mat_t a, long n, const std::vector<mp_limb_t>& primes,
                    const std::string& label, bool inTwoCalls = true) {
  using Residues = void (*)(const fmpz_mat_t, long, const mp_limb_t*, long, mp_limb_t*, long);
  const struct {
    Residues f;
    const char* name;
  } copies[] = {{charpolyResidues, ""}, {charpolyResiduesBaseline, " (SSE2)"}};
  const long count = static_cast<long>(primes.size());
  const long stride = count + 3;
  const long split = inTwoCalls && count / 2 + 1 < count ? count / 2 + 1 : count;
  constexpr mp_limb_t kUntouched = ~UWORD(0);
  std::vector<std::vector<mp_limb_t>> want;
  for (const mp_limb_t p : primes) want.push_back(flintResidues(a, n, p));
  int failures = 0;
  for (const auto& copy : copies) {
    std::vector<mp_limb_t> residues(static_cast<std::size_t>((n + 1) * stride), kUntouched);
    copy.f(a, n, primes.data(), split, residues.data(), stride);
    if (split < count)
      copy.f(a, n, primes.data() + split, count - split, residues.data() + split, stride);
    for (long i = 0; i < count; ++i)
      for (long k = 0; k <= n; ++k) {
        const mp_limb_t got = residues[static_cast<std::size_t>(k * stride + i)];
        const mp_limb_t expected = want[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
        if (got != expected) {
          ++failures;
          ADD_FAILURE() << label << copy.name << ": n " << n << ", prime "
                        << primes[static_cast<std::size_t>(i)] << ", y^" << k << ": " << got
                        << ", FLINT " << expected;
        }
      }
    for (long k = 0; k <= n; ++k)
      for (long i = count; i < stride; ++i)
        if (residues[static_cast<std::size_t>(k * stride + i)] != kUntouched) {
          ++failures;
          ADD_FAILURE() << label << copy.name << ": spare column " << i << " written";
        }
  }
  return failures;
}

// The kinds of matrices: each fills the leading n x n block of a (the rest keeps other values,
// which must not matter). `primes` are those the residues are taken for.
using Fill =
    std::function<void(fmpz_mat_t a, long n, Rng& g, const std::vector<mp_limb_t>& primes)>;

void fillBits(fmpz_mat_t a, long n, Rng& g, int lo, int hi) {
  for (long r = 0; r < n; ++r)
    for (long c = 0; c < n; ++c)
      setRandom(fmpz_mat_entry(a, r, c),
                lo + static_cast<int>(g() % static_cast<std::uint64_t>(hi - lo + 1)), g);
}

Fill bitsBetween(int lo, int hi) {
  return [lo, hi](fmpz_mat_t a, long n, Rng& g, const std::vector<mp_limb_t>&) {
    fillBits(a, n, g, lo, hi);
  };
}

struct Kind {
  const char* name;
  Fill fill;
};

void forBlock(fmpz_mat_t a, long n, const std::function<void(fmpz_t x, long r, long c)>& f) {
  for (long r = 0; r < n; ++r)
    for (long c = 0; c < n; ++c) f(fmpz_mat_entry(a, r, c), r, c);
}

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> list = {
      {"small integers",
       [](fmpz_mat_t a, long n, Rng& g, const std::vector<mp_limb_t>&) {
         forBlock(a, n, [&](fmpz_t x, long, long) { setSmall(x, 9, g); });
       }},
      {"62 to 64 bits (either side of FLINT's small integers)", bitsBetween(62, 64)},
      {"77 to 100 bits", bitsBetween(77, 100)},
      {"256 bits", bitsBetween(256, 256)},
      {"380 to 420 bits (beyond the chunks)", bitsBetween(380, 420)},
      {"huge negative",
       [](fmpz_mat_t a, long n, Rng& g, const std::vector<mp_limb_t>&) {
         fillBits(a, n, g, 90, 100);
         forBlock(a, n, [](fmpz_t x, long, long) {
           fmpz_abs(x, x);
           fmpz_neg(x, x);
         });
       }},
      {"zero block in the upper left",
       [](fmpz_mat_t a, long n, Rng& g, const std::vector<mp_limb_t>&) {
         fillBits(a, n, g, 70, 80);
         forBlock(a, n, [n](fmpz_t x, long r, long c) {
           if (r < (n + 1) / 2 && c < (n + 1) / 2) fmpz_zero(x);
         });
       }},
      {"zero first column and last row",
       [](fmpz_mat_t a, long n, Rng& g, const std::vector<mp_limb_t>&) {
         fillBits(a, n, g, 70, 80);
         forBlock(a, n, [n](fmpz_t x, long r, long c) {
           if (c == 0 || r == n - 1) fmpz_zero(x);
         });
       }},
      {"rank one (u v^T)",
       [](fmpz_mat_t a, long n, Rng& g, const std::vector<mp_limb_t>&) {
         std::vector<Fmpz> u(static_cast<std::size_t>(n)), v(static_cast<std::size_t>(n));
         for (long r = 0; r < n; ++r) {
           setRandom(u[static_cast<std::size_t>(r)].v, 40, g);
           setRandom(v[static_cast<std::size_t>(r)].v, 40, g);
         }
         forBlock(a, n, [&](fmpz_t x, long r, long c) {
           fmpz_mul(x, u[static_cast<std::size_t>(r)].v, v[static_cast<std::size_t>(c)].v);
         });
       }},
      {"repeated rows (rank 2)",
       [](fmpz_mat_t a, long n, Rng& g, const std::vector<mp_limb_t>&) {
         fillBits(a, n, g, 77, 90);
         forBlock(a, n, [&](fmpz_t x, long r, long c) {
           if (r >= 2) fmpz_set(x, fmpz_mat_entry(a, r % 2, c));
         });
       }},
      {"identity times 2^200 + 1",
       [](fmpz_mat_t a, long n, Rng&, const std::vector<mp_limb_t>&) {
         forBlock(a, n, [](fmpz_t x, long r, long c) {
           fmpz_zero(x);
           if (r == c) {
             fmpz_setbit(x, 200);
             fmpz_add_ui(x, x, 1);
           }
         });
       }},
      {"all zero",
       [](fmpz_mat_t a, long n, Rng&, const std::vector<mp_limb_t>&) {
         forBlock(a, n, [](fmpz_t x, long, long) { fmpz_zero(x); });
       }},
      {"upper triangular (no step has a pivot)",
       [](fmpz_mat_t a, long n, Rng& g, const std::vector<mp_limb_t>&) {
         fillBits(a, n, g, 60, 80);
         forBlock(a, n, [](fmpz_t x, long r, long c) {
           if (r > c) fmpz_zero(x);
         });
       }},
      {"permutation with small entries (every lane swaps)",
       [](fmpz_mat_t a, long n, Rng& g, const std::vector<mp_limb_t>&) {
         std::vector<long> perm(static_cast<std::size_t>(n));
         for (long r = 0; r < n; ++r) perm[static_cast<std::size_t>(r)] = r;
         std::shuffle(perm.begin(), perm.end(), g);
         forBlock(a, n, [&](fmpz_t x, long r, long c) {
           if (perm[static_cast<std::size_t>(r)] == c) {
             setSmall(x, 5, g);
           } else {
             fmpz_zero(x);
           }
         });
       }},
      // The subdiagonal and the column below it vanish modulo one prime only: that lane swaps
      // (or skips) while the others of its vector eliminate.
      {"columns that are multiples of one prime",
       [](fmpz_mat_t a, long n, Rng& g, const std::vector<mp_limb_t>& primes) {
         fillBits(a, n, g, 30, 40);
         forBlock(a, n, [&](fmpz_t x, long r, long c) {
           if (r > c && (c % 3 != 2 || r > c + 1)) {
             const mp_limb_t p = primes[static_cast<std::size_t>(c) % primes.size()];
             fmpz_mul_ui(x, x, p);
           }
         });
       }},
      {"every entry a multiple of the second prime, plus one",
       [](fmpz_mat_t a, long n, Rng& g, const std::vector<mp_limb_t>& primes) {
         fillBits(a, n, g, 70, 75);
         forBlock(a, n, [&](fmpz_t x, long r, long c) {
           fmpz_mul_ui(x, x, primes[1]);
           if (r == c) fmpz_add_ui(x, x, 1);
         });
       }},
  };
  return list;
}

// A 20 x 20 matrix of 120-bit values outside the block, so that a read beyond it shows.
void fillOutside(fmpz_mat_t a, Rng& g) {
  fillBits(a, kMaxOrder, g, 120, 120);
}

TEST(ExactCharpoly, PrimesExceedTheBoundAndNoFewerWould) {
  for (const ulong bits : {0, 1, 24, 25, 50, 200, 1600, 5200}) {
    const std::vector<mp_limb_t> primes = charpolyPrimes(static_cast<double>(bits));
    ASSERT_FALSE(primes.empty()) << bits;
    Fmpz product, bound;
    fmpz_one(product.v);
    for (std::size_t i = 0; i < primes.size(); ++i) {
      EXPECT_TRUE(n_is_prime(primes[i])) << primes[i];
      EXPECT_LT(primes[i], UWORD(1) << 25);
      if (i > 0) {
        EXPECT_LT(primes[i - 1], primes[i]);
      }
      fmpz_mul_ui(product.v, product.v, primes[i]);
    }
    fmpz_one(bound.v);
    fmpz_mul_2exp(bound.v, bound.v, bits + 1);
    EXPECT_GT(fmpz_cmp(product.v, bound.v), 0) << bits;
    // Without the smallest the product stays within a bit of the bound: no prime is wasted.
    fmpz_divexact_ui(product.v, product.v, primes[0]);
    fmpz_mul_2exp(bound.v, bound.v, 1);
    EXPECT_LT(fmpz_cmp(product.v, bound.v), 0) << bits;
  }
}

TEST(ExactCharpoly, ResiduesAreFlintsForEveryKindAndOrder) {
  Rng g(20270103);
  const std::vector<mp_limb_t> primes = charpolyPrimes(200);  // more than one vector of lanes
  for (const Kind& kind : kinds())
    for (const long n : {1L, 2L, 3L, 4L, 5L, 7L, 10L, 13L, 16L, 19L, 20L}) {
      FmpzMat a(kMaxOrder, kMaxOrder);
      fillOutside(a.v, g);
      kind.fill(a.v, n, g, primes);
      if (compareResidues(a.v, n, primes, kind.name) > 0) return;
    }
}

// The analysis's integer polynomial (the residues assembled) against FLINT's exact one.
TEST(ExactCharpoly, AssembledPolynomialIsFlints) {
  Rng g(7);
  const std::vector<mp_limb_t> none;
  const std::vector<mp_limb_t> firstPrimes = charpolyPrimes(50);
  const struct {
    const char* kind;
    long n;
  } cases[] = {
      {"77 to 100 bits", 20},
      {"256 bits", 20},
      {"huge negative", 17},
      {"repeated rows (rank 2)", 20},
      {"identity times 2^200 + 1", 20},
      {"380 to 420 bits (beyond the chunks)", 6},
      {"small integers", 4},
  };
  for (const auto& c : cases) {
    const Kind* kind = nullptr;
    for (const Kind& k : kinds())
      if (std::string(k.name) == c.kind) kind = &k;
    ASSERT_NE(kind, nullptr) << c.kind;
    FmpzMat a(kMaxOrder, kMaxOrder);
    fillOutside(a.v, g);
    kind->fill(a.v, c.n, g, firstPrimes);
    FmpzPoly ours, flint;
    characteristicPolynomial(ours.v, a.v, c.n);
    fmpz_mat_t window;
    fmpz_mat_window_init(window, a.v, 0, 0, c.n, c.n);
    fmpz_mat_charpoly(flint.v, window);
    fmpz_mat_window_clear(window);
    EXPECT_TRUE(fmpz_poly_equal(ours.v, flint.v)) << c.kind << ", n " << c.n;
  }
}

// Many small random matrices, sparse and with entries that are multiples of the primes, so
// that zero pivots come in some lanes and not in others.
TEST(ExactCharpoly, RandomSparseMatricesAgreeWithFlint) {
  Rng g(99);
  const std::vector<mp_limb_t> primes = charpolyPrimes(150);
  const std::vector<mp_limb_t> six(primes.begin(), primes.begin() + 6);
  FmpzMat a(kMaxOrder, kMaxOrder);
  int failures = 0;
  for (int trial = 0; trial < 3000 && failures == 0; ++trial) {
    const long n = 1 + static_cast<long>(g() % (trial % 10 == 0 ? 20 : 8));
    forBlock(a.v, n, [&](fmpz_t x, long, long) {
      switch (g() % 6) {
        case 0:
        case 1:
        case 2:
          fmpz_zero(x);
          break;
        case 3:
          setSmall(x, 3, g);
          break;
        default:
          setSmall(x, 2, g);
          fmpz_mul_ui(x, x, six[g() % six.size()]);
          fmpz_add_si(x, x, static_cast<slong>(g() % 3) - 1);
      }
    });
    failures += compareResidues(a.v, n, six, "trial " + std::to_string(trial), false);
  }
}

}  // namespace
