// Linear algebra over Q on M' = a / den, all of it on integer matrices: f(M') scaled to integers
// has the same ranks as f(M'), and M' - p/q I is the integer matrix q a - p den I over q den.
// Ranks are fraction-free eliminations (exact); only as many powers are formed as the
// structure leaves undecided. Jordan chains take their tops from the solver's basis of
// ker A^s: in the order the basis builder has always searched it, and greedily where that
// search finds no basis.
#include <flint/fmpq_mat.h>
#include <flint/nmod_mat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "exact/internal.h"

namespace exact::internal {
namespace {

// An owned vector of n integers.
struct FmpzVec {
  fmpz* v;
  long n;
  explicit FmpzVec(long len) : v(_fmpz_vec_init(len)), n(len) {}
  ~FmpzVec() { _fmpz_vec_clear(v, n); }
  FmpzVec(const FmpzVec&) = delete;
  FmpzVec& operator=(const FmpzVec&) = delete;
};

void ensureShape(fmpz_mat_t mat, long rows, long cols) {
  if (fmpz_mat_nrows(mat) == rows && fmpz_mat_ncols(mat) == cols) return;
  fmpz_mat_clear(mat);
  fmpz_mat_init(mat, rows, cols);
}

void ensureShape(fmpq_mat_t mat, long rows, long cols) {
  if (fmpq_mat_nrows(mat) == rows && fmpq_mat_ncols(mat) == cols) return;
  fmpq_mat_clear(mat);
  fmpq_mat_init(mat, rows, cols);
}

// The leading n x n block of m.a.
void leadingBlock(const ExactMatrix& m, fmpz_mat_t out) {
  for (int i = 0; i < m.n; ++i)
    for (int j = 0; j < m.n; ++j) fmpz_set(fmpz_mat_entry(out, i, j), fmpz_mat_entry(m.a.v, i, j));
}

// The rank does not change under division by the content; the powers stay smaller.
void removeContent(fmpz_mat_t mat) {
  Fmpz g;
  fmpz_mat_content(g.v, mat);
  if (!fmpz_is_zero(g.v) && !fmpz_is_one(g.v)) fmpz_mat_scalar_divexact_fmpz(mat, mat, g.v);
}

// q a - p den I = (q den) (M' - lambda I) for lambda = p / q.
void shiftedIntegers(const ExactMatrix& m, const fmpq_t lambda, fmpz_mat_t out, fmpz_t scale) {
  const int n = m.n;
  Fmpz pd;
  fmpz_mul(pd.v, fmpq_numref(lambda), m.den.v);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      fmpz_mul(fmpz_mat_entry(out, i, j), fmpz_mat_entry(m.a.v, i, j), fmpq_denref(lambda));
  for (int i = 0; i < n; ++i) fmpz_sub(fmpz_mat_entry(out, i, i), fmpz_mat_entry(out, i, i), pd.v);
  fmpz_mul(scale, fmpq_denref(lambda), m.den.v);
}

// The reduced row echelon form r / den of an n x n integer matrix and its pivot columns.
constexpr long kLongCellBits = 64;
struct Echelon {
  FmpzMat r;
  Fmpz den;
  int rank = 0;
  std::array<int, kMaxOrder> pivot{};  // pivot column of row i < rank
  std::array<bool, kMaxOrder> isPivot{};
  explicit Echelon(int n) : r(n, n) {}

  void of(const fmpz_mat_t a, int n) {
    const bool longCells = std::labs(fmpz_mat_max_bits(a)) > kLongCellBits;
    rank = longCells && bySolving(a, n) ? rank : static_cast<int>(fmpz_mat_rref_mul(r.v, den.v, a));
    isPivot.fill(false);
    for (int i = 0, j = 0; i < rank; ++i) {
      while (j < n && fmpz_is_zero(fmpz_mat_entry(r.v, i, j))) ++j;
      pivot[i] = j;
      if (j < n) isPivot[j] = true;
    }
  }

