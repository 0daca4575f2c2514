// The characteristic polynomial modulo many small primes at once, for the multimodular
// det(yI - a). Primes below 2^25 let doubles carry the residues: a product of two residues in
// the symmetric range (|x| <= p/2 + 4) stays below 2^48, so up to 20 of them add up exactly
// below 2^53 and one reduction (a multiple of p taken off, the quotient rounded) settles the
// sum. The lanes of one vector are different primes, so every step is the same for all of them
// and n = 20 fills the vectors as well as n = 2; only a zero pivot differs per lane, and then
// that lane alone swaps a row and a column. A similar Hessenberg matrix (one inverse per
// column, by powering) and the Hessenberg recurrence take about (5/6 + 1/6) n^3 products per
// prime, nearly all of them in sums that are reduced once. Entries are reduced from their
// 24-bit pieces and the powers 2^(24 t) modulo each prime, with no division.
#include <flint/fmpz.h>
#include <flint/fmpz_mat.h>
#include <flint/fmpz_poly.h>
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

constexpr int kMaxLanes = 8;
constexpr int kPrimeBits = 25;
constexpr int kChunkBits = 24;
// An entry of up to kMaxChunks chunks of 24 bits (384 bits) is reduced by its chunks; longer
// ones by FLINT, one prime at a time.
constexpr int kMaxChunks = 16;
constexpr long kMaxN = kMaxOrder;

// One double per prime of a batch, as P native vectors of `width` doubles: SSE2 registers of
// two on every x86-64, AVX registers of four where the processor has AVX2 (a second copy of the
// code, chosen at run time). Batches are 8 primes, the last one as few vectors as it needs. They
// pass only between functions of this file, all inlined into the two copies, so the ABI of passing
// them (which AVX changes) does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"
template <class N, int P>
struct Vec {
  static constexpr int kWidth = sizeof(N) / sizeof(double);
  static constexpr int kParts = P;
  static constexpr int kLanes = P * kWidth;
  N v[kParts];
  double get(int l) const { return v[l / kWidth][l % kWidth]; }
  void set(int l, double x) { v[l / kWidth][l % kWidth] = x; }
};
#define EXACT_INLINE inline __attribute__((always_inline))
#define EXACT_PARTS(expr)                                    \
  Vec<N, P> r;                                               \
  for (int i = 0; i < Vec<N, P>::kParts; ++i) r.v[i] = expr; \
  return r
template <class N, int P>
EXACT_INLINE Vec<N, P> operator+(const Vec<N, P>& a, const Vec<N, P>& b) {
  EXACT_PARTS(a.v[i] + b.v[i]);
}
template <class N, int P>
EXACT_INLINE Vec<N, P> operator-(const Vec<N, P>& a, const Vec<N, P>& b) {
  EXACT_PARTS(a.v[i] - b.v[i]);
}
template <class N, int P>
EXACT_INLINE Vec<N, P> operator*(const Vec<N, P>& a, const Vec<N, P>& b) {
  EXACT_PARTS(a.v[i] * b.v[i]);
}
template <class N, int P>
EXACT_INLINE Vec<N, P> operator+(const Vec<N, P>& a, double b) {
  EXACT_PARTS(a.v[i] + b);
}
template <class N, int P>
EXACT_INLINE Vec<N, P> operator-(const Vec<N, P>& a, double b) {
  EXACT_PARTS(a.v[i] - b);
}
template <class N, int P>
EXACT_INLINE Vec<N, P> operator*(double a, const Vec<N, P>& b) {
  EXACT_PARTS(a * b.v[i]);
}
template <class N, int P>
EXACT_INLINE Vec<N, P>& operator+=(Vec<N, P>& a, const Vec<N, P>& b) {
  return a = a + b;
}
template <class N, int P>
EXACT_INLINE Vec<N, P>& operator-=(Vec<N, P>& a, const Vec<N, P>& b) {
  return a = a - b;
}
template <class N, int P>
EXACT_INLINE Vec<N, P> splat(double x) {
  EXACT_PARTS(N{} + x);
}
#undef EXACT_PARTS

// 1.5 * 2^52: adding and subtracting it rounds |x| < 2^51 to the nearest integer.
constexpr double kRound = 6755399441055744.0;

