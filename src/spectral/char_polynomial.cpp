// The characteristic polynomial det(xI - M). Which method runs depends on the cells:
// - all cells integers: the coefficients are integers, computed exactly by Berkowitz's
//   division-free method in 128-bit integers. Krylov's method and the trace method lose the
//   integers from order 13 on (the Krylov system grows ill-conditioned, power sums pass 2^64),
//   and a wrong coefficient beyond 2^53 can no longer be told from a right one by its fraction.
//   Only when the cells are so large that a product could pass 128 bits do they run, an
//   accepted Krylov attempt counting only when all its coefficients are integers.
// - any other cell: a Householder reduction to Hessenberg form and La Budde's recurrence,
//   which keep close to the 80-bit limit where the Krylov system loses digits with the order.
#include <cmath>

#include "matrix/algorithms.h"
#include "matrix/solver.h"
#include "screen/number_text.h"
#include "spectral/double_length.h"
#include "spectral/spectral.h"

namespace spectral {
namespace {

using Vector = std::array<Real, kMaxOrder + 1>;  // indices 1..n

int orderOf(const Matrix& m) {
  return m.rows > kMaxOrder ? kMaxOrder : m.rows;
}

bool allIntegral(const Polynomial& p) {
  for (int k = 0; k < p.degree; ++k)
    if (p.coef[k] != std::trunc(p.coef[k])) return false;
  return true;
}

bool integralCells(const Matrix& m, int n) {
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const Real x = m.cell(i, j);
      if (!std::isfinite(x) || x != std::trunc(x)) return false;
    }
  return true;
}

// One Krylov attempt from e_i; false when the system has no unique solution.
bool krylovAttempt(const Matrix& m, int n, int i, Polynomial& p) {
  Matrix k;
  k.rows = static_cast<std::uint8_t>(n);
  k.cols = static_cast<std::uint8_t>(n + 1);
  Vector v{}, w{};
  v[i] = 1;
  for (int s = n; s >= 1; --s) {
    for (int j = 1; j <= n; ++j) {
      Real sum = 0;
      for (int c = 1; c <= n; ++c) sum += m.cell(j, c) * v[c];
      w[j] = sum;
      k.cell(j, s) = v[j];
    }
    v = w;
  }
  for (int j = 1; j <= n; ++j) k.cell(j, n + 1) = -v[j];
  const matrix::LinearSolution x = matrix::solveLinearSystem(k);
  if (!x.unique || x.inconsistent) return false;
  p.degree = static_cast<std::uint8_t>(n);
  for (int c = 0; c < n; ++c) p.coef[c] = screen::snapped(x.x[n - c]);
  p.coef[n] = 1;
  return true;
}

// Krylov's method stopping at the first accepted attempt; degree 0 when all fail.
Polynomial firstKrylovResult(const Matrix& m, int n) {
  Polynomial p;
  for (int i = 1; i <= n; ++i)
    if (krylovAttempt(m, n, i, p)) return p;
  p.degree = 0;
  return p;
}

__extension__ typedef __int128 Int;

bool mulAdd(Int& acc, Int a, Int b) {
  Int product;
  return !__builtin_mul_overflow(a, b, &product) && !__builtin_add_overflow(acc, product, &acc);
}

// Largest cell magnitude converted to an integer: beyond it a single product could overflow.
constexpr Real kIntCellLimit = 0x1p100L;

template <class T>
using Grid = std::array<std::array<T, kMaxOrder + 1>, kMaxOrder + 1>;

Real magnitudeOf(Real x) {
  return std::fabs(x);
}
Real magnitudeOf(const internal::Double& x) {
  return std::fabs(x.hi);
}
Real leading(Real x) {
  return x;
}
Real leading(const internal::Double& x) {
  return x.hi;
}
Real finalValue(Real x) {
  return x;
}
Real finalValue(const internal::Double& x) {
  return x.value();
}
Real scaled(Real x, int e) {
  return std::ldexp(x, e);
}
internal::Double scaled(const internal::Double& x, int e) {
  return {std::ldexp(x.hi, e), std::ldexp(x.lo, e)};
}

// Householder reduction of h (order n) to upper Hessenberg form, a similarity transform.
template <class T>
void hessenbergForm(Grid<T>& h, int n) {
  using std::sqrt;
  for (int k = 1; k <= n - 2; ++k) {
    // The reflector maps column k below the diagonal onto the subdiagonal cell. A column that
    // is zero below the subdiagonal needs none, which keeps triangular and Hessenberg input
    // exactly as it is. The column is scaled by a power of two (exactly) so that squaring
    // neither overflows nor underflows.
    Real largestCell = 0;
    bool reduced = true;
    for (int i = k + 1; i <= n; ++i) {
      largestCell = std::fmax(largestCell, magnitudeOf(h[i][k]));
      if (i >= k + 2 && leading(h[i][k]) != 0) reduced = false;
    }
    if (reduced || !(largestCell > 0) || !std::isfinite(largestCell)) continue;
    int e = 0;
    std::frexp(largestCell, &e);
    std::array<T, kMaxOrder + 1> u{};
    T norm2 = 0;
    for (int i = k + 1; i <= n; ++i) {
      u[i] = scaled(h[i][k], -e);
      norm2 += u[i] * u[i];
    }
    const T norm = sqrt(norm2);
    const T alpha = leading(u[k + 1]) > 0 ? -norm : norm;
    u[k + 1] -= alpha;
    // 2 / (u^T u) = 1 / (|x|^2 - alpha x_1) = -1 / (alpha u_1), positive since alpha and x_1
    // have opposite signs.
    const T beta = T(-1) / (alpha * u[k + 1]);
    // h = (I - beta u u^T) h (I - beta u u^T): rows k+1..n from the left, then all columns.
    for (int j = k; j <= n; ++j) {
      T s = 0;
      for (int i = k + 1; i <= n; ++i) s += u[i] * h[i][j];
      s *= beta;
      for (int i = k + 1; i <= n; ++i) h[i][j] -= s * u[i];
    }
    for (int i = 1; i <= n; ++i) {
      T s = 0;
      for (int j = k + 1; j <= n; ++j) s += h[i][j] * u[j];
      s *= beta;
      for (int j = k + 1; j <= n; ++j) h[i][j] -= s * u[j];
    }
    h[k + 1][k] = scaled(alpha, e);
    for (int i = k + 2; i <= n; ++i) h[i][k] = 0;
  }
}

// La Budde's recurrence on the Hessenberg form H (subdiagonal b_i = h(i, i-1)):
// p_i = (x - h_ii) p_(i-1) - sum_(m=1..i-1) h(i-m, i) b_i ... b_(i-m+1) p_(i-m-1).
// The coefficients of det(xI - H), snapped; false when one is not finite.
template <class T>
bool laBudde(const Grid<T>& h, int n, Polynomial& result) {
  Grid<T> pc{};  // pc[i][k]: coefficient of x^k in p_i
  pc[0][0] = 1;
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= i; ++k) pc[i][k] = pc[i - 1][k - 1];
    for (int k = 0; k <= i - 1; ++k) pc[i][k] -= h[i][i] * pc[i - 1][k];
    T product = 1;
    for (int mm = 1; mm <= i - 1; ++mm) {
      product *= h[i - mm + 1][i - mm];
      const T f = h[i - mm][i] * product;
      for (int k = 0; k <= i - mm - 1; ++k) pc[i][k] -= f * pc[i - mm - 1][k];
    }
  }
  result.degree = static_cast<std::uint8_t>(n);
  bool finite = true;
  for (int k = 0; k < n; ++k) {
    result.coef[k] = screen::snapped(finalValue(pc[n][k]));
    if (!std::isfinite(result.coef[k])) finite = false;
  }
  result.coef[n] = 1;
  return finite;
}

