// Jordan chains of an irrational or complex eigenvalue in multiple precision. The root is
// refined by Newton's method on its exact factor g to kPrecision bits, and everything else is
// exact integer data: B = a - y I (y the root of g, M - lambda I = 2^shift / den B), its powers,
// null spaces of the known dimensions (complete pivoting, the smallest pivots taken as the
// zeros), chains as products. Rounded only at the end, the chains satisfy M Q = Q J to the
// rounding of their cells, however long the blocks; long double arithmetic loses a factor of
// the condition number per level. One template serves real roots (arb) and complex ones (acb).
#include <acb_poly.h>
#include <arb_poly.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

#include "exact/internal.h"

namespace exact::internal {
namespace {

constexpr long kPrecision = 384;
// A computed value counts as zero below 2^-kZeroBits relative to its scale (exact zeros come
// out near 2^-kPrecision, true values far above).
constexpr long kZeroBits = kPrecision / 2;

// The operations the construction needs, for real and for complex numbers. Only midpoints
// are kept: the arithmetic is numeric, radii would only grow.
void mid(arb_ptr x) { mag_zero(arb_radref(x)); }
void mid(acb_ptr x) { acb_get_mid(x, x); }
void sub(arb_ptr r, arb_srcptr x, arb_srcptr y) { arb_sub(r, x, y, kPrecision); }
void sub(acb_ptr r, acb_srcptr x, acb_srcptr y) { acb_sub(r, x, y, kPrecision); }
void submul(arb_ptr r, arb_srcptr x, arb_srcptr y) { arb_submul(r, x, y, kPrecision); }
void submul(acb_ptr r, acb_srcptr x, acb_srcptr y) { acb_submul(r, x, y, kPrecision); }
void div(arb_ptr r, arb_srcptr x, arb_srcptr y) { arb_div(r, x, y, kPrecision); }
void div(acb_ptr r, acb_srcptr x, acb_srcptr y) { acb_div(r, x, y, kPrecision); }
void mul(arb_ptr r, arb_srcptr x, arb_srcptr y) { arb_mul(r, x, y, kPrecision); }
void mul(acb_ptr r, acb_srcptr x, acb_srcptr y) { acb_mul(r, x, y, kPrecision); }
void set(arb_ptr r, arb_srcptr x) { arb_set(r, x); }
void set(acb_ptr r, acb_srcptr x) { acb_set(r, x); }
void setInteger(arb_ptr r, const fmpz_t x) { arb_set_fmpz(r, x); }
void setInteger(acb_ptr r, const fmpz_t x) { acb_set_fmpz(r, x); }
void zero(arb_ptr r) { arb_zero(r); }
void zero(acb_ptr r) { acb_zero(r); }
void one(arb_ptr r) { arb_one(r); }
void one(acb_ptr r) { acb_one(r); }
void neg(arb_ptr r, arb_srcptr x) { arb_neg(r, x); }
void neg(acb_ptr r, acb_srcptr x) { acb_neg(r, x); }
bool isZero(arb_srcptr x) { return arf_is_zero(arb_midref(x)); }
bool isZero(acb_srcptr x) { return acb_is_zero(x); }
void conjugate(arb_ptr r, arb_srcptr x) { arb_set(r, x); }
void conjugate(acb_ptr r, acb_srcptr x) { acb_conj(r, x); }
// sum of x[k * xs] y[k * ys] for k < len.
void dot(arb_ptr r, arb_srcptr x, long xs, arb_srcptr y, long ys, long len) {
  arb_dot(r, nullptr, 0, x, xs, y, ys, len, kPrecision);
  mid(r);
}
void dot(acb_ptr r, acb_srcptr x, long xs, acb_srcptr y, long ys, long len) {
  acb_dot(r, nullptr, 0, x, xs, y, ys, len, kPrecision);
  mid(r);
}
// The larger part's magnitude, for pivoting.
void magnitude(arf_t r, arb_srcptr x) { arf_abs(r, arb_midref(x)); }
void magnitude(arf_t r, acb_srcptr x) {
  if (arf_cmpabs(arb_midref(acb_realref(x)), arb_midref(acb_imagref(x))) >= 0)
    arf_abs(r, arb_midref(acb_realref(x)));
  else
    arf_abs(r, arb_midref(acb_imagref(x)));
}
// An exponent bound of x: |x| < 2^result in each part; very negative for zero.
long bound(arb_srcptr x) {
  return isZero(x) ? -ARF_PREC_EXACT : arf_abs_bound_lt_2exp_si(arb_midref(x));
}
long bound(acb_srcptr x) { return std::max(bound(acb_realref(x)), bound(acb_imagref(x))); }

// An owned vector of numbers.
template <class T>
struct Vec;
template <>
struct Vec<arb_struct> {
  arb_ptr v;
  long n;
  explicit Vec(long len) : v(_arb_vec_init(len)), n(len) {}
  ~Vec() { _arb_vec_clear(v, n); }
  Vec(const Vec&) = delete;
  Vec& operator=(const Vec&) = delete;
};
template <>
struct Vec<acb_struct> {
  acb_ptr v;
  long n;
  explicit Vec(long len) : v(_acb_vec_init(len)), n(len) {}
  ~Vec() { _acb_vec_clear(v, n); }
  Vec(const Vec&) = delete;
  Vec& operator=(const Vec&) = delete;
};

// A square matrix in row-major order.
template <class T>
struct Square {
  long n;
  Vec<T> c;
  explicit Square(long order) : n(order), c(order * order) {}
  T* at(long i, long j) { return c.v + i * n + j; }
  const T* at(long i, long j) const { return c.v + i * n + j; }
  T* row(long i) { return c.v + i * n; }
  const T* row(long i) const { return c.v + i * n; }
};

template <class T>
long bound(const T* x, long n) {
  long best = -ARF_PREC_EXACT;
  for (long j = 0; j < n; ++j) best = std::max(best, bound(x + j));
  return best;
}

template <class T>
void product(const Square<T>& a, const Square<T>& b, Square<T>& out) {
  for (long i = 0; i < a.n; ++i)
    for (long j = 0; j < a.n; ++j) dot(out.at(i, j), a.row(i), 1, b.at(0, j), b.n, a.n);
}

template <class T>
void apply(const Square<T>& b, const T* x, T* y) {
  for (long i = 0; i < b.n; ++i) dot(y + i, b.row(i), 1, x, 1, b.n);
}

// Null vectors of x of the given count, rank n - count by complete pivoting: rows of `out`,
// each with a 1 at its free column.
template <class T>
bool forcedKernel(const Square<T>& x, long count, Square<T>& out) {
  const long n = x.n;
  Square<T> w(n);
  for (long k = 0; k < n * n; ++k) set(w.c.v + k, x.c.v + k);
  std::array<long, kMaxOrder> col{};
  for (long j = 0; j < n; ++j) col[j] = j;
  const long rank = n - count;
  Vec<T> factor(1);
  arf_t best, size;
  arf_init(best);
  arf_init(size);
  bool ok = true;
  for (long k = 0; k < rank && ok; ++k) {
    long bi = k, bj = k;
    arf_zero(best);
    for (long i = k; i < n; ++i)
      for (long j = k; j < n; ++j) {
        magnitude(size, w.at(i, col[j]));
        if (arf_cmp(size, best) > 0) {
          arf_set(best, size);
          bi = i;
          bj = j;
        }
      }
    if (arf_is_zero(best)) {
      ok = false;
      break;
    }
    for (long j = 0; j < n; ++j) std::swap(*w.at(k, j), *w.at(bi, j));
    std::swap(col[k], col[bj]);
    const T* pivot = w.at(k, col[k]);
    for (long i = 0; i < n; ++i) {
      if (i == k || isZero(w.at(i, col[k]))) continue;
      div(factor.v, w.at(i, col[k]), pivot);
      for (long j = 0; j < n; ++j) {
        submul(w.at(i, j), factor.v, w.at(k, j));
        mid(w.at(i, j));
      }
      zero(w.at(i, col[k]));
    }
  }
  arf_clear(best);
  arf_clear(size);
  if (!ok) return false;
  for (long f = 0; f < count; ++f) {
    const long t = col[rank + f];
    for (long j = 0; j < n; ++j) zero(out.at(f, j));
    one(out.at(f, t));
    for (long k = 0; k < rank; ++k) {
      T* x = out.at(f, col[k]);
      div(x, w.at(k, t), w.at(k, col[k]));
      neg(x, x);
      mid(x);
    }
  }
  return true;
}

// The eigenvectors chosen so far, orthonormalised (Gram-Schmidt twice): a new one is
// independent when its part outside their span is not zero at the working precision.
template <class T>
struct Span {
  long n;
  Square<T> q, qc;  // the orthonormal rows and their conjugates
  long count = 0;
  explicit Span(long order) : n(order), q(order), qc(order) {}

