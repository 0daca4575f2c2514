// The matrix as exact rationals. A typed 0.1 is stored as the Real nearest to 1/10, so the cell
// is taken as the simplest fraction that rounds to it (when one of modest size exists); other
// cells, results of earlier computations above all, are taken as their exact binary value.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "exact/internal.h"

static_assert(LDBL_MANT_DIG == 64, "Real is the x87 80-bit format");

namespace exact::internal {
namespace {

constexpr int kMantissaBits = 64;
constexpr long kMinExponent = LDBL_MIN_EXP - 1;  // -16382: the exponent of the smallest normal
constexpr long kMaxExponent = LDBL_MAX_EXP - 1;  // 16383

// x = mant * 2^exp exactly, mant a signed integer of at most 64 bits.
void binaryValue(Real x, fmpz_t mant, long& exp) {
  int e = 0;
  const Real f = std::frexp(std::fabs(x), &e);  // f in [0.5, 1)
  const auto m = static_cast<std::uint64_t>(std::ldexp(f, kMantissaBits));
  fmpz_set_ui(mant, m);
  if (x < 0) fmpz_neg(mant, mant);
  exp = e - kMantissaBits;
}

// An arf with at most 64 significant bits, scaled by 2^shift, as a Real.
Real arfToReal(const arf_t r, long shift) {
  if (arf_is_zero(r)) return 0;
  Fmpz man, e;
  arf_get_fmpz_2exp(man.v, e.v, r);
  if (!fmpz_fits_si(e.v))
    return fmpz_sgn(e.v) > 0 ? (fmpz_sgn(man.v) < 0 ? -HUGE_VALL : HUGE_VALL)
                             : (fmpz_sgn(man.v) < 0 ? -0.0L : 0.0L);
  const long exp = fmpz_get_si(e.v) + shift;
  const bool negative = fmpz_sgn(man.v) < 0;
  fmpz_abs(man.v, man.v);
  const long top = exp + static_cast<long>(fmpz_bits(man.v)) - 1;
  if (top > kMaxExponent) return negative ? -HUGE_VALL : HUGE_VALL;
  const Real m = static_cast<Real>(fmpz_get_ui(man.v));
  const Real v = std::ldexp(m, static_cast<int>(exp < -20000 ? -20000 : exp));
  return negative ? -v : v;
}

// The exact binary value of a finite x.
void binaryExact(Real x, fmpq_t out) {
  Fmpz mant, one;
  long exp = 0;
  binaryValue(x, mant.v, exp);
  fmpz_one(one.v);
  fmpq_set_fmpz_frac(out, mant.v, one.v);
  if (exp >= 0)
    fmpq_mul_2exp(out, out, static_cast<ulong>(exp));
  else
    fmpq_div_2exp(out, out, static_cast<ulong>(-exp));
}

// The fraction p/q with the smallest q <= kMaxCellDenominator whose rounding is x (0 < |x|,
// not an integer, not a power of two, |x| < 2^42), found among the convergents and
// semiconvergents of x's continued fraction: the rounding interval of such an x is symmetric,
// so the simplest fraction in it is nearer to x than every fraction of a smaller denominator, a
// best approximation, and those are convergents or semiconvergents. The expansion is exact
// (x = m / 2^k in 128-bit integers); whether p/q rounds to x is one correctly rounded division
// (p and q are exact in a Real, and p/q is never a tie). False when no such fraction exists.
__extension__ typedef unsigned __int128 U128;

bool smallFraction(Real x, std::int64_t& pOut, std::int64_t& qOut) {
  using U = U128;
  int e = 0;
  const Real f = std::frexp(std::fabs(x), &e);
  const auto m = static_cast<std::uint64_t>(std::ldexp(f, kMantissaBits));
  const int k = kMantissaBits - e;  // |x| = m / 2^k, k > 0 for a non-integer
  if (k <= 0 || k > 126) return false;
  U num = m, den = static_cast<U>(1) << k;
  const auto rounds = [&](std::int64_t p, std::int64_t q) {
    return static_cast<Real>(p) / static_cast<Real>(q) == std::fabs(x);
  };
  // Convergents h/k of |x|: h_(-1)/k_(-1) = 1/0, h_(-2)/k_(-2) = 0/1.
  std::int64_t h2 = 0, k2 = 1, h1 = 1, k1 = 0;
  while (den != 0) {
    const U a = num / den;
    const U rest = num - a * den;
    // Semiconvergents (t h1 + h2) / (t k1 + k2) for t = 1..a approach |x| monotonically, so the
    // first that rounds to x is found by bisection over t.
    const std::int64_t limit = k1 == 0 ? 0 : (kMaxCellDenominator - k2) / k1;
    const U tMax = a < static_cast<U>(limit < 0 ? 0 : limit) || k1 == 0 ? a : static_cast<U>(limit);
    if (k1 != 0 && tMax >= 1) {
      const auto inside = [&](U t) {
        return rounds(static_cast<std::int64_t>(t) * h1 + h2,
                      static_cast<std::int64_t>(t) * k1 + k2);
      };
      if (inside(tMax)) {
        U lo = 1, hi = tMax;
        while (lo < hi) {
          const U mid = lo + (hi - lo) / 2;
          if (inside(mid))
            hi = mid;
          else
            lo = mid + 1;
        }
        pOut = static_cast<std::int64_t>(lo) * h1 + h2;
        qOut = static_cast<std::int64_t>(lo) * k1 + k2;
        return true;
      }
    }
    if (k1 != 0 && a > tMax) return false;  // the next convergent's denominator is too large
    const U hNext = a * static_cast<U>(h1) + static_cast<U>(h2);
    const U kNext = a * static_cast<U>(k1) + static_cast<U>(k2);
    if (kNext > static_cast<U>(kMaxCellDenominator) || hNext > (static_cast<U>(1) << 62))
      return false;
    h2 = h1;
    k2 = k1;
    h1 = static_cast<std::int64_t>(hNext);
    k1 = static_cast<std::int64_t>(kNext);
    if (k1 != 0 && rounds(h1, k1)) {
      pOut = h1;
      qOut = k1;
      return true;
    }
    num = den;
    den = rest;
  }
  return false;
}

}  // namespace

void realToArf(Real x, arf_t out) {
  if (x == 0 || !std::isfinite(x)) {
    arf_zero(out);
    return;
  }
  Fmpz mant, e;
  long exp = 0;
  binaryValue(x, mant.v, exp);
  fmpz_set_si(e.v, exp);
  arf_set_fmpz_2exp(out, mant.v, e.v);
}

void realsToAcb(Real re, Real im, acb_ptr out) {
  Arf t;
  realToArf(re, t.v);
  arb_set_arf(acb_realref(out), t.v);
  realToArf(im, t.v);
  arb_set_arf(acb_imagref(out), t.v);
}

long exponentBound(arb_srcptr x) {
  return arf_is_zero(arb_midref(x)) ? -ARF_PREC_EXACT : arf_abs_bound_lt_2exp_si(arb_midref(x));
}
long exponentBound(acb_srcptr x) {
  return std::max(exponentBound(acb_realref(x)), exponentBound(acb_imagref(x)));
}

namespace {

// Rounds the exact value given by `round` (which rounds to `prec` bits) to the nearest Real.
template <class Round>
Real roundToReal(Round round, long shift) {
  Arf r;
  round(r.v, kMantissaBits);
  if (arf_is_zero(r.v)) return 0;
  const long top = arf_abs_bound_lt_2exp_si(r.v) - 1 + shift;
  if (top < kMinExponent) {
    // Subnormal: round once more from the exact value at the precision left there.
    const long prec = kMantissaBits - (kMinExponent - top);
    if (prec < 1) return arf_sgn(r.v) < 0 ? -0.0L : 0.0L;
    round(r.v, prec);
  }
  return arfToReal(r.v, shift);
}

}  // namespace

Real nearestReal(const fmpq_t q, long shift) {
  return roundToReal(
      [&](arf_t r, long prec) {
        arf_fmpz_div_fmpz(r, fmpq_numref(q), fmpq_denref(q), prec, ARF_RND_NEAR);
      },
      shift);
}

Real nearestReal(const fmpz_t z, long shift) {
  return roundToReal([&](arf_t r, long prec) { arf_set_round_fmpz(r, z, prec, ARF_RND_NEAR); },
                     shift);
}

Real nearestReal(const arf_t x, long shift) {
  return roundToReal([&](arf_t r, long prec) { arf_set_round(r, x, prec, ARF_RND_NEAR); }, shift);
}

Real upperReal(const arf_t x) {
  Arf r;
  arf_set_round(r.v, x, kMantissaBits, ARF_RND_UP);
  const Real v = arfToReal(r.v, 0);
  // A value below the normal range is bounded by the smallest normal.
  return arf_sgn(r.v) > 0 && v < LDBL_MIN ? LDBL_MIN : v;
}

void exactCellBySearch(Real x, fmpq_t out) {
  binaryExact(x, out);
  if (x == std::trunc(x)) return;  // integers stay themselves
  // No fraction passes the tests below for these, so the search is skipped: below 2^-21 every
  // fraction in the interval has q > 2^20, from 2^42 on its width times q^2 is at least 2.
  const Real size = std::fabs(x);
  if (size < 0x1p-21L || size >= 0x1p42L) return;
  // Every real strictly between the midpoints to the neighbouring Reals rounds to x.
  const Real below = std::nextafter(x, -HUGE_VALL), above = std::nextafter(x, HUGE_VALL);
  Fmpq lo, hi, mid;
  binaryExact(below, lo.v);
  binaryExact(above, hi.v);
  fmpq_add(lo.v, lo.v, out);
  fmpq_div_2exp(lo.v, lo.v, 1);
  fmpq_add(hi.v, hi.v, out);
  fmpq_div_2exp(hi.v, hi.v, 1);
  fmpq_simplest_between(mid.v, lo.v, hi.v);
  if (fmpz_cmp_si(fmpq_denref(mid.v), kMaxCellDenominator) > 0) return;
  // Only a fraction that is a surprise counts: where the interval is wide (large cells), some
  // fraction with a small denominator lies in it by chance. q^2 times the width bounds the
  // chance of that.
  Fmpq chance;
  fmpq_sub(chance.v, hi.v, lo.v);
  fmpq_mul_fmpz(chance.v, chance.v, fmpq_denref(mid.v));
  fmpq_mul_fmpz(chance.v, chance.v, fmpq_denref(mid.v));
  fmpq_mul_2exp(chance.v, chance.v, kChanceBits);
  if (fmpz_cmp(fmpq_numref(chance.v), fmpq_denref(chance.v)) > 0) return;
  // The interval is open at both ends: a midpoint is a tie, which may round away from x.
  if (fmpq_equal(mid.v, lo.v) || fmpq_equal(mid.v, hi.v)) return;
  fmpq_set(out, mid.v);
}

namespace {

// exactCell's value where it is an integer below 2^62 or a small fraction: p/q in lowest terms
// (q > 0); false where the other rules give it (a binary value, the general search).
bool smallCell(Real x, std::int64_t& p, std::int64_t& q) {
  const Real size = std::fabs(x);
  if (x == std::trunc(x)) {  // integers stay themselves
    if (!(size < 0x1p62L)) return false;
    p = static_cast<std::int64_t>(x);
    q = 1;
    return true;
  }
  if (size < 0x1p-21L || size >= 0x1p42L) return false;  // as exactCellBySearch
  int e = 0;
  const Real f = std::frexp(size, &e);
  if (f == 0.5L) {
    // A power of two 2^(e - 1) below 1 (from 2^-21): no fraction of a denominator below its
    // own lies in its rounding interval, so the general search gives it exactly.
    p = x < 0 ? -1 : 1;
    q = std::int64_t{1} << (1 - e);
    return true;
  }
  std::int64_t a = 0, b = 0;
  // The chance rule: q^2 times the interval's width 2^(e - 64) at most 2^-kChanceBits.
  const long room = 64 - e - static_cast<long>(kChanceBits);
  if (!smallFraction(x, a, b) ||
      (room < 62 && static_cast<U128>(b) * static_cast<U128>(b) > (static_cast<U128>(1) << room)))
    return false;
  const std::int64_t g = std::gcd(a, b);
  p = (x < 0 ? -a : a) / g;
  q = b / g;
  return true;
}

// The common case of integer or small fractional cells: the same form as the general path
// gives (the power of two common to the cells as shift, den the least common multiple of the
// odd denominators left) in 64-bit arithmetic, without rational arithmetic per cell. False
// where a cell takes the other rules or a number would pass 2^62.
bool smallMatrix(const Matrix& m, ExactMatrix& out) {
  const int n = m.rows;
  std::array<std::array<std::int64_t, kMaxOrder>, kMaxOrder> num{}, den{};
  long shift = 0;
  bool any = false, integers = true;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (!smallCell(m.cells[i][j], num[i][j], den[i][j])) return false;
      integers = integers && den[i][j] == 1;
      if (num[i][j] == 0) continue;
      const long v = __builtin_ctzll(static_cast<unsigned long long>(num[i][j])) -
                     __builtin_ctzll(static_cast<unsigned long long>(den[i][j]));
      if (!any || v < shift) shift = v;
      any = true;
    }
  __extension__ typedef __int128 I128;
  constexpr I128 kLimit = I128{1} << 62;
  I128 common = 1;
  if (integers) {  // den 1, and every cell a multiple of 2^shift
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) num[i][j] /= std::int64_t{1} << shift;
  } else {
    // Each cell over 2^shift: p 2^(-shift) / q with q's powers of two cancelled (p is odd where
    // q is even, and shift is at most the cell's own power of two).
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        std::int64_t& p = num[i][j];
        std::int64_t& q = den[i][j];
        if (p == 0) {
          q = 1;
          continue;
        }
        const int t = __builtin_ctzll(static_cast<unsigned long long>(q));
        q >>= t;
        const long up = -shift - t;  // >= 0 unless q is odd and shift > 0
        if (up >= 62) return false;
        const I128 scaled = up >= 0 ? static_cast<I128>(p) * (I128{1} << up) : p / (I128{1} << -up);
        if (scaled >= kLimit || scaled <= -kLimit) return false;
        p = static_cast<std::int64_t>(scaled);
        common = common / std::gcd(static_cast<std::int64_t>(common), q) * q;
        if (common >= kLimit) return false;
      }
  }
  fmpz_set_si(out.den.v, static_cast<slong>(common));
  fmpz_mat_zero(out.a.v);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const I128 cell = static_cast<I128>(num[i][j]) * (common / den[i][j]);
      if (cell >= kLimit || cell <= -kLimit) return false;
      fmpz_set_si(fmpz_mat_entry(out.a.v, i, j), static_cast<slong>(cell));
    }
  out.n = n;
  out.shift = shift;
  return true;
}

}  // namespace