template <class T>
bool hessenbergMethod(const Matrix& m, int n, Polynomial& result) {
  Grid<T> h{};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) h[i][j] = m.cell(i, j);
  hessenbergForm(h, n);
  return laBudde(h, n, result);
}

}  // namespace

Real trace(const Matrix& m) {
  const int n = orderOf(m);
  Real t = 0;
  for (int i = 1; i <= n; ++i) t += m.cell(i, i);
  return t;
}

Polynomial krylovPolynomial(const Matrix& m) {
  return firstKrylovResult(m, orderOf(m));
}

Polynomial leverrierPolynomial(const Matrix& m) {
  const int n = orderOf(m);
  Polynomial p;
  p.degree = static_cast<std::uint8_t>(n);
  Vector s{}, c{};
  Matrix a = m;
  a.rows = a.cols = static_cast<std::uint8_t>(n);
  Matrix b = a;
  s[1] = trace(a);
  for (int k = 2; k <= n; ++k) {
    matrix::multiply(a, b, b);
    s[k] = trace(b);
  }
  for (int k = 1; k <= n; ++k) {
    c[k] = 0;
    for (int j = 1; j <= k - 1; ++j) c[k] = c[j] * s[k - j] + c[k];
    const Real factor = -1.0L / k;
    c[k] = factor * (s[k] + c[k]);
  }
  p.coef[n] = 1;
  for (int j = 0; j <= n - 1; ++j) p.coef[j] = screen::snapped(c[n - j]);
  return p;
}