  // The same form from the rank profile modulo a prime and a p-adic solve for the free
  // columns, checked over Q: faster than the fraction-free elimination when the cells are long
  // (its work grows with the cells' size times the order). False when the prime's profile is
  // not the rational one (then nothing is set).
  bool bySolving(const fmpz_mat_t a, int n) {
    nmod_mat_t modular;
    const mp_limb_t prime = n_nextprime(UWORD(1) << 62, 1);
    nmod_mat_init(modular, n, n, prime);
    fmpz_mat_get_nmod_mat(modular, a);
    std::array<slong, 2 * kMaxOrder> columns{};
    std::array<slong, kMaxOrder> rows{};
    const int r0 = static_cast<int>(_nmod_mat_rref(modular, columns.data(), rows.data()));
    nmod_mat_clear(modular);
    const int free = n - r0;
    if (r0 == 0 || free == 0) return false;
    // The pivot rows and columns, and the free columns, of the prime's profile.
    FmpzMat square(r0, r0), right(r0, free);
    for (int i = 0; i < r0; ++i) {
      for (int j = 0; j < r0; ++j)
        fmpz_set(fmpz_mat_entry(square.v, i, j), fmpz_mat_entry(a, rows[i], columns[j]));
      for (int t = 0; t < free; ++t)
        fmpz_set(fmpz_mat_entry(right.v, i, t), fmpz_mat_entry(a, rows[i], columns[r0 + t]));
    }
    FmpqMat x(r0, free);
    if (!fmpq_mat_solve_fmpz_mat_dixon(x.v, square.v, right.v)) return false;
    // Over Q: no pivot after a free column enters it (the pivots are the first independent
    // columns), and every other row holds too (the rank is not higher).
    for (int i = 0; i < r0; ++i)
      for (int t = 0; t < free; ++t)
        if (columns[i] > columns[r0 + t] && !fmpq_is_zero(fmpq_mat_entry(x.v, i, t))) return false;
    FmpzMat scaled(r0, free);
    Fmpz common;
    fmpq_mat_get_fmpz_mat_matwise(scaled.v, common.v, x.v);
    std::array<bool, kMaxOrder> chosen{};
    for (int i = 0; i < r0; ++i) chosen[rows[i]] = true;
    Fmpz left, sum;
    for (int i = 0; i < n; ++i) {
      if (chosen[i]) continue;
      for (int t = 0; t < free; ++t) {
        fmpz_mul(left.v, fmpz_mat_entry(a, i, columns[r0 + t]), common.v);
        fmpz_zero(sum.v);
        for (int j = 0; j < r0; ++j)
          fmpz_addmul(sum.v, fmpz_mat_entry(a, i, columns[j]), fmpz_mat_entry(scaled.v, j, t));
        if (!fmpz_equal(left.v, sum.v)) return false;
      }
    }
    // Pivot rows in column order: common on the pivot, common x at the free columns.
    std::array<int, kMaxOrder> order{};
    for (int i = 0; i < r0; ++i) order[i] = i;
    std::sort(order.begin(), order.begin() + r0,
              [&](int p, int q) { return columns[p] < columns[q]; });
    fmpz_mat_zero(r.v);
    for (int k = 0; k < r0; ++k) {
      const int i = order[k];
      fmpz_set(fmpz_mat_entry(r.v, k, columns[i]), common.v);
      for (int t = 0; t < free; ++t)
        fmpz_set(fmpz_mat_entry(r.v, k, columns[r0 + t]), fmpz_mat_entry(scaled.v, i, t));
    }
    fmpz_set(den.v, common.v);
    rank = r0;
    return true;
  }

  // den times the solver's null vector of free column t: den at t, -r[i][t] at pivot i.
  void scaledNullVector(int t, int n, fmpz* x) const {
    _fmpz_vec_zero(x, n);
    fmpz_set(x + t, den.v);
    for (int i = 0; i < rank; ++i) fmpz_neg(x + pivot[i], fmpz_mat_entry(r.v, i, t));
  }
};

// The eigenvectors of the chains chosen so far, in fraction-free echelon form: row k has a
// non-zero cell at pivot[k] and zeros at the pivots of the rows before it.
struct EigenvectorEchelon {
  FmpzMat rows;
  std::array<int, kMaxOrder> pivot{};
  int count = 0;
  int n;
  explicit EigenvectorEchelon(int order) : rows(order, order), n(order) {}

