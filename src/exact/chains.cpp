// Jordan chains of an irrational or complex eigenvalue in multiple precision. The root is
// refined by Newton's method on its exact factor g to precision() bits, and everything else is
// exact integer data: B = a - y I (y the root of g, M - lambda I = 2^shift / den B), its powers,
// null spaces of the known dimensions (complete pivoting, the smallest pivots taken as the
// zeros), chains as products. Rounded only at the end, the chains satisfy M Q = Q J to the
// rounding of their cells, however long the blocks; long double arithmetic loses a factor of
// the condition number per level. One template serves real roots (arb) and complex ones (acb).
// Simple complex pairs, the common case, take a long double eigenvector by inverse iteration
// instead (complexEigenvector), checked at rounding level before it is used.
#include <acb_poly.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <complex>
#include <memory>
#include <type_traits>
#include <vector>

#include "exact/internal.h"

namespace exact::internal {
namespace {

// The working precision of one construction: 192 bits for eigenvectors alone, 64 more per
// level of the longest chain up to 384 (each level's null space loses about the bits of one
// more factor of B). Set by the construction for its own thread.
thread_local long precisionBits = 384;
long precision() {
  return precisionBits;
}
// A computed value counts as zero below 2^-zeroBits() relative to its scale (exact zeros come
// out near 2^-precision(), true values far above).
long zeroBits() {
  return precisionBits / 2;
}

// The operations the construction needs, for real and for complex numbers. Only midpoints
// are kept: the arithmetic is numeric, radii would only grow.
void mid(arb_ptr x) {
  mag_zero(arb_radref(x));
}
void mid(acb_ptr x) {
  acb_get_mid(x, x);
}
void sub(arb_ptr r, arb_srcptr x, arb_srcptr y) {
  arb_sub(r, x, y, precision());
}
void sub(acb_ptr r, acb_srcptr x, acb_srcptr y) {
  acb_sub(r, x, y, precision());
}
void submul(arb_ptr r, arb_srcptr x, arb_srcptr y) {
  arb_submul(r, x, y, precision());
}
void submul(acb_ptr r, acb_srcptr x, acb_srcptr y) {
  acb_submul(r, x, y, precision());
}
void addmul(arb_ptr r, arb_srcptr x, arb_srcptr y) {
  arb_addmul(r, x, y, precision());
}
void addmul(acb_ptr r, acb_srcptr x, acb_srcptr y) {
  acb_addmul(r, x, y, precision());
}
void div(arb_ptr r, arb_srcptr x, arb_srcptr y) {
  arb_div(r, x, y, precision());
}
void div(acb_ptr r, acb_srcptr x, acb_srcptr y) {
  acb_div(r, x, y, precision());
}
void mul(arb_ptr r, arb_srcptr x, arb_srcptr y) {
  arb_mul(r, x, y, precision());
}
void mul(acb_ptr r, acb_srcptr x, acb_srcptr y) {
  acb_mul(r, x, y, precision());
}
void set(arb_ptr r, arb_srcptr x) {
  arb_set(r, x);
}
void set(acb_ptr r, acb_srcptr x) {
  acb_set(r, x);
}
void setInteger(arb_ptr r, const fmpz_t x) {
  arb_set_fmpz(r, x);
}
void setInteger(acb_ptr r, const fmpz_t x) {
  acb_set_fmpz(r, x);
}
void zero(arb_ptr r) {
  arb_zero(r);
}
void zero(acb_ptr r) {
  acb_zero(r);
}
void one(arb_ptr r) {
  arb_one(r);
}
void one(acb_ptr r) {
  acb_one(r);
}
void neg(arb_ptr r, arb_srcptr x) {
  arb_neg(r, x);
}
void neg(acb_ptr r, acb_srcptr x) {
  acb_neg(r, x);
}
bool isZero(arb_srcptr x) {
  return arf_is_zero(arb_midref(x));
}
bool isZero(acb_srcptr x) {
  return acb_is_zero(x);
}
void conjugate(arb_ptr r, arb_srcptr x) {
  arb_set(r, x);
}
void conjugate(acb_ptr r, acb_srcptr x) {
  acb_conj(r, x);
}
// sum of x[k * xs] y[k * ys] for k < len.
void dot(arb_ptr r, arb_srcptr x, long xs, arb_srcptr y, long ys, long len) {
  arb_dot(r, nullptr, 0, x, xs, y, ys, len, precision());
  mid(r);
}
void dot(acb_ptr r, acb_srcptr x, long xs, acb_srcptr y, long ys, long len) {
  acb_dot(r, nullptr, 0, x, xs, y, ys, len, precision());
  mid(r);
}
// The larger part's magnitude, for pivoting.
void magnitude(arf_t r, arb_srcptr x) {
  arf_abs(r, arb_midref(x));
}
void magnitude(arf_t r, acb_srcptr x) {
  if (arf_cmpabs(arb_midref(acb_realref(x)), arb_midref(acb_imagref(x))) >= 0)
    arf_abs(r, arb_midref(acb_realref(x)));
  else
    arf_abs(r, arb_midref(acb_imagref(x)));
}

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
  for (long j = 0; j < n; ++j) best = std::max(best, exponentBound(x + j));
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
// each with a 1 at its free column. Elimination below the pivots only, then back substitution
// per null vector (a third of the work of a full reduction).
template <class T>
bool forcedKernel(const Square<T>& x, long count, Square<T>& out) {
  const long n = x.n;
  Square<T> w(n);
  for (long k = 0; k < n * n; ++k) set(w.c.v + k, x.c.v + k);
  std::array<long, kMaxOrder> col{};
  for (long j = 0; j < n; ++j) col[j] = j;
  const long rank = n - count;
  Vec<T> factor(1), sum(1);
  Arf best, size;
  bool ok = true;
  for (long k = 0; k < rank && ok; ++k) {
    long bi = k, bj = k;
    arf_zero(best.v);
    for (long i = k; i < n; ++i)
      for (long j = k; j < n; ++j) {
        magnitude(size.v, w.at(i, col[j]));
        if (arf_cmp(size.v, best.v) > 0) {
          arf_set(best.v, size.v);
          bi = i;
          bj = j;
        }
      }
    if (arf_is_zero(best.v)) {
      ok = false;
      break;
    }
    for (long j = 0; j < n; ++j) std::swap(*w.at(k, j), *w.at(bi, j));
    std::swap(col[k], col[bj]);
    const T* pivot = w.at(k, col[k]);
    for (long i = k + 1; i < n; ++i) {
      if (isZero(w.at(i, col[k]))) continue;
      div(factor.v, w.at(i, col[k]), pivot);
      for (long j = k + 1; j < n; ++j) {
        T* target = w.at(i, col[j]);
        submul(target, factor.v, w.at(k, col[j]));
        mid(target);
      }
      zero(w.at(i, col[k]));
    }
  }
  if (!ok) return false;
  for (long f = 0; f < count; ++f) {
    const long t = col[rank + f];
    for (long j = 0; j < n; ++j) zero(out.at(f, j));
    one(out.at(f, t));
    // Row k: pivot x_col[k] + sum over later pivots + the free column's entry = 0.
    for (long k = rank - 1; k >= 0; --k) {
      set(sum.v, w.at(k, t));
      for (long j = k + 1; j < rank; ++j) addmul(sum.v, w.at(k, col[j]), out.at(f, col[j]));
      T* xk = out.at(f, col[k]);
      div(xk, sum.v, w.at(k, col[k]));
      neg(xk, xk);
      mid(xk);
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
    if (after == -ARF_PREC_EXACT || after < before - zeroBits()) return false;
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
  static void root(arb_ptr x) { arb_sqrt(x, x, precision()); }
  static void root(acb_ptr x) { acb_sqrt(x, x, precision()); }
};

// y ~ the root of g near den (re + im i) / 2^shift, refined to precision() bits by Newton's
// method.
void refineRoot(const fmpz_poly_t g, Real re, Real im, const RootScale& scale, acb_ptr y) {
  realsToAcb(re, im, y);
  acb_mul_fmpz(y, y, scale.den, precision());
  acb_mul_2exp_si(y, y, -scale.shift);
  mid(y);
  Vec<acb_struct> value(1), slope(1), step(1);
  acb_poly_t poly;
  acb_poly_init(poly);
  acb_poly_set_fmpz_poly(poly, g, precision());
  for (long bits = 32; bits < 2 * precision(); bits *= 2) {
    acb_poly_evaluate2(value.v, slope.v, poly, y, precision());
    if (acb_is_zero(slope.v)) break;
    acb_div(step.v, value.v, slope.v, precision());
    acb_sub(y, y, step.v, precision());
    mid(y);
  }
  acb_poly_clear(poly);
}

// The same for a real root: Newton's steps from a real start stay real.
void refineRoot(const fmpz_poly_t g, Real re, Real im, const RootScale& scale, arb_ptr y) {
  Vec<acb_struct> z(1);
  refineRoot(g, re, im, scale, z.v);
  arb_set(y, acb_realref(z.v));
}

// The nearest Real to x, a component of a vector whose entries are below 2^scaleBits. A value
// within 2^(scaleBits - cleanBits) of 0 is 0, and of the fraction its rounding reads as (the
// cells' own rule, exactCell) that fraction: zeros and the fractions of Gaussian rational
// eigenvalues come out of the arithmetic that close, a real number only by a chance of about
// 2^(40 - cleanBits), at most 2^-88.
Real cleanRound(const arf_t x, long scaleBits) {
  const long cleanBits = precision() - 64;
  if (arf_is_zero(x) || arf_cmpabs_2exp_si(x, scaleBits - cleanBits) <= 0) return 0;
  const Real r = nearestReal(x);
  if (!std::isfinite(r)) return r;
  Fmpq q;
  exactCell(r, q.v);
  Arf d;
  arf_fmpz_div_fmpz(d.v, fmpq_numref(q.v), fmpq_denref(q.v), precision(), ARF_RND_NEAR);
  arf_sub(d.v, d.v, x, precision(), ARF_RND_NEAR);
  const bool close = arf_is_zero(d.v) || arf_cmpabs_2exp_si(d.v, scaleBits - cleanBits) <= 0;
  return close ? nearestReal(q.v) : r;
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

  precisionBits = std::min<long>(384, 128 + 64 * e);
  Vec<T> y(1), c(1), next(n);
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
  const long cBits = exponentBound(c.v) + 1;

  // B^s for the sizes that have blocks, from the squares B, B^2, B^4, ... (each formed once).
  std::vector<std::unique_ptr<Square<T>>> squares, powers(static_cast<std::size_t>(e + 1));
  squares.push_back(std::make_unique<Square<T>>(n));
  for (long k = 0; k < n * n; ++k) set(squares[0]->c.v + k, b.c.v + k);
  for (int s = e; s >= 1; --s) {
    if (blockCount[s] == 0) continue;
    std::unique_ptr<Square<T>> power;
    for (int bit = 0; (s >> bit) != 0; ++bit) {
      if (static_cast<std::size_t>(bit) == squares.size()) {
        squares.push_back(std::make_unique<Square<T>>(n));
        product(*squares[static_cast<std::size_t>(bit - 1)],
                *squares[static_cast<std::size_t>(bit - 1)], *squares.back());
      }
      if (((s >> bit) & 1) == 0) continue;
      const Square<T>& factor = *squares[static_cast<std::size_t>(bit)];
      if (!power) {
        power = std::make_unique<Square<T>>(n);
        for (long k = 0; k < n * n; ++k) set(power->c.v + k, factor.c.v + k);
      } else {
        auto next = std::make_unique<Square<T>>(n);
        product(*power, factor, *next);
        power = std::move(next);
      }
    }
    powers[static_cast<std::size_t>(s)] = std::move(power);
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
      for (long j = 0; j < n; ++j)
        set(levels[static_cast<std::size_t>(s - 1)]->v + j, kernel.at(t, j));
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
      if (bound(eigenvector, n) < scaleBits - zeroBits() ||
          !eigenvectors.addIfIndependent(eigenvector))
        continue;
      const std::size_t mark = rows.size();
      bool finite = true;
      for (int k = 0; k < s && finite; ++k)
        finite = roundRows(levels[static_cast<std::size_t>(k)]->v, n, rows);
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

bool complexEigenvector(const Matrix& m, Real re, Real im, Matrix& p) {
  using Complex = std::complex<long double>;
  const int n = m.rows;
  if (n < 2 || n > kMaxOrder || p.rows + 2 > kMaxOrder || !std::isfinite(re) || !std::isfinite(im))
    return false;
  // A = M - (re - im i) I, LU with partial pivoting; a zero pivot (the exact singularity)
  // becomes eps |A|.
  const Complex lambda(re, -im);
  std::array<std::array<Complex, kMaxOrder>, kMaxOrder> lu{};
  long double norm = 0;
  for (int i = 0; i < n; ++i) {
    long double row = 0;
    for (int j = 0; j < n; ++j) {
      lu[i][j] = m.cells[i][j];
      if (i == j) lu[i][j] -= lambda;
      row += std::abs(lu[i][j]);
    }
    norm = std::max(norm, row);
  }
  if (!(norm > 0) || !std::isfinite(norm)) return false;
  const std::array<std::array<Complex, kMaxOrder>, kMaxOrder> a = lu;
  std::array<int, kMaxOrder> perm{};
  for (int k = 0; k < n; ++k) {
    int best = k;
    for (int i = k + 1; i < n; ++i)
      if (std::abs(lu[i][k]) > std::abs(lu[best][k])) best = i;
    std::swap(lu[k], lu[best]);
    perm[k] = best;
    if (std::abs(lu[k][k]) <= norm * LDBL_EPSILON) lu[k][k] = norm * LDBL_EPSILON;
    for (int i = k + 1; i < n; ++i) {
      const Complex l = lu[i][k] / lu[k][k];
      lu[i][k] = l;
      for (int j = k + 1; j < n; ++j) lu[i][j] -= l * lu[k][j];
    }
  }
  // Two steps of inverse iteration from all ones, each scaled to a largest part of 1.
  std::array<Complex, kMaxOrder> x{};
  for (int i = 0; i < n; ++i) x[i] = 1;
  for (int step = 0; step < 2; ++step) {
    for (int k = 0; k < n; ++k) std::swap(x[k], x[perm[k]]);
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < i; ++k) x[i] -= lu[i][k] * x[k];
    for (int i = n - 1; i >= 0; --i) {
      for (int k = i + 1; k < n; ++k) x[i] -= lu[i][k] * x[k];
      x[i] /= lu[i][i];
    }
    int top = 0;
    for (int i = 1; i < n; ++i)
      if (std::abs(x[i]) > std::abs(x[top])) top = i;
    if (!(std::abs(x[top]) > 0) || !std::isfinite(std::abs(x[top]))) return false;
    const Complex s = x[top];
    for (int i = 0; i < n; ++i) x[i] /= s;
    x[top] = 1;
  }
  // Accepted only at rounding level: |A x| within a few units of |A| |x| = |A|.
  long double residual = 0;
  for (int i = 0; i < n; ++i) {
    Complex r = 0;
    for (int j = 0; j < n; ++j) r += a[i][j] * x[j];
    residual = std::max(residual, std::abs(r));
  }
  if (!(residual <= 8 * n * LDBL_EPSILON * norm)) return false;
  p.cols = static_cast<std::uint8_t>(n);
  for (int k = 0; k < 2; ++k) {
    ++p.rows;
    for (int j = 0; j < n; ++j) p.cell(p.rows, j + 1) = k == 0 ? x[j].real() : x[j].imag();
  }
  return true;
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