// Berkowitz's method: with A_r the leading r x r block, A_r = [A_(r-1) C; R a], the
// coefficients of det(xI - A_r), highest power first, are the Toeplitz product of
// (1, -a, -RC, -RA_(r-1)C, ..., -RA_(r-1)^(r-2)C) with those of det(xI - A_(r-1)).
Polynomial exactIntegerPolynomial(const Matrix& m, bool& ok) {
  const int n = orderOf(m);
  Polynomial p;
  ok = false;
  if (n < 1 || !integralCells(m, n)) return p;
  std::array<std::array<Int, kMaxOrder + 1>, kMaxOrder + 1> a{};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      if (!(std::fabs(m.cell(i, j)) <= kIntCellLimit)) return p;
      a[i][j] = static_cast<Int>(m.cell(i, j));
    }
  std::array<Int, kMaxOrder + 1> q{};  // q[0..r-1]: det(xI - A_(r-1)), highest power first
  q[0] = 1;
  for (int r = 1; r <= n; ++r) {
    std::array<Int, kMaxOrder + 1> t{};  // t[0..r]
    t[0] = 1;
    t[1] = -a[r][r];
    std::array<Int, kMaxOrder + 1> v{}, w{};
    for (int i = 1; i < r; ++i) v[i] = a[i][r];  // C
    for (int k = 2; k <= r; ++k) {
      Int rv = 0;
      for (int j = 1; j < r; ++j)
        if (!mulAdd(rv, a[r][j], v[j])) return p;
      t[k] = -rv;
      if (k == r) break;
      for (int i = 1; i < r; ++i) {
        Int sum = 0;
        for (int j = 1; j < r; ++j)
          if (!mulAdd(sum, a[i][j], v[j])) return p;
        w[i] = sum;
      }
      v = w;
    }
    std::array<Int, kMaxOrder + 1> next{};
    for (int i = 0; i <= r; ++i) {
      Int sum = 0;
      for (int j = 0; j <= i && j <= r - 1; ++j)
        if (!mulAdd(sum, t[i - j], q[j])) return p;
      next[i] = sum;
    }
    q = next;
  }
  p.degree = static_cast<std::uint8_t>(n);
  for (int k = 0; k <= n; ++k) p.coef[k] = static_cast<Real>(q[n - k]);
  ok = true;
  return p;
}

// In double length, about 128 bits: the reduction and the recurrence each lose digits with the
// order, and the eigenvalues must keep all 18 of theirs. Values beyond the range where Dekker's
// split works fall back to plain 80-bit arithmetic.
Polynomial hessenbergPolynomial(const Matrix& m) {
  const int n = orderOf(m);
  Polynomial result;
  if (!hessenbergMethod<internal::Double>(m, n, result)) hessenbergMethod<Real>(m, n, result);
  return result;
}

Polynomial characteristicPolynomial(const Matrix& m) {
  const int n = orderOf(m);
  if (!integralCells(m, n)) return hessenbergPolynomial(m);
  bool ok = false;
  const Polynomial exact = exactIntegerPolynomial(m, ok);
  if (ok) return exact;
  // Cells too large for 128-bit products: Krylov's result where it is integral, else the trace
  // method's.
  const Polynomial p = firstKrylovResult(m, n);
  if (p.degree != 0 && allIntegral(p)) return p;
  return leverrierPolynomial(m);
}

}  // namespace spectral