  // Reduces w against the rows; false when it lies in their span. Otherwise w joins them.
  bool addIfIndependent(fmpz* w) {
    Fmpz a, b, g;
    for (int k = 0; k < count; ++k) {
      fmpz* row = rows.v->rows[k];
      const int c = pivot[k];
      if (fmpz_is_zero(w + c)) continue;
      fmpz_set(a.v, row + c);
      fmpz_set(b.v, w + c);
      _fmpz_vec_scalar_mul_fmpz(w, w, n, a.v);
      _fmpz_vec_scalar_submul_fmpz(w, row, n, b.v);
      _fmpz_vec_content(g.v, w, n);
      if (!fmpz_is_zero(g.v) && !fmpz_is_one(g.v)) _fmpz_vec_scalar_divexact_fmpz(w, w, n, g.v);
    }
    int c = 0;
    while (c < n && fmpz_is_zero(w + c)) ++c;
    if (c == n || count >= n) return false;
    _fmpz_vec_set(rows.v->rows[count], w, n);
    pivot[count] = c;
    ++count;
    return true;
  }
};

}  // namespace

void scaledEvaluation(const ExactMatrix& m, const fmpz_poly_t f, fmpz_mat_t out) {
  const int n = m.n;
  ensureShape(out, n, n);
  fmpz_mat_zero(out);
  const long d = fmpz_poly_degree(f);
  if (d < 0 || n < 1) return;
  FmpzMat a(n, n);
  leadingBlock(m, a.v);
  // Horner: H_d = c_d I, H_k = H_(k+1) a + c_k den^(d-k) I, so H_0 = den^d f(a / den).
  Fmpz power, c;
  fmpz_one(power.v);
  for (int i = 0; i < n; ++i) fmpz_set(fmpz_mat_entry(out, i, i), fmpz_poly_get_coeff_ptr(f, d));
  for (long k = d - 1; k >= 0; --k) {
    fmpz_mat_mul(out, out, a.v);
    fmpz_mul(power.v, power.v, m.den.v);
    fmpz_mul(c.v, fmpz_poly_get_coeff_ptr(f, k), power.v);
    for (int i = 0; i < n; ++i) fmpz_add(fmpz_mat_entry(out, i, i), fmpz_mat_entry(out, i, i), c.v);
  }
}

// For an irreducible f of degree d and multiplicity k, ker f(M)^t is a vector space over
// Q[x]/(f), so every nullity is a multiple of d; the increments N(t) - N(t-1) (the number of
// blocks longer than t - 1, times d) never grow and stay at least d until N reaches d k. So
// k = 1 needs no rank at all, and once an increment is d (or d is all that is left) the rest
// follows without forming more powers.
int nullities(const ExactMatrix& m, const fmpz_poly_t f, int target,
              std::array<std::uint8_t, kMaxOrder + 1>& nullity) {
  nullity.fill(0);
  const int n = m.n;
  const long d = fmpz_poly_degree(f);
  if (n < 1 || n > kMaxOrder || d < 1 || target < d || target > n || target % d != 0) return 0;
  const auto fillFrom = [&](int t, int value) {
    for (int k = t; k <= kMaxOrder; ++k) nullity[k] = static_cast<std::uint8_t>(value);
  };
  if (target == d) {
    fillFrom(1, target);
    return 1;
  }
  FmpzMat fm(n, n), power(n, n);
  scaledEvaluation(m, f, fm.v);
  removeContent(fm.v);
  fmpz_mat_set(power.v, fm.v);
  int previous = 0;
  for (int t = 1; t <= n; ++t) {
    if (t > 1) {
      fmpz_mat_mul(power.v, power.v, fm.v);
      removeContent(power.v);
    }
    const int value = n - static_cast<int>(fmpz_mat_rank(power.v));
    fillFrom(t, value);
    if (value >= target) return t;
    const int step = value - previous;
    if (step <= 0) return 0;  // stalled below the target: f is no factor of this multiplicity
    if (step == d || target - value == d) {
      int e = t, v = value;
      while (v < target && e < kMaxOrder) fillFrom(++e, v += static_cast<int>(d));
      return e;
    }
    previous = value;
  }
  return 0;
}

int rationalEigenspace(const ExactMatrix& m, const fmpq_t lambda, fmpq_mat_t basis) {
  const int n = m.n;
  if (n < 1 || n > kMaxOrder) {
    ensureShape(basis, 0, n < 0 ? 0 : n);
    return 0;
  }
  FmpzMat a(n, n);
  Fmpz scale;
  shiftedIntegers(m, lambda, a.v, scale.v);
  Echelon ech(n);
  ech.of(a.v, n);
  const int dim = n - ech.rank;
  ensureShape(basis, dim, n);
  FmpzVec x(n);
  for (int t = 0, k = 0; t < n; ++t) {
    if (ech.isPivot[t]) continue;
    ech.scaledNullVector(t, n, x.v);
    for (int j = 0; j < n; ++j) fmpq_set_fmpz_frac(fmpq_mat_entry(basis, k, j), x.v + j, ech.den.v);
    ++k;
  }
  return dim;
}

namespace {

// A^1, A^2, ... of an integer matrix, each with its content removed (the same null spaces and
// heights), formed once and only as far as asked.
class IntegerPowers {
 public:
  IntegerPowers(const fmpz_mat_t a, int n) : a_(a), n_(n) {}
  const fmpz_mat_struct* power(int s) {
    while (static_cast<int>(powers_.size()) < s) {
      auto next = std::make_unique<FmpzMat>(n_, n_);
      if (powers_.empty())
        fmpz_mat_set(next->v, a_);
      else
        fmpz_mat_mul(next->v, powers_.back()->v, a_);
      removeContent(next->v);
      powers_.push_back(std::move(next));
    }
    return powers_[static_cast<std::size_t>(s - 1)]->v;
  }

