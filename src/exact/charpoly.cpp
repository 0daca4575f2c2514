// The characteristic polynomial modulo many small primes at once, for the multimodular
// det(yI - a). Primes below 2^25 let doubles carry the residues: a product of two residues in
// the symmetric range (|x| <= p/2 + 4) stays below 2^48, so up to 20 of them add up exactly
// below 2^53 and one reduction (a multiple of p taken off, the quotient rounded) settles the
// sum. The lanes of one vector are different primes, so every step is the same for all of them
// and n = 20 fills the vectors as well as n = 2; only a zero pivot differs per lane, and then
// that lane alone swaps a row and a column. Hessenberg reduction (one inverse per column) and
// the Hessenberg recurrence take about (5/6 + 1/6) n^3 products per prime.
#include <flint/fmpz.h>
#include <flint/ulong_extras.h>
#include <gmp.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "exact/internal.h"

namespace exact::internal {

namespace {

constexpr int kLanes = 8;
constexpr int kPrimeBits = 25;
constexpr int kChunkBits = 24;
// An entry of up to kMaxChunks chunks of 24 bits (384 bits) is reduced by its chunks; longer
// ones by FLINT, one prime at a time.
constexpr int kMaxChunks = 16;
constexpr long kMaxN = 20;

// One double per prime of a batch. The operations are loops of a fixed count over aligned
// arrays, which the compiler turns into SSE2 (or wider) instructions on whole registers.
struct Vec {
  alignas(16) double x[kLanes];
  double& operator[](int l) { return x[l]; }
  double operator[](int l) const { return x[l]; }
};
#define EXACT_INLINE inline __attribute__((always_inline))
#define EXACT_LANES(expr)                         \
  Vec r;                                          \
  for (int l = 0; l < kLanes; ++l) r.x[l] = expr; \
  return r
EXACT_INLINE Vec operator+(const Vec& a, const Vec& b) {
  EXACT_LANES(a.x[l] + b.x[l]);
}
EXACT_INLINE Vec operator-(const Vec& a, const Vec& b) {
  EXACT_LANES(a.x[l] - b.x[l]);
}
EXACT_INLINE Vec operator*(const Vec& a, const Vec& b) {
  EXACT_LANES(a.x[l] * b.x[l]);
}
EXACT_INLINE Vec operator+(const Vec& a, double b) {
  EXACT_LANES(a.x[l] + b);
}
EXACT_INLINE Vec operator-(const Vec& a, double b) {
  EXACT_LANES(a.x[l] - b);
}
EXACT_INLINE Vec operator*(double a, const Vec& b) {
  EXACT_LANES(a * b.x[l]);
}
EXACT_INLINE Vec operator*(const Vec& a, double b) {
  EXACT_LANES(a.x[l] * b);
}
EXACT_INLINE Vec& operator+=(Vec& a, const Vec& b) {
  return a = a + b;
}
EXACT_INLINE Vec& operator-=(Vec& a, const Vec& b) {
  return a = a - b;
}
constexpr Vec splat(double v) {
  Vec r{};
  for (int l = 0; l < kLanes; ++l) r.x[l] = v;
  return r;
}
#undef EXACT_LANES
constexpr Vec kZero = splat(0);
constexpr Vec kOne = splat(1);

// 1.5 * 2^52: adding and subtracting it rounds |x| < 2^51 to the nearest integer.
constexpr double kRound = 6755399441055744.0;

struct Moduli {
  Vec p;
  Vec pinv;
};

// x - round(x / p) p for an integer |x| < 2^53 - 2^26: exact, |result| <= p/2 + 4.
EXACT_INLINE Vec reduce(Vec x, const Moduli& m) {
  const Vec q = (x * m.pinv + kRound) - kRound;
  return x - q * m.p;
}

// x^(p-2) = 1/x modulo p (0 for x = 0), the bits of p - 2 differing per lane as 0.0 or 1.0.
// Right to left, so that the squarings and the products form two chains side by side.
EXACT_INLINE Vec inverse(Vec x, const Moduli& m, const Vec* exponentBits) {
  Vec r = kOne;
  for (int b = 0; b < kPrimeBits; ++b) {
    r += exponentBits[b] * (reduce(r * x, m) - r);
    x = reduce(x * x, m);
  }
  return r;
}

struct Batch {
  Vec a[kMaxN][kMaxN];
  Vec poly[kMaxN + 1][kMaxN + 1];  // poly[m][d]: coefficient of y^d of det(yI - leading m x m)
};

// The signed 24-bit chunks of each entry, least significant first; false for an entry longer
// than kMaxChunks chunks.
struct Chunks {
  double c[kMaxN * kMaxN][kMaxChunks];
  int count = 0;  // chunks used by the longest entry
};

bool chunksOf(const fmpz_mat_t a, long n, Chunks& out) {
  out.count = 0;
  for (long r = 0; r < n; ++r) {
    for (long col = 0; col < n; ++col) {
      const fmpz x = *fmpz_mat_entry(a, r, col);
      double* c = out.c[r * n + col];
      mp_limb_t small[1];
      const mp_limb_t* limbs = small;
      long size = 0;
      double sign = 1;
      if (!COEFF_IS_MPZ(x)) {
        small[0] = x < 0 ? static_cast<mp_limb_t>(-x) : static_cast<mp_limb_t>(x);
        size = x != 0;
        if (x < 0) sign = -1;
      } else {
        const mpz_srcptr z = COEFF_TO_PTR(x);
        limbs = z->_mp_d;
        size = std::labs(static_cast<long>(z->_mp_size));
        if (z->_mp_size < 0) sign = -1;
      }
      const long bits = size == 0 ? 0 : static_cast<long>(mpn_sizeinbase(limbs, size, 2));
      const int count = static_cast<int>((bits + kChunkBits - 1) / kChunkBits);
      if (count > kMaxChunks) return false;
      for (int t = 0; t < count; ++t) {
        const long bit = static_cast<long>(t) * kChunkBits;
        const long limb = bit / FLINT_BITS;
        const int shift = static_cast<int>(bit % FLINT_BITS);
        mp_limb_t v = limbs[limb] >> shift;
        if (shift > FLINT_BITS - kChunkBits && limb + 1 < size)
          v |= limbs[limb + 1] << (FLINT_BITS - shift);
        c[t] = sign * static_cast<double>(v & ((UWORD(1) << kChunkBits) - 1));
      }
      for (int t = count; t < kMaxChunks; ++t) c[t] = 0;
      out.count = std::max(out.count, count);
    }
  }
  return true;
}

// The residues of the lanes' primes, from the chunks or (when they do not fit) from FLINT.
void reduceEntries(const fmpz_mat_t a, long n, const Chunks* chunks, const Moduli& m,
                   const mp_limb_t* lanePrimes, Batch& b) {
  if (chunks == nullptr) {
    for (long r = 0; r < n; ++r)
      for (long c = 0; c < n; ++c)
        for (int l = 0; l < kLanes; ++l) {
          const mp_limb_t x = fmpz_fdiv_ui(fmpz_mat_entry(a, r, c), lanePrimes[l]);
          b.a[r][c][l] = static_cast<double>(x);
        }
    for (long r = 0; r < n; ++r)
      for (long c = 0; c < n; ++c) b.a[r][c] = reduce(b.a[r][c], m);
    return;
  }
  // power[t] = 2^(24 t) modulo p.
  Vec power[kMaxChunks];
  const double chunkBase = static_cast<double>(UWORD(1) << kChunkBits);
  power[0] = kOne;
  for (int t = 1; t < chunks->count; ++t) power[t] = reduce(power[t - 1] * chunkBase, m);
  for (long r = 0; r < n; ++r)
    for (long c = 0; c < n; ++c) {
      const double* x = chunks->c[r * n + c];
      Vec s = kZero;
      for (int t = 0; t < chunks->count; ++t) s += x[t] * power[t];
      b.a[r][c] = reduce(s, m);
    }
}

// One lane's zero pivot at (k + 1, k): a row below with a nonzero entry in column k trades
// places with row k + 1, and the columns follow, so the matrix stays similar.
void swapPivot(Batch& b, long n, long k, int lane) {
  for (long j = k + 2; j < n; ++j) {
    if (b.a[j][k][lane] == 0) continue;
    for (long c = 0; c < n; ++c) std::swap(b.a[k + 1][c].x[lane], b.a[j][c].x[lane]);
    for (long r = 0; r < n; ++r) std::swap(b.a[r][k + 1].x[lane], b.a[r][j].x[lane]);
    return;
  }
}

void hessenberg(Batch& b, long n, const Moduli& m, const Vec* exponentBits) {
  for (long k = 0; k + 2 < n; ++k) {
    for (int l = 0; l < kLanes; ++l)
      if (b.a[k + 1][k][l] == 0) swapPivot(b, n, k, l);
    // A lane whose column is zero below the pivot gets the inverse 0: its step does nothing.
    const Vec inv = inverse(b.a[k + 1][k], m, exponentBits);
    Vec f[kMaxN];
    for (long i = k + 2; i < n; ++i) {
      f[i] = reduce(b.a[i][k] * inv, m);
      b.a[i][k] = kZero;
      for (long c = k + 1; c < n; ++c) b.a[i][c] = reduce(b.a[i][c] - f[i] * b.a[k + 1][c], m);
    }
    // The inverse similarity: column k + 1 gains f_i times column i, at most 18 products
    // added before one reduction.
    Vec sum[kMaxN];
    for (long r = 0; r < n; ++r) sum[r] = b.a[r][k + 1];
    for (long i = k + 2; i < n; ++i)
      for (long r = 0; r < n; ++r) sum[r] += f[i] * b.a[r][i];
    for (long r = 0; r < n; ++r) b.a[r][k + 1] = reduce(sum[r], m);
  }
}

// det(yI - H) of the upper Hessenberg H by expansion along the last column: with
// P_0 = 1, P_m = (y - h[m-1][m-1]) P_{m-1}
//              - sum_{i=1}^{m-1} h[i-1][m-1] h[i][i-1] ... h[m-1][m-2] P_{i-1}.
void hessenbergPolynomial(Batch& b, long n, const Moduli& m) {
  b.poly[0][0] = kOne;
  Vec product[kMaxN];
  for (long k = 1; k <= n; ++k) {
    Vec sum[kMaxN + 1];
    for (long d = 0; d <= k; ++d) sum[d] = kZero;
    for (long d = 0; d < k; ++d) {
      sum[d + 1] += b.poly[k - 1][d];
      sum[d] -= b.a[k - 1][k - 1] * b.poly[k - 1][d];
    }
    // product[i] = h[i][i-1] ... h[k-1][k-2], each from its value for k - 1: no chain.
    for (long i = 1; i < k - 1; ++i) product[i] = reduce(product[i] * b.a[k - 1][k - 2], m);
    if (k >= 2) product[k - 1] = b.a[k - 1][k - 2];
    for (long i = k - 1; i >= 1; --i) {
      const Vec t = reduce(b.a[i - 1][k - 1] * product[i], m);
      for (long d = 0; d < i; ++d) sum[d] -= t * b.poly[i - 1][d];
    }
    for (long d = 0; d <= k; ++d) b.poly[k][d] = reduce(sum[d], m);
  }
}

}  // namespace

// Where the processor has AVX2 the same code runs on registers of four doubles: a second copy
// (everything it calls inlined into it), chosen once when the program starts; the baseline copy
// serves every other x86-64.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define EXACT_WIDE __attribute__((target_clones("avx2", "default"), flatten))
#else
#define EXACT_WIDE __attribute__((flatten))
#endif

std::vector<mp_limb_t> charpolyPrimes(double bits) {
  std::vector<mp_limb_t> primes;
  double have = 0;
  // A margin far beyond the rounding of the logarithms keeps the product above the bound.
  for (mp_limb_t p = (UWORD(1) << kPrimeBits) - 1; have <= bits + 1 + 1e-6; p -= 2) {
    if (!n_is_prime(p)) continue;
    primes.push_back(p);
    have += std::log2(static_cast<double>(p));
  }
  std::reverse(primes.begin(), primes.end());
  return primes;
}

EXACT_WIDE void charpolyResidues(const fmpz_mat_t a, long n, const mp_limb_t* primes, long count,
                                 mp_limb_t* residues, long stride) {
  Chunks chunks;
  const bool byChunks = chunksOf(a, n, chunks);
  Batch b;
  for (long first = 0; first < count; first += kLanes) {
    mp_limb_t lanePrimes[kLanes];
    Moduli m;
    Vec exponentBits[kPrimeBits];
    for (int l = 0; l < kLanes; ++l) {
      lanePrimes[l] = primes[std::min(first + l, count - 1)];
      m.p[l] = static_cast<double>(lanePrimes[l]);
      m.pinv[l] = 1.0 / m.p[l];
      for (int bit = 0; bit < kPrimeBits; ++bit)
        exponentBits[bit][l] = static_cast<double>(((lanePrimes[l] - 2) >> bit) & 1);
    }
    reduceEntries(a, n, byChunks ? &chunks : nullptr, m, lanePrimes, b);
    hessenberg(b, n, m, exponentBits);
    hessenbergPolynomial(b, n, m);
    for (int l = 0; l < kLanes && first + l < count; ++l)
      for (long k = 0; k <= n; ++k) {
        const double x = b.poly[n][k][l];
        residues[k * stride + first + l] = static_cast<mp_limb_t>(x < 0 ? x + m.p[l] : x);
      }
  }
}

}  // namespace exact::internal