  bool addIfIndependent(const T* w) {
    if (count >= n) return false;
    Vec<T> r(n), coefficient(1), norm(1);
    for (long j = 0; j < n; ++j) set(r.v + j, w + j);
    const long before = bound(r.v, n);
    if (before == -ARF_PREC_EXACT) return false;
    for (int pass = 0; pass < 2; ++pass)
      for (long k = 0; k < count; ++k) {
        dot(coefficient.v, qc.row(k), 1, r.v, 1, n);
        for (long j = 0; j < n; ++j) {
          submul(r.v + j, coefficient.v, q.at(k, j));
          mid(r.v + j);
        }
      }
    const long after = bound(r.v, n);
    if (after == -ARF_PREC_EXACT || after < before - kZeroBits) return false;
    Vec<T> rc(n);
    for (long j = 0; j < n; ++j) conjugate(rc.v + j, r.v + j);
    dot(norm.v, rc.v, 1, r.v, 1, n);
    root(norm.v);
    for (long j = 0; j < n; ++j) {
      div(q.at(count, j), r.v + j, norm.v);
      mid(q.at(count, j));
      conjugate(qc.at(count, j), q.at(count, j));
    }
    ++count;
    return true;
  }
  static void root(arb_ptr x) { arb_sqrt(x, x, kPrecision); }
  static void root(acb_ptr x) { acb_sqrt(x, x, kPrecision); }
};

// y ~ the root of g near den (re + im i) / 2^shift, refined to kPrecision bits by Newton's
// method.
void refineRoot(const fmpz_poly_t g, Real re, Real im, const RootScale& scale, arb_ptr y) {
  arf_t t;
  arf_init(t);
  realToArf(re, t);
  arb_set_arf(y, t);
  arf_clear(t);
  (void)im;
  arb_mul_fmpz(y, y, scale.den, kPrecision);
  arb_mul_2exp_si(y, y, -scale.shift);
  mid(y);
  Vec<arb_struct> value(1), slope(1), step(1);
  arb_poly_t poly;
  arb_poly_init(poly);
  arb_poly_set_fmpz_poly(poly, g, kPrecision);
  for (long bits = 32; bits < 2 * kPrecision; bits *= 2) {
    arb_poly_evaluate2(value.v, slope.v, poly, y, kPrecision);
    if (arb_is_zero(slope.v)) break;
    arb_div(step.v, value.v, slope.v, kPrecision);
    arb_sub(y, y, step.v, kPrecision);
    mid(y);
  }
  arb_poly_clear(poly);
}

void refineRoot(const fmpz_poly_t g, Real re, Real im, const RootScale& scale, acb_ptr y) {
  arf_t t;
  arf_init(t);
  realToArf(re, t);
  arb_set_arf(acb_realref(y), t);
  realToArf(im, t);
  arb_set_arf(acb_imagref(y), t);
  arf_clear(t);
  acb_mul_fmpz(y, y, scale.den, kPrecision);
  acb_mul_2exp_si(y, y, -scale.shift);
  mid(y);
  Vec<acb_struct> value(1), slope(1), step(1);
  acb_poly_t poly;
  acb_poly_init(poly);
  acb_poly_set_fmpz_poly(poly, g, kPrecision);
  for (long bits = 32; bits < 2 * kPrecision; bits *= 2) {
    acb_poly_evaluate2(value.v, slope.v, poly, y, kPrecision);
    if (acb_is_zero(slope.v)) break;
    acb_div(step.v, value.v, slope.v, kPrecision);
    acb_sub(y, y, step.v, kPrecision);
    mid(y);
  }
  acb_poly_clear(poly);
}

// The nearest Real to x, a component of a vector whose entries are below 2^scaleBits. Where a
// fraction with a denominator below 2^kFractionBits lies within 2^(scaleBits - kCleanBits) of
// x, that fraction is the value (zeros and the fractions of Gaussian rational eigenvalues come
// out of the arithmetic that close, and a real number comes that close to so small a fraction
// only by a chance of about 2^(2 kFractionBits - kCleanBits)).
constexpr long kCleanBits = 320;
constexpr long kFractionBits = 96;
Real cleanRound(const arf_t x, long scaleBits) {
  if (arf_is_zero(x)) return 0;
  Fmpq v, lo, hi, q;
  arf_get_fmpq(v.v, x);
  fmpq_one(lo.v);
  if (scaleBits - kCleanBits >= 0)
    fmpq_mul_2exp(lo.v, lo.v, static_cast<ulong>(scaleBits - kCleanBits));
  else
    fmpq_div_2exp(lo.v, lo.v, static_cast<ulong>(kCleanBits - scaleBits));
  fmpq_add(hi.v, v.v, lo.v);
  fmpq_sub(lo.v, v.v, lo.v);
  fmpq_simplest_between(q.v, lo.v, hi.v);
  if (fmpz_bits(fmpq_denref(q.v)) <= kFractionBits) return nearestReal(q.v);
  return nearestReal(x);
}

// Rounds one chain vector: a real one to one row, a complex one to its real and imaginary
// parts (two rows).
bool roundRows(const arb_struct* w, long n, std::vector<std::array<Real, kMaxOrder>>& out) {
  const long scale = bound(w, n);
  std::array<Real, kMaxOrder> r{};
  for (long j = 0; j < n; ++j) {
    r[j] = cleanRound(arb_midref(w + j), scale);
    if (!std::isfinite(r[j])) return false;
  }
  out.push_back(r);
  return true;
}
bool roundRows(const acb_struct* w, long n, std::vector<std::array<Real, kMaxOrder>>& out) {
  const long scale = bound(w, n);
  std::array<Real, kMaxOrder> re{}, im{};
  for (long j = 0; j < n; ++j) {
    re[j] = cleanRound(arb_midref(acb_realref(w + j)), scale);
    im[j] = cleanRound(arb_midref(acb_imagref(w + j)), scale);
    if (!std::isfinite(re[j]) || !std::isfinite(im[j])) return false;
  }
  out.push_back(re);
  out.push_back(im);
  return true;
}

template <class T>
bool chains(const ExactMatrix& m, const fmpz_poly_t g, Real re, Real im, const RootScale& scale,
            int e, const std::array<std::uint8_t, kMaxOrder + 1>& blockCount,
            const std::array<std::uint8_t, kMaxOrder + 1>& nullity, Matrix& p) {
  const long n = m.n;
  constexpr long kRowsPerVector = std::is_same_v<T, acb_struct> ? 2 : 1;
  if (n < 1 || n > kMaxOrder || e < 1 || e > n || !std::isfinite(re) || !std::isfinite(im))
    return false;
  int total = 0;
  for (int s = 1; s <= e; ++s) total += s * blockCount[s];
  if (p.rows + kRowsPerVector * total > kMaxOrder) return false;

  Vec<T> y(1), c(1), w(n), next(n), scaled(n);
  refineRoot(g, re, im, scale, y.v);
  // c = 2^shift / den: M - lambda I = c B.
  setInteger(c.v, scale.den);
  Vec<T> unit(1);
  one(unit.v);
  div(c.v, unit.v, c.v);
  if constexpr (std::is_same_v<T, acb_struct>)
    acb_mul_2exp_si(c.v, c.v, scale.shift);
  else
    arb_mul_2exp_si(c.v, c.v, scale.shift);
  mid(c.v);
  Square<T> b(n), kernel(n);
  for (long i = 0; i < n; ++i)
    for (long j = 0; j < n; ++j) setInteger(b.at(i, j), fmpz_mat_entry(m.a.v, i, j));
  for (long i = 0; i < n; ++i) {
    sub(b.at(i, i), b.at(i, i), y.v);
    mid(b.at(i, i));
  }
  const long bBits = bound(b.c.v, n * n);
  const long cBits = bound(c.v) + 1;

  // B^1 .. B^e, each formed once.
  std::vector<std::unique_ptr<Square<T>>> powers;
  powers.push_back(nullptr);
  powers.push_back(std::make_unique<Square<T>>(n));
  for (long k = 0; k < n * n; ++k) set(powers[1]->c.v + k, b.c.v + k);
  for (int k = 2; k <= e; ++k) {
    powers.push_back(std::make_unique<Square<T>>(n));
    product(*powers[static_cast<std::size_t>(k - 1)], b, *powers[static_cast<std::size_t>(k)]);
  }

  Span<T> eigenvectors(n);
  std::vector<std::array<Real, kMaxOrder>> rows;
  for (int s = e; s >= 1; --s) {
    const int wanted = blockCount[s];
    if (wanted == 0) continue;
    const long dim = nullity[s];
    if (dim < 1 || dim > n || !forcedKernel(*powers[static_cast<std::size_t>(s)], dim, kernel))
      return false;
    int found = 0;
    for (long t = 0; t < dim && found < wanted; ++t) {
      // The chain from this top: q_s = v, q_k = c B q_(k+1); the eigenvector q_1 comes first.
      std::vector<std::unique_ptr<Vec<T>>> levels;
      for (int k = 0; k < s; ++k) levels.push_back(std::make_unique<Vec<T>>(n));
      for (long j = 0; j < n; ++j) set(levels[static_cast<std::size_t>(s - 1)]->v + j, kernel.at(t, j));
      for (int k = s - 2; k >= 0; --k) {
        apply(b, levels[static_cast<std::size_t>(k + 1)]->v, next.v);
        for (long j = 0; j < n; ++j) {
          mul(levels[static_cast<std::size_t>(k)]->v + j, next.v + j, c.v);
          mid(levels[static_cast<std::size_t>(k)]->v + j);
        }
      }
      // A top of lower height gives an eigenvector that is zero at this precision against the
      // size of the products; one in the span of the chosen eigenvectors extends no chain.
      const T* eigenvector = levels[0]->v;
      const long scaleBits =
          (s - 1) * (cBits + bBits) + bound(levels[static_cast<std::size_t>(s - 1)]->v, n);
      if (bound(eigenvector, n) < scaleBits - kZeroBits ||
          !eigenvectors.addIfIndependent(eigenvector))
        continue;
      const std::size_t mark = rows.size();
      bool finite = true;
      for (int k = 0; k < s && finite; ++k) finite = roundRows(levels[static_cast<std::size_t>(k)]->v, n, rows);
      if (!finite) {
        rows.resize(mark);
        return false;
      }
      ++found;
    }
    if (found < wanted) return false;
  }
  for (const auto& r : rows) {
    ++p.rows;
    p.cols = static_cast<std::uint8_t>(n);
    for (long j = 0; j < n; ++j) p.cell(p.rows, static_cast<int>(j) + 1) = r[j];
  }
  return true;
}

}  // namespace

bool preciseJordanChains(const ExactMatrix& m, const fmpz_poly_t g, Real root,
                         const RootScale& scale, int e,
                         const std::array<std::uint8_t, kMaxOrder + 1>& blockCount,
                         const std::array<std::uint8_t, kMaxOrder + 1>& nullity, Matrix& p) {
  return chains<arb_struct>(m, g, root, 0, scale, e, blockCount, nullity, p);
}

bool preciseComplexChains(const ExactMatrix& m, const fmpz_poly_t g, Real re, Real im,
                          const RootScale& scale, int e,
                          const std::array<std::uint8_t, kMaxOrder + 1>& blockCount,
                          const std::array<std::uint8_t, kMaxOrder + 1>& nullity, Matrix& p) {
  // Chains of the lower member a - b i: their real and imaginary parts x, y give the 2 x 2
  // layout [[a, -b], [b, a]] with M x = a x + b y, M y = -b x + a y.
  return chains<acb_struct>(m, g, re, -im, scale, e, blockCount, nullity, p);
}

}  // namespace exact::internal