 private:
  const fmpz_mat_struct* a_;
  int n_;
  std::vector<std::unique_ptr<FmpzMat>> powers_;
};

// The candidate chain tops for blocks of size s: the solver's basis of ker A^s (A = a / scale)
// in its order, those of height exactly s (A^(s-1) v not 0), as rows of den times the vectors.
struct Pool {
  FmpzMat tops;
  Fmpz den;
  int count = 0;
  Pool(IntegerPowers& powers, int n, int s) : tops(n, n) {
    Echelon ech(n);
    ech.of(powers.power(s), n);
    fmpz_set(den.v, ech.den.v);
    FmpzVec v(n), below(n);
    for (int t = 0; t < n; ++t) {
      if (ech.isPivot[t]) continue;
      ech.scaledNullVector(t, n, v.v);
      if (s > 1) {
        fmpz_mat_mul_fmpz_vec(below.v, powers.power(s - 1), v.v, n);
        if (_fmpz_vec_is_zero(below.v, n)) continue;  // height below s
      }
      _fmpz_vec_set(tops.v->rows[count++], v.v, n);
    }
  }
};

// The fallback: greedy over the solver's basis of ker A^s for s = e..1: a top v of height s extends
// the chains chosen so far (all of them of length >= s) exactly when A^(s-1) v lies outside the
// span of their eigenvectors. If some combination of the chains and A^i v vanished, applying
// A^(s-1-i0) to it (i0 the lowest power used) would put A^(s-1) v into the chains' span, and
// their span meets ker A only in their eigenvectors. That test is a matroid condition, so
// scanning a spanning set in order always finds the counts that fit M.
bool greedyChains(const fmpz_mat_t a, const fmpz_t scale, int n, int e,
                  const std::array<std::uint8_t, kMaxOrder + 1>& blockCount, fmpq_mat_t chains) {
  IntegerPowers powers(a, n);
  FmpzVec w(n), reduced(n);
  Fmpz den;
  EigenvectorEchelon eigenvectors(n);
  int row = 0;
  for (int s = e; s >= 1; --s) {
    const int wanted = blockCount[s];
    if (wanted == 0) continue;
    const Pool pool(powers, n, s);
    int found = 0;
    for (int t = 0; t < pool.count && found < wanted; ++t) {
      const fmpz* v = pool.tops.v->rows[t];
      // A multiple of A^(s-1) v, the chain's eigenvector.
      if (s > 1)
        fmpz_mat_mul_fmpz_vec(w.v, powers.power(s - 1), v, n);
      else
        _fmpz_vec_set(w.v, v, n);
      if (!eigenvectors.addIfIndependent(w.v)) continue;
      // Row row + s - 1 - k holds A^k v = a^k (den v) / (scale^k den); the top v last.
      fmpz_set(den.v, pool.den.v);
      _fmpz_vec_set(w.v, v, n);
      for (int k = 0; k < s; ++k) {
        const int r = row + s - 1 - k;
        for (int j = 0; j < n; ++j)
          fmpq_set_fmpz_frac(fmpq_mat_entry(chains, r, j), w.v + j, den.v);
        if (k + 1 == s) break;
        fmpz_mat_mul_fmpz_vec(reduced.v, a, w.v, n);
        _fmpz_vec_swap(w.v, reduced.v, n);
        fmpz_mul(den.v, den.v, scale);
      }
      row += s;
      ++found;
    }
    if (found < wanted) return false;
  }
  return true;
}

// The chains as the interactive basis builder has always chosen them, so that its bases stay
// the same: per size s from e down, the pool of tops is the solver's basis of ker A^s in its
// order, those of height exactly s; block b tries the pool from b + next - 1 on and keeps the
// first top that leaves the rows independent; a chain of a smaller block that makes the rows
// dependent moves the cursors (nextLow, then nextTop) and builds the eigenvalue again. False
// when that search finds no basis; every decision is exact.
class ChainSearch {
 public:
  ChainSearch(const fmpz_mat_t a, const fmpz_t scale, int n, int e,
              const std::array<std::uint8_t, kMaxOrder + 1>& blockCount)
      : a_(a),
        scale_(scale),
        n_(n),
        e_(e),
        blockCount_(blockCount),
        powers_(a, n),
        rows_(n, n),
        w_(n),
        next_(n) {}

