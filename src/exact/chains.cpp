// Jordan chains of an irrational real eigenvalue in multiple precision. The root is refined by
// Newton's method on its exact factor g to kPrecision bits, and everything else is exact
// integer data: B = a - y I (y the root of g, M - lambda I = 2^shift / den B), its powers,
// null spaces of the known dimensions (complete pivoting, the smallest pivots taken as the
// zeros), chains as products. Rounded only at the end, the chains satisfy M Q = Q J to the
// rounding of their cells, however long the blocks; long double arithmetic loses a factor of
// the condition number per level.
#include <arb_mat.h>
#include <arb_poly.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "exact/internal.h"

namespace exact::internal {
namespace {

constexpr long kPrecision = 384;
// A computed value counts as zero below 2^-kZeroBits relative to its scale (exact zeros come
// out near 2^-kPrecision, true values far above).
constexpr long kZeroBits = kPrecision / 2;

struct ArbMat {
  arb_mat_t v;
  ArbMat(long r, long c) { arb_mat_init(v, r, c); }
  ~ArbMat() { arb_mat_clear(v); }
  ArbMat(const ArbMat&) = delete;
  ArbMat& operator=(const ArbMat&) = delete;
};
struct ArbVec {
  arb_ptr v;
  long n;
  explicit ArbVec(long len) : v(_arb_vec_init(len)), n(len) {}
  ~ArbVec() { _arb_vec_clear(v, n); }
  ArbVec(const ArbVec&) = delete;
  ArbVec& operator=(const ArbVec&) = delete;
};
struct ArbNum {
  arb_t v;
  ArbNum() { arb_init(v); }
  ~ArbNum() { arb_clear(v); }
  ArbNum(const ArbNum&) = delete;
  ArbNum& operator=(const ArbNum&) = delete;
};

// Midpoints only: the arithmetic is numeric, its radii would only grow.
void mid(arb_t x) { mag_zero(arb_radref(x)); }

// An exponent bound of the largest entry: every |x_j| < 2^result; very negative for zero.
long log2Bound(arb_srcptr x, long n) {
  long best = -ARF_PREC_EXACT;
  for (long j = 0; j < n; ++j)
    if (!arf_is_zero(arb_midref(x + j)))
      best = std::max<long>(best, arf_abs_bound_lt_2exp_si(arb_midref(x + j)));
  return best;
}

// y ~ root refined to kPrecision bits by Newton's method on g.
void refineRoot(const fmpz_poly_t g, Real approx, const RootScale& scale, arb_t y) {
  arf_t t;
  arf_init(t);
  realToArf(approx, t);
  arb_set_arf(y, t);
  arf_clear(t);
  arb_mul_fmpz(y, y, scale.den, kPrecision);
  arb_mul_2exp_si(y, y, -scale.shift);
  mid(y);
  ArbNum value, slope, step;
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

// Null vectors of x (n x n) of the given count, rank n - count by complete pivoting: rows of
// `out` (count x n), each with a 1 at its free column.
bool forcedKernel(const arb_mat_t x, long n, long count, arb_mat_t out) {
  ArbMat w(n, n);
  arb_mat_set(w.v, x);
  std::array<long, kMaxOrder> col{};
  for (long j = 0; j < n; ++j) col[j] = j;
  const long rank = n - count;
  ArbNum factor;
  for (long k = 0; k < rank; ++k) {
    long bi = k, bj = k;
    for (long i = k; i < n; ++i)
      for (long j = k; j < n; ++j)
        if (arf_cmpabs(arb_midref(arb_mat_entry(w.v, i, col[j])),
                       arb_midref(arb_mat_entry(w.v, bi, col[bj]))) > 0)
          bi = i, bj = j;
    if (arf_is_zero(arb_midref(arb_mat_entry(w.v, bi, col[bj])))) return false;
    arb_mat_swap_rows(w.v, nullptr, k, bi);
    std::swap(col[k], col[bj]);
    const arb_srcptr pivot = arb_mat_entry(w.v, k, col[k]);
    for (long i = 0; i < n; ++i) {
      if (i == k) continue;
      arb_div(factor.v, arb_mat_entry(w.v, i, col[k]), pivot, kPrecision);
      for (long j = 0; j < n; ++j) {
        arb_submul(arb_mat_entry(w.v, i, j), factor.v, arb_mat_entry(w.v, k, j), kPrecision);
        mid(arb_mat_entry(w.v, i, j));
      }
      arb_zero(arb_mat_entry(w.v, i, col[k]));
    }
  }
  for (long f = 0; f < count; ++f) {
    const long t = col[rank + f];
    for (long j = 0; j < n; ++j) arb_zero(arb_mat_entry(out, f, j));
    arb_one(arb_mat_entry(out, f, t));
    for (long k = 0; k < rank; ++k) {
      arb_div(arb_mat_entry(out, f, col[k]), arb_mat_entry(w.v, k, t),
              arb_mat_entry(w.v, k, col[k]), kPrecision);
      arb_neg(arb_mat_entry(out, f, col[k]), arb_mat_entry(out, f, col[k]));
      mid(arb_mat_entry(out, f, col[k]));
    }
  }
  return true;
}

void apply(const arb_mat_t b, arb_srcptr x, long n, arb_ptr y) {
  for (long i = 0; i < n; ++i) {
    arb_zero(y + i);
    for (long j = 0; j < n; ++j) arb_addmul(y + i, arb_mat_entry(b, i, j), x + j, kPrecision);
    mid(y + i);
  }
}

// The eigenvectors chosen so far, orthonormalised (Gram-Schmidt twice): a new one is
// independent when its part outside their span is not zero at the working precision.
struct Span {
  long n;
  ArbMat q;
  long count = 0;
  explicit Span(long order) : n(order), q(order, order) {}

  bool addIfIndependent(arb_srcptr w) {
    if (count >= n) return false;
    ArbVec r(n);
    _arb_vec_set(r.v, w, n);
    const long before = log2Bound(r.v, n);
    if (before == -ARF_PREC_EXACT) return false;
    ArbNum dot, norm;
    for (int pass = 0; pass < 2; ++pass)
      for (long k = 0; k < count; ++k) {
        arb_zero(dot.v);
        for (long j = 0; j < n; ++j) arb_addmul(dot.v, arb_mat_entry(q.v, k, j), r.v + j, kPrecision);
        for (long j = 0; j < n; ++j) {
          arb_submul(r.v + j, dot.v, arb_mat_entry(q.v, k, j), kPrecision);
          mid(r.v + j);
        }
      }
    const long after = log2Bound(r.v, n);
    if (after == -ARF_PREC_EXACT || after < before - kZeroBits) return false;
    arb_zero(norm.v);
    for (long j = 0; j < n; ++j) arb_addmul(norm.v, r.v + j, r.v + j, kPrecision);
    arb_sqrt(norm.v, norm.v, kPrecision);
    for (long j = 0; j < n; ++j) {
      arb_div(arb_mat_entry(q.v, count, j), r.v + j, norm.v, kPrecision);
      mid(arb_mat_entry(q.v, count, j));
    }
    ++count;
    return true;
  }
};

}  // namespace

bool preciseJordanChains(const ExactMatrix& m, const fmpz_poly_t g, Real root,
                         const RootScale& scale, int e,
                         const std::array<std::uint8_t, kMaxOrder + 1>& blockCount,
                         const std::array<std::uint8_t, kMaxOrder + 1>& nullity, Matrix& p) {
  const long n = m.n;
  if (n < 1 || n > kMaxOrder || e < 1 || e > n || !std::isfinite(root)) return false;
  int total = 0;
  for (int s = 1; s <= e; ++s) total += s * blockCount[s];
  if (p.rows + total > kMaxOrder) return false;

  ArbNum y, c;
  refineRoot(g, root, scale, y.v);
  // c = 2^shift / den: M - lambda I = c B.
  arb_one(c.v);
  arb_div_fmpz(c.v, c.v, scale.den, kPrecision);
  arb_mul_2exp_si(c.v, c.v, scale.shift);
  mid(c.v);
  ArbMat b(n, n), power(n, n), kernel(n, n);
  for (long i = 0; i < n; ++i)
    for (long j = 0; j < n; ++j) arb_set_fmpz(arb_mat_entry(b.v, i, j), fmpz_mat_entry(m.a.v, i, j));
  for (long i = 0; i < n; ++i) {
    arb_sub(arb_mat_entry(b.v, i, i), arb_mat_entry(b.v, i, i), y.v, kPrecision);
    mid(arb_mat_entry(b.v, i, i));
  }

  long bBits = -ARF_PREC_EXACT;
  for (long i = 0; i < n; ++i) bBits = std::max(bBits, log2Bound(b.v->rows[i], n));
  const long cBits = arf_abs_bound_lt_2exp_si(arb_midref(c.v)) + 1;
  Span eigenvectors(n);
  ArbVec w(n), next(n);
  std::vector<std::unique_ptr<ArbMat>> powers;
  for (int k = 0; k <= e; ++k) powers.push_back(std::make_unique<ArbMat>(n, n));
  arb_mat_one(power.v);
  int formed = 0;
  std::vector<std::array<Real, kMaxOrder>> rows;
  for (int s = e; s >= 1; --s) {
    const int wanted = blockCount[s];
    if (wanted == 0) continue;
    // B^s from the highest power formed so far.
    while (formed < s) {
      arb_mat_mul(power.v, power.v, b.v, kPrecision);
      for (long i = 0; i < n; ++i)
        for (long j = 0; j < n; ++j) mid(arb_mat_entry(power.v, i, j));
      ++formed;
      arb_mat_set(powers[static_cast<std::size_t>(formed)]->v, power.v);
    }
    const long dim = nullity[s];
    if (dim < 1 || dim > n || !forcedKernel(powers[static_cast<std::size_t>(s)]->v, n, dim, kernel.v)) return false;
    int found = 0;
    for (long t = 0; t < dim && found < wanted; ++t) {
      // The chain from this top: q_s = v, q_k = c B q_(k+1); the eigenvector is q_1.
      ArbVec top(n);
      for (long j = 0; j < n; ++j) arb_set(top.v + j, arb_mat_entry(kernel.v, t, j));
      _arb_vec_set(w.v, top.v, n);
      std::vector<std::array<Real, kMaxOrder>> levels(static_cast<std::size_t>(s));
      bool finite = true;
      for (int k = s - 1; k >= 0; --k) {
        auto& level = levels[static_cast<std::size_t>(k)];
        for (long j = 0; j < n; ++j) {
          level[j] = nearestReal(arb_midref(w.v + j));
          finite = finite && std::isfinite(level[j]);
        }
        if (k == 0) break;
        apply(b.v, w.v, n, next.v);
        _arb_vec_scalar_mul(w.v, next.v, n, c.v, kPrecision);
        for (long j = 0; j < n; ++j) mid(w.v + j);
      }
      // w is the eigenvector now. A top of lower height gives one that is zero at this
      // precision against the size of the products; one in the span of the chosen
      // eigenvectors extends no chain.
      const long scaleBits = (s - 1) * (cBits + bBits) + log2Bound(top.v, n);
      if (!finite || log2Bound(w.v, n) < scaleBits - kZeroBits ||
          !eigenvectors.addIfIndependent(w.v))
        continue;
      for (int k = 0; k < s; ++k) rows.push_back(levels[static_cast<std::size_t>(k)]);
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

}  // namespace exact::internal
