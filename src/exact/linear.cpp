// Temporary linear algebra over Q, replaced by the full implementation.
#include "exact/internal.h"

namespace exact::internal {

void scaledEvaluation(const ExactMatrix& m, const fmpz_poly_t f, fmpz_mat_t out) {
  const int n = m.n;
  const long d = fmpz_poly_degree(f);
  FmpzMat acc(n, n), tmp(n, n), a(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) fmpz_set(fmpz_mat_entry(a.v, i, j), fmpz_mat_entry(m.a.v, i, j));
  Fmpz denPower;
  fmpz_mat_zero(acc.v);
  for (long k = d; k >= 0; --k) {
    fmpz_mat_mul(tmp.v, acc.v, a.v);
    fmpz_pow_ui(denPower.v, m.den.v, static_cast<ulong>(d - k));
    for (int i = 0; i < n; ++i) {
      fmpz* c = fmpz_mat_entry(tmp.v, i, i);
      fmpz_addmul(c, fmpz_poly_get_coeff_ptr(f, k), denPower.v);
    }
    fmpz_mat_swap(acc.v, tmp.v);
  }
  fmpz_mat_set(out, acc.v);
}

int nullities(const ExactMatrix& m, const fmpz_poly_t f, int target,
              std::array<std::uint8_t, kMaxOrder + 1>& nullity) {
  const int n = m.n;
  FmpzMat fm(n, n), power(n, n), tmp(n, n);
  scaledEvaluation(m, f, fm.v);
  fmpz_mat_set(power.v, fm.v);
  nullity.fill(0);
  for (int t = 1; t <= n; ++t) {
    nullity[t] = static_cast<std::uint8_t>(n - fmpz_mat_rank(power.v));
    if (nullity[t] >= target) {
      for (int u = t + 1; u <= kMaxOrder; ++u) nullity[u] = nullity[t];
      return t;
    }
    fmpz_mat_mul(tmp.v, power.v, fm.v);
    fmpz_mat_swap(power.v, tmp.v);
  }
  return 0;
}

int rationalEigenspace(const ExactMatrix& m, const fmpq_t lambda, fmpq_mat_t basis) {
  const int n = m.n;
  FmpqMat b(n, n), r(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      fmpq_set_fmpz_frac(fmpq_mat_entry(b.v, i, j), fmpz_mat_entry(m.a.v, i, j), m.den.v);
      if (i == j) fmpq_sub(fmpq_mat_entry(b.v, i, j), fmpq_mat_entry(b.v, i, j), lambda);
    }
  const long rank = fmpq_mat_rref(r.v, b.v);
  std::array<int, kMaxOrder> pivot{};
  std::array<bool, kMaxOrder> isPivot{};
  int col = 0;
  for (long i = 0; i < rank; ++i) {
    while (fmpq_is_zero(fmpq_mat_entry(r.v, i, col))) ++col;
    pivot[i] = col;
    isPivot[col] = true;
  }
  int dim = 0;
  for (int free = 0; free < n; ++free) {
    if (isPivot[free]) continue;
    for (int j = 0; j < n; ++j) fmpq_zero(fmpq_mat_entry(basis, dim, j));
    fmpq_one(fmpq_mat_entry(basis, dim, free));
    for (long i = 0; i < rank; ++i)
      fmpq_neg(fmpq_mat_entry(basis, dim, pivot[i]), fmpq_mat_entry(r.v, i, free));
    ++dim;
  }
  return dim;
}

bool rationalJordanChains(const ExactMatrix&, const fmpq_t, int,
                          const std::array<std::uint8_t, kMaxOrder + 1>&, fmpq_mat_t) {
  return false;
}

int numericEigenspace(const Matrix&, Real, int, Vectors&) { return 0; }
bool numericJordanChains(const Matrix&, Real, int, const std::array<std::uint8_t, kMaxOrder + 1>&,
                         const std::array<std::uint8_t, kMaxOrder + 1>&, Matrix&) {
  return false;
}

}  // namespace exact::internal