  bool run(fmpq_mat_t chains) {
    for (int s = e_; s >= 1; --s)
      if (blockCount_[s] > 0) pools_[s] = std::make_unique<Pool>(powers_, n_, s);
    int nextTop = 1, nextLow = 1, countTop = 0, countLow = 0;
    for (int attempt = 0; attempt <= kMaxRestarts; ++attempt) {
      int row = 0;
      bool restart = false;
      echelon_ = std::make_unique<EigenvectorEchelon>(n_);
      dependent_ = false;
      for (int s = e_; s >= 1 && !restart; --s) {
        const int wanted = blockCount_[s];
        if (wanted == 0) continue;
        const Pool& pool = *pools_[s];
        if (wanted > pool.count) return false;
        (s == e_ ? countTop : countLow) = pool.count;
        const int next = s == e_ ? nextTop : nextLow;
        for (int b = 1; b <= wanted; ++b) {
          int idx = b + next - 1;
          for (; idx <= pool.count; ++idx) {
            place(chains, row, pool, idx - 1);
            if (addRow(row, false)) break;
          }
          if (idx > pool.count) return false;
          // The chain below the top: A v, A^2 v, ..., the eigenvector first.
          _fmpz_vec_set(w_.v, pool.tops.v->rows[idx - 1], n_);
          Fmpz den;
          fmpz_set(den.v, pool.den.v);
          for (int k = 1; k < s; ++k) {
            fmpz_mat_mul_fmpz_vec(next_.v, a_, w_.v, n_);
            _fmpz_vec_swap(w_.v, next_.v, n_);
            fmpz_mul(den.v, den.v, scale_);
            setRow(chains, row + k, w_.v, den.v);
            addRow(row + k, true);
          }
          reverse(chains, row, s);
          row += s;
          if (s < e_ && dependent_) {
            if (nextLow < countLow) {
              ++nextLow;
            } else if (nextTop < countTop) {
              nextLow = 1;
              ++nextTop;
            } else {
              return false;
            }
            restart = true;
            break;
          }
        }
      }
      if (!restart) return !dependent_;
    }
    return false;
  }