template <class N, int P>
struct Moduli {
  Vec<N, P> p;
  Vec<N, P> pinv;
};

// x - round(x / p) p for an integer |x| < 2^53 - 2^26: exact, |result| <= p/2 + 4. Here and
// below every product and sum is an exact integer, so a compiler that fuses a multiply and an
// add changes nothing.
template <class N, int P>
EXACT_INLINE Vec<N, P> reduce(const Vec<N, P>& x, const Moduli<N, P>& m) {
  const Vec<N, P> q = (x * m.pinv + kRound) - kRound;
  return x - q * m.p;
}

template <class N, int P>
struct Batch {
  Vec<N, P> a[kMaxN][kMaxN];
  Vec<N, P> l[kMaxN][kMaxN];  // l[i][r]: row r of column i of L, scaled to l[i][i] = 1
  Vec<N, P> h[kMaxN][kMaxN];  // upper Hessenberg: h[i][j] for i <= j + 1
  // poly[m][d]: coefficient of y^d of det(yI - leading m x m block of H)
  Vec<N, P> poly[kMaxN + 1][kMaxN + 1];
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
template <class N, int P>
void reduceEntries(const fmpz_mat_t a, long n, const Chunks* chunks, const Moduli<N, P>& m,
                   const mp_limb_t* lanePrimes, Batch<N, P>& b) {
  if (chunks == nullptr) {
    for (long r = 0; r < n; ++r)
      for (long c = 0; c < n; ++c)
        for (int l = 0; l < Vec<N, P>::kLanes; ++l) {
          const mp_limb_t x = fmpz_fdiv_ui(fmpz_mat_entry(a, r, c), lanePrimes[l]);
          b.a[r][c].set(l, static_cast<double>(x));
        }
    for (long r = 0; r < n; ++r)
      for (long c = 0; c < n; ++c) b.a[r][c] = reduce(b.a[r][c], m);
    return;
  }
  // power[t] = 2^(24 t) modulo p.
  Vec<N, P> power[kMaxChunks];
  const double chunkBase = static_cast<double>(UWORD(1) << kChunkBits);
  power[0] = splat<N, P>(1);
  for (int t = 1; t < chunks->count; ++t) power[t] = reduce(chunkBase * power[t - 1], m);
  for (long r = 0; r < n; ++r)
    for (long c = 0; c < n; ++c) {
      const double* x = chunks->c[r * n + c];
      Vec<N, P> s = splat<N, P>(0);
      for (int t = 0; t < chunks->count; ++t) s += x[t] * power[t];
      b.a[r][c] = reduce(s, m);
    }
}

// One lane's zero at v[j + 1] (v the rest of A l_j): a later row of v that is not zero there
// trades places with row j + 1 in A (rows and columns, so A stays similar), in l_0..l_j and in v.
// False when there is none.
template <class N, int P>
void swapLane(Vec<N, P>& x, Vec<N, P>& y, int lane) {
  const double t = x.get(lane);
  x.set(lane, y.get(lane));
  y.set(lane, t);
}

template <class N, int P>
bool swapPivot(Batch<N, P>& b, Vec<N, P>* v, long n, long j, int lane) {
  for (long r = j + 2; r < n; ++r) {
    if (v[r].get(lane) == 0) continue;
    const long s = j + 1;
    for (long c = 0; c < n; ++c) swapLane(b.a[s][c], b.a[r][c], lane);
    for (long c = 0; c < n; ++c) swapLane(b.a[c][s], b.a[c][r], lane);
    for (long i = 0; i <= j; ++i) swapLane(b.l[i][s], b.l[i][r], lane);
    swapLane(v[s], v[r], lane);
    return true;
  }
  return false;
}

// H = L^-1 A L upper Hessenberg, L lower triangular with l_0 = e_0, column by column from
// A L = L H: A l_j = sum_{i <= j} h_ij l_i + l_{j+1}. The h_ij come out of the triangle of L
// (row i of l_0..l_j), what remains below row j is l_{j+1} itself, so the subdiagonal of H is 1
// (0 in a lane where the rest is zero: there l_{j+1} = e_{j+1}). Every entry is a sum of
// products reduced once: about n^3 / 2 products for A l_j and n^3 / 3 for the triangle, against
// n^3 / 3 products reduced one by one and n^3 / 2 more in the elimination that works on A
// itself. The triangle works with the columns scaled to l_i[i] = 1, so that its chain of
// dependent reductions (one per row) has no division in it.
template <class N, int P>
void hessenberg(Batch<N, P>& b, long n, const Moduli<N, P>& m, const Vec<N, P>* exponentBits) {
  Vec<N, P> al[kMaxN];        // A l_j
  Vec<N, P> diagonal[kMaxN];  // 1 / l_i[i]
  for (long r = 0; r < n; ++r) {
    b.l[0][r] = splat<N, P>(r == 0);
    al[r] = b.a[r][0];
  }
  diagonal[0] = splat<N, P>(1);
  for (long j = 0; j < n; ++j) {
    Vec<N, P> v[kMaxN];
    for (long r = 0; r < n; ++r) v[r] = al[r];
    for (long i = 0; i <= j; ++i) {
      const Vec<N, P> g = reduce(v[i], m);  // h_ij l_i[i]
      for (long r = i + 1; r < n; ++r) v[r] -= g * b.l[i][r];
      b.h[i][j] = reduce(g * diagonal[i], m);
    }
    if (j + 1 == n) break;
    for (long r = j + 1; r < n; ++r) v[r] = reduce(v[r], m);
    b.h[j + 1][j] = splat<N, P>(1);
    for (int lane = 0; lane < Vec<N, P>::kLanes; ++lane)
      if (v[j + 1].get(lane) == 0 && !swapPivot(b, v, n, j, lane)) {
        v[j + 1].set(lane, 1);
        b.h[j + 1][j].set(lane, 0);
      }
    // 1 / l_{j+1}[j+1] = v^(p-2) is a chain of 25 dependent squarings (the products beside them,
    // right to left); A l_{j+1} goes along with it, so that the processor has independent work
    // while each product waits for the one before.
    const long steps = std::max<long>(kPrimeBits, n);
    Vec<N, P> inv = splat<N, P>(1), power = v[j + 1];
    for (long t = 0; t < steps; ++t) {
      if (t < kPrimeBits) {
        inv += exponentBits[t] * (reduce(inv * power, m) - inv);
        power = reduce(power * power, m);
      }
      if (t < n) {
        Vec<N, P> s = b.a[t][j + 1] * v[j + 1];
        for (long c = j + 2; c < n; ++c) s += b.a[t][c] * v[c];
        al[t] = reduce(s, m);
      }
    }
    diagonal[j + 1] = inv;
    Vec<N, P>* next = b.l[j + 1];  // l_{j+1} / l_{j+1}[j+1]
    for (long r = 0; r <= j; ++r) next[r] = splat<N, P>(0);
    next[j + 1] = splat<N, P>(1);
    for (long r = j + 2; r < n; ++r) next[r] = reduce(v[r] * inv, m);
  }
}

// det(yI - H) of the upper Hessenberg H (subdiagonal 0 or 1) by expansion along the last
// column: with P_0 = 1, P_m = (y - h[m-1][m-1]) P_{m-1}
//                             - sum_{i=1}^{m-1} h[i-1][m-1] h[i][i-1] ... h[m-1][m-2] P_{i-1};
// the products of the subdiagonal are 0 or 1 and need no reduction.
template <class N, int P>
void hessenbergPolynomial(Batch<N, P>& b, long n, const Moduli<N, P>& m) {
  b.poly[0][0] = splat<N, P>(1);
  Vec<N, P> product[kMaxN];
  for (long k = 1; k <= n; ++k) {
    Vec<N, P> sum[kMaxN + 1];
    for (long d = 0; d <= k; ++d) sum[d] = splat<N, P>(0);
    for (long d = 0; d < k; ++d) {
      sum[d + 1] += b.poly[k - 1][d];
      sum[d] -= b.h[k - 1][k - 1] * b.poly[k - 1][d];
    }
    // product[i] = h[i][i-1] ... h[k-1][k-2], each from its value for k - 1.
    for (long i = 1; i < k - 1; ++i) product[i] = product[i] * b.h[k - 1][k - 2];
    if (k >= 2) product[k - 1] = b.h[k - 1][k - 2];
    for (long i = k - 1; i >= 1; --i) {
      const Vec<N, P> t = b.h[i - 1][k - 1] * product[i];
      for (long d = 0; d < i; ++d) sum[d] -= t * b.poly[i - 1][d];
    }
    for (long d = 0; d <= k; ++d) b.poly[k][d] = reduce(sum[d], m);
  }
}

// The residues for primes[0..count-1], P vectors of primes at a time (the last batch filled up
// with copies of the last prime).
template <class N, int P>
EXACT_INLINE void residuesWith(const fmpz_mat_t a, long n, const Chunks* chunks,
                               const mp_limb_t* primes, long count, mp_limb_t* residues,
                               long stride) {
  constexpr int kLanes = Vec<N, P>::kLanes;
  Batch<N, P> b;
  for (long first = 0; first < count; first += kLanes) {
    mp_limb_t lanePrimes[kLanes];
    Moduli<N, P> m;
    Vec<N, P> exponentBits[kPrimeBits];
    for (int l = 0; l < kLanes; ++l) {
      lanePrimes[l] = primes[std::min(first + l, count - 1)];
      const double p = static_cast<double>(lanePrimes[l]);
      m.p.set(l, p);
      m.pinv.set(l, 1.0 / p);
      for (int bit = 0; bit < kPrimeBits; ++bit)
        exponentBits[bit].set(l, static_cast<double>(((lanePrimes[l] - 2) >> bit) & 1));
    }
    reduceEntries(a, n, chunks, m, lanePrimes, b);
    hessenberg(b, n, m, exponentBits);
    hessenbergPolynomial(b, n, m);
    for (int l = 0; l < kLanes && first + l < count; ++l)
      for (long k = 0; k <= n; ++k) {
        const double x = b.poly[n][k].get(l);
        residues[k * stride + first + l] = static_cast<mp_limb_t>(x < 0 ? x + m.p.get(l) : x);
      }
  }
}

// Batches of 8 primes, then the rest in one batch of 1, 2 or 4 vectors.
template <class N>
EXACT_INLINE void residuesOn(const fmpz_mat_t a, long n, const Chunks* chunks,
                             const mp_limb_t* primes, long count, mp_limb_t* residues,
                             long stride) {
  constexpr int kWidth = sizeof(N) / sizeof(double);
  constexpr int kParts = kMaxLanes / kWidth;
  const long full = count / kMaxLanes * kMaxLanes;
  residuesWith<N, kParts>(a, n, chunks, primes, full, residues, stride);
  const long rest = count - full;
  if (rest == 0) return;
  primes += full;
  residues += full;
  if (rest <= kWidth)
    residuesWith<N, 1>(a, n, chunks, primes, rest, residues, stride);
  else if (rest <= 2 * kWidth)
    residuesWith<N, 2>(a, n, chunks, primes, rest, residues, stride);
  else
    residuesWith<N, kParts>(a, n, chunks, primes, rest, residues, stride);
}

typedef double Sse2 __attribute__((vector_size(16)));
__attribute__((flatten)) void residuesBaseline(const fmpz_mat_t a, long n, const Chunks* chunks,
                                               const mp_limb_t* primes, long count,
                                               mp_limb_t* residues, long stride) {
  residuesOn<Sse2>(a, n, chunks, primes, count, residues, stride);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define EXACT_AVX2 1
typedef double Avx __attribute__((vector_size(32)));
__attribute__((target("avx2"), flatten)) void residuesAvx2(const fmpz_mat_t a, long n,
                                                           const Chunks* chunks,
                                                           const mp_limb_t* primes, long count,
                                                           mp_limb_t* residues, long stride) {
  residuesOn<Avx>(a, n, chunks, primes, count, residues, stride);
}
#endif

}  // namespace

std::vector<mp_limb_t> charpolyPrimes(double bits) {
  // The largest primes below 2^kPrimeBits, descending, with the running sums of their
  // logarithms, found as far as a bound has asked and kept (one table per thread, no lock):
  // the search is a few microseconds of every analysis otherwise.
  struct Table {
    std::vector<mp_limb_t> primes;
    std::vector<double> have{0};  // have[k]: the sum over primes[0..k-1]
    mp_limb_t next = (UWORD(1) << kPrimeBits) - 1;
  };
  thread_local Table table;
  // A margin far beyond the rounding of the logarithms keeps the product above the bound. The
  // primes between 2^24 and 2^25 give some 25 million bits, far beyond any bound at order 20.
  const double wanted = bits + 1 + 1e-6;
  for (; table.have.back() <= wanted && table.next > UWORD(1) << 24; table.next -= 2) {
    if (!n_is_prime(table.next)) continue;
    table.primes.push_back(table.next);
    table.have.push_back(table.have.back() + std::log2(static_cast<double>(table.next)));
  }
  std::size_t k = 0;
  while (k < table.primes.size() && table.have[k] <= wanted) ++k;
  std::vector<mp_limb_t> primes(table.primes.begin(), table.primes.begin() + static_cast<long>(k));
  std::reverse(primes.begin(), primes.end());
  return primes;
}

void charpolyResidues(const fmpz_mat_t a, long n, const mp_limb_t* primes, long count,
                      mp_limb_t* residues, long stride) {
  if (n < 1 || n > kMaxN) return;
#ifdef EXACT_AVX2
  if (__builtin_cpu_supports("avx2")) {
    Chunks chunks;
    const Chunks* byChunks = chunksOf(a, n, chunks) ? &chunks : nullptr;
    residuesAvx2(a, n, byChunks, primes, count, residues, stride);
    return;
  }
#endif
  charpolyResiduesBaseline(a, n, primes, count, residues, stride);
}

void charpolyResiduesBaseline(const fmpz_mat_t a, long n, const mp_limb_t* primes, long count,
                              mp_limb_t* residues, long stride) {
  if (n < 1 || n > kMaxN) return;
  Chunks chunks;
  const Chunks* byChunks = chunksOf(a, n, chunks) ? &chunks : nullptr;
  residuesBaseline(a, n, byChunks, primes, count, residues, stride);
}

void charpolyFromResidues(fmpz_poly_t c, long n, const mp_limb_t* primes, long count,
                          const mp_limb_t* residues) {
  fmpz_comb_t comb;
  fmpz_comb_temp_t temp;
  fmpz_comb_init(comb, primes, count);
  fmpz_comb_temp_init(temp, comb);
  fmpz_poly_fit_length(c, n + 1);
  _fmpz_poly_set_length(c, n + 1);
  for (long k = 0; k <= n; ++k)
    fmpz_multi_CRT_ui(c->coeffs + k, residues + k * count, comb, temp, 1);
  _fmpz_poly_normalise(c);
  fmpz_comb_temp_clear(temp);
  fmpz_comb_clear(comb);
}

void characteristicPolynomial(fmpz_poly_t c, const fmpz_mat_t a, long n) {
  fmpz_mat_t window;
  fmpz_mat_window_init(window, a, 0, 0, n, n);
  const slong bits = FLINT_ABS(fmpz_mat_max_bits(window));
  if (n < 4 || bits == 0) {
    fmpz_mat_charpoly(c, window);
    fmpz_mat_window_clear(window);
    return;
  }
  // The coefficient bound of Dumas, Pernet and Wan: for n >= 4 and entries at most B in
  // modulus, fewer than n/2 (log2 n + 2 log2 B + 1.6669) bits; the primes' product exceeds
  // twice it, for the symmetric remainders.
  const double bound =
      n / 2.0 * (std::log2(static_cast<double>(n)) + 2.0 * static_cast<double>(bits) + 1.6669);
  const std::vector<mp_limb_t> primes = charpolyPrimes(bound + 1);
  const long count = static_cast<long>(primes.size());
  std::vector<mp_limb_t> residues(static_cast<std::size_t>((n + 1) * count));
  charpolyResidues(window, n, primes.data(), count, residues.data(), count);
  charpolyFromResidues(c, n, primes.data(), count, residues.data());
  fmpz_mat_window_clear(window);
}

}  // namespace exact::internal