void exactCell(Real x, fmpq_t out) {
  std::int64_t p = 0, q = 1;
  if (smallCell(x, p, q)) {
    fmpq_set_si(out, p, static_cast<ulong>(q));
    return;
  }
  binaryExact(x, out);
}

bool exactMatrix(const Matrix& m, ExactMatrix& out) {
  const int n = m.rows;
  if (n < 1 || n > kMaxOrder || m.cols != m.rows) return false;
  if (smallMatrix(m, out)) return true;
  std::array<std::array<Fmpq, kMaxOrder>, kMaxOrder> q;
  bool any = false;
  long shift = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const Real x = m.cells[i][j];
      if (!std::isfinite(x)) return false;
      exactCell(x, q[i][j].v);
      if (fmpq_is_zero(q[i][j].v)) continue;
      const long v = static_cast<long>(fmpz_val2(fmpq_numref(q[i][j].v))) -
                     static_cast<long>(fmpz_val2(fmpq_denref(q[i][j].v)));
      if (!any || v < shift) shift = v;
      any = true;
    }
  // Cells over 2^shift have odd denominators; their common one is den.
  fmpz_one(out.den.v);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      fmpq_t& c = q[i][j].v;
      if (shift > 0) fmpq_div_2exp(c, c, static_cast<ulong>(shift));
      if (shift < 0) fmpq_mul_2exp(c, c, static_cast<ulong>(-shift));
      fmpz_lcm(out.den.v, out.den.v, fmpq_denref(c));
    }
  if (fmpz_bits(out.den.v) > kMaxExactBits) return false;
  fmpz_mat_zero(out.a.v);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      fmpz* cell = fmpz_mat_entry(out.a.v, i, j);
      fmpz_divexact(cell, out.den.v, fmpq_denref(q[i][j].v));
      fmpz_mul(cell, cell, fmpq_numref(q[i][j].v));
      if (fmpz_bits(cell) > kMaxExactBits) return false;
    }
  out.n = n;
  out.shift = shift;
  return true;
}

}  // namespace exact::internal