 private:
  // Restarts beyond this hand the choice to the greedy search.
  static constexpr int kMaxRestarts = 64;

  void setRow(fmpq_mat_t chains, int row, const fmpz* x, const fmpz_t den) {
    _fmpz_vec_set(rows_.v->rows[row], x, n_);
    for (int j = 0; j < n_; ++j) fmpq_set_fmpz_frac(fmpq_mat_entry(chains, row, j), x + j, den);
  }
  void place(fmpq_mat_t chains, int row, const Pool& pool, int k) {
    setRow(chains, row, pool.tops.v->rows[k], pool.den.v);
  }
  void reverse(fmpq_mat_t chains, int first, int count) {
    for (int i = first, j = first + count - 1; i < j; ++i, --j) {
      _fmpz_vec_swap(rows_.v->rows[i], rows_.v->rows[j], n_);
      for (int c = 0; c < n_; ++c)
        fmpq_swap(fmpq_mat_entry(chains, i, c), fmpq_mat_entry(chains, j, c));
    }
  }
  // Whether the rows so far with row `row` added are independent, by reducing it against the
  // echelon form of the rows before it (a few vector operations, where a rank of all rows would
  // eliminate them again). A candidate top that fails leaves no trace (`commit` false); a chain
  // vector that fails makes the rows dependent from then on, as the rank would.
  bool addRow(int row, bool commit) {
    if (dependent_) return false;
    FmpzVec trial(n_);
    _fmpz_vec_set(trial.v, rows_.v->rows[row], n_);
    if (echelon_->addIfIndependent(trial.v)) return true;
    if (commit) dependent_ = true;
    return false;
  }

  const fmpz_mat_struct* a_;
  const fmpz* scale_;
  int n_, e_;
  const std::array<std::uint8_t, kMaxOrder + 1>& blockCount_;
  std::array<std::unique_ptr<Pool>, kMaxOrder + 1> pools_{};
  IntegerPowers powers_;
  FmpzMat rows_;
  FmpzVec w_, next_;
  std::unique_ptr<EigenvectorEchelon> echelon_;
  bool dependent_ = false;
};

}  // namespace

bool gaussianPair(const ExactMatrix& m, const fmpz_poly_t g, fmpq_mat_t out) {
  const int n = m.n;
  if (n < 2 || n > kMaxOrder || fmpz_poly_degree(g) != 2 || fmpz_is_one(m.den.v) == 0) return false;
  // g = c2 y^2 + c1 y + c0 with roots a' +- b' i: a' = -c1 / (2 c2), b'^2 = (4 c2 c0 - c1^2) /
  // (2 c2)^2, a rational square for a Gaussian rational pair.
  const fmpz* c0 = fmpz_poly_get_coeff_ptr(g, 0);
  const fmpz* c1 = fmpz_poly_get_coeff_ptr(g, 1);
  const fmpz* c2 = fmpz_poly_get_coeff_ptr(g, 2);
  Fmpz disc, root, twoC2;
  fmpz_mul(disc.v, c2, c0);
  fmpz_mul_ui(disc.v, disc.v, 4);
  fmpz_submul(disc.v, c1, c1);
  if (fmpz_sgn(disc.v) <= 0 || !fmpz_is_square(disc.v)) return false;
  fmpz_sqrt(root.v, disc.v);
  fmpz_mul_ui(twoC2.v, c2, 2);
  Fmpq a, b;
  fmpq_set_fmpz_frac(a.v, c1, twoC2.v);
  fmpq_neg(a.v, a.v);
  fmpq_set_fmpz_frac(b.v, root.v, twoC2.v);
  // x: the solver's first null vector of g(a) (a simple pair: nullity 2).
  FmpzMat f(n, n);
  scaledEvaluation(m, g, f.v);
  removeContent(f.v);
  Echelon ech(n);
  ech.of(f.v, n);
  if (n - ech.rank != 2) return false;
  int t = 0;
  while (t < n && ech.isPivot[t]) ++t;
  FmpzVec x(n), ax(n);
  ech.scaledNullVector(t, n, x.v);
  ensureShape(out, 2, n);
  // y = (a x - a' x) / b'.
  FmpzMat a0(n, n);
  leadingBlock(m, a0.v);
  fmpz_mat_mul_fmpz_vec(ax.v, a0.v, x.v, n);
  Fmpq value, term;
  for (int j = 0; j < n; ++j) {
    fmpq_set_fmpz_frac(fmpq_mat_entry(out, 0, j), x.v + j, ech.den.v);
    fmpq_set_fmpz_frac(value.v, ax.v + j, ech.den.v);
    fmpq_mul(term.v, a.v, fmpq_mat_entry(out, 0, j));
    fmpq_sub(value.v, value.v, term.v);
    fmpq_div(fmpq_mat_entry(out, 1, j), value.v, b.v);
  }
  return true;
}

bool rationalJordanChains(const ExactMatrix& m, const fmpq_t lambda, int e,
                          const std::array<std::uint8_t, kMaxOrder + 1>& blockCount,
                          fmpq_mat_t chains) {
  const int n = m.n;
  int total = 0;
  for (int s = 1; s <= kMaxOrder; ++s) {
    const int count = blockCount[s];
    if (count > 0 && s > e) total = n + 1;  // a block longer than the exponent
    total += s * count;
  }
  if (n < 1 || n > kMaxOrder || e < 1 || e > n || total > n) {
    ensureShape(chains, 0, n < 0 ? 0 : n);
    return false;
  }
  ensureShape(chains, total, n);
  FmpzMat a(n, n);
  Fmpz scale;  // A = a / scale
  shiftedIntegers(m, lambda, a.v, scale.v);
  if (ChainSearch(a.v, scale.v, n, e, blockCount).run(chains)) return true;
  return greedyChains(a.v, scale.v, n, e, blockCount, chains);
}

}  // namespace exact::internal

namespace exact {

int exactInverse(const Matrix& m, Matrix& out) {
  internal::ExactMatrix e;
  if (!internal::exactMatrix(m, e)) return -1;
  const long n = e.n;
  internal::FmpzMat a{n, n};
  internal::leadingBlock(e, a.v);
  // The exact solve takes about n^4 times the cells' bits (measured at 5.5 ms for order 20 and
  // 64-bit cells, 0.6 ms for 8 bits, 0.39 ms for order 10 and 64 bits): up to about 1.5 ms.
  const double bits = std::max<double>(8, static_cast<double>(FLINT_ABS(fmpz_mat_max_bits(a.v))));
  constexpr double kBudget = 2.8e6;
  if (static_cast<double>(n * n) * static_cast<double>(n * n) * bits > kBudget) return -1;
  internal::FmpzMat identity{n, n};
  fmpz_mat_one(identity.v);
  // M = 2^shift a / den, so M^-1 = den 2^-shift a^-1.
  internal::FmpqMat x{n, n};
  if (!fmpq_mat_solve_fmpz_mat(x.v, a.v, identity.v)) return 0;
  Matrix r;
  r.rows = r.cols = static_cast<std::uint8_t>(n);
  internal::Fmpq q;
  for (long i = 0; i < n; ++i)
    for (long j = 0; j < n; ++j) {
      fmpq_mul_fmpz(q.v, fmpq_mat_entry(x.v, i, j), e.den.v);
      const Real v = internal::nearestReal(q.v, -e.shift);
      if (!std::isfinite(v)) return -1;
      r.cell(static_cast<int>(i) + 1, static_cast<int>(j) + 1) = v;
    }
  out = r;
  return 1;
}

}  // namespace exact
