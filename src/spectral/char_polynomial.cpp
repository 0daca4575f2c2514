// The characteristic polynomial det(xI - M). Which method runs depends on the cells:
// - all cells integers: the coefficients are integers, computed exactly by Berkowitz's
//   division-free method in 128-bit integers. Krylov's method and the trace method lose the
//   integers from order 13 on (the Krylov system grows ill-conditioned, power sums pass 2^64),
//   and a wrong coefficient beyond 2^53 can no longer be told from a right one by its fraction.
//   Where an intermediate value passes 2^127 (powers of min(i, j) do from order 17 on) the
//   same method runs modulo 2^128 and modulo a prime. Only when even that cannot hold the
//   coefficients do Krylov and the trace method run, an accepted Krylov attempt counting only
//   when all its coefficients are integers.
// - any other cell: a Householder reduction to Hessenberg form and La Budde's recurrence,
//   which keep close to the 80-bit limit where the Krylov system loses digits with the order.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "exact/exact.h"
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
// It only adds and multiplies, so it runs in any commutative ring: 128-bit integers with every
// step checked for overflow, and, where an intermediate value overflows though the
// coefficients themselves are bounded, integers modulo 2^128 and modulo a prime, combined by
// the Chinese remainder theorem.
namespace {

using IntGrid = std::array<std::array<Int, kMaxOrder + 1>, kMaxOrder + 1>;

struct CheckedRing {
  using T = Int;
  static T of(Int x) { return x; }
  static bool neg(T& x) { return !__builtin_sub_overflow(Int(0), x, &x); }
  static bool mulAdd(T& acc, T a, T b) { return spectral::mulAdd(acc, a, b); }
};

__extension__ typedef unsigned __int128 Wide;

struct WrappingRing {  // modulo 2^128
  using T = Wide;
  static T of(Int x) { return static_cast<Wide>(x); }
  static bool neg(T& x) {
    x = Wide(0) - x;
    return true;
  }
  static bool mulAdd(T& acc, T a, T b) {
    acc += a * b;
    return true;
  }
};

// A prime below 2^58, so that a product of residues fits 116 bits.
constexpr std::uint64_t kPrime = 288230376151711813ULL;  // 2^58 - 27

struct PrimeRing {
  using T = std::uint64_t;
  static T of(Int x) {
    const Int r = x % static_cast<Int>(kPrime);
    return static_cast<T>(r < 0 ? r + static_cast<Int>(kPrime) : r);
  }
  static bool neg(T& x) {
    x = x == 0 ? 0 : kPrime - x;
    return true;
  }
  static bool mulAdd(T& acc, T a, T b) {
    acc = static_cast<T>((static_cast<Wide>(a) * b + acc) % kPrime);
    return true;
  }
};

// q[0..n]: det(xI - A), highest power first; false when the ring reports an overflow.
template <class Ring>
bool berkowitz(const IntGrid& cells, int n, std::array<typename Ring::T, kMaxOrder + 1>& q) {
  using T = typename Ring::T;
  std::array<std::array<T, kMaxOrder + 1>, kMaxOrder + 1> a{};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a[i][j] = Ring::of(cells[i][j]);
  q = {};
  q[0] = 1;
  for (int r = 1; r <= n; ++r) {
    std::array<T, kMaxOrder + 1> t{};  // t[0..r]
    t[0] = 1;
    t[1] = a[r][r];
    if (!Ring::neg(t[1])) return false;
    std::array<T, kMaxOrder + 1> v{}, w{};
    for (int i = 1; i < r; ++i) v[i] = a[i][r];  // C
    for (int k = 2; k <= r; ++k) {
      T rv = 0;
      for (int j = 1; j < r; ++j)
        if (!Ring::mulAdd(rv, a[r][j], v[j])) return false;
      if (!Ring::neg(rv)) return false;
      t[k] = rv;
      if (k == r) break;
      for (int i = 1; i < r; ++i) {
        T sum = 0;
        for (int j = 1; j < r; ++j)
          if (!Ring::mulAdd(sum, a[i][j], v[j])) return false;
        w[i] = sum;
      }
      v = w;
    }
    std::array<T, kMaxOrder + 1> next{};
    for (int i = 0; i <= r; ++i) {
      T sum = 0;
      for (int j = 0; j <= i && j <= r - 1; ++j)
        if (!Ring::mulAdd(sum, t[i - j], q[j])) return false;
      next[i] = sum;
    }
    q = next;
  }
  return true;
}

// log2 of a bound on every coefficient: the coefficient of x^(n-k) is a sum of C(n, k)
// principal minors of order k, each at most the product of its rows' (or columns') Euclidean
// lengths (Hadamard), so at most C(n, k) times the product of the k largest lengths.
Real coefficientBoundLog2(const IntGrid& cells, int n) {
  std::array<Real, kMaxOrder + 1> rows{}, cols{};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const Real x = static_cast<Real>(cells[i][j]);
      rows[i - 1] += x * x;
      cols[j - 1] += x * x;
    }
  std::sort(rows.begin(), rows.begin() + n, std::greater<>());
  std::sort(cols.begin(), cols.begin() + n, std::greater<>());
  Real worst = 0, rowLog = 0, colLog = 0, binomial = 1;
  for (int k = 1; k <= n; ++k) {
    rowLog += std::log2(std::fmax(rows[k - 1], 1)) / 2;
    colLog += std::log2(std::fmax(cols[k - 1], 1)) / 2;
    binomial = binomial * (n - k + 1) / k;
    worst = std::fmax(worst, std::log2(binomial) + std::fmin(rowLog, colLog));
  }
  return worst;
}

std::uint64_t powMod(std::uint64_t b, Wide e) {
  std::uint64_t r = 1;
  b %= kPrime;
  for (; e != 0; e >>= 1) {
    if (e & 1) r = static_cast<std::uint64_t>(static_cast<Wide>(r) * b % kPrime);
    b = static_cast<std::uint64_t>(static_cast<Wide>(b) * b % kPrime);
  }
  return r;
}

// The integer x with x = low (mod 2^128), x = residue (mod kPrime) and |x| < 2^185, rounded
// to Real: x = high 2^128 + (low read as signed), high small.
Real combined(Wide low, std::uint64_t residue) {
  const std::uint64_t twoTo128 = powMod(2, 128);
  const std::uint64_t lowMod = static_cast<std::uint64_t>(low % kPrime);
  const std::uint64_t diff = residue >= lowMod ? residue - lowMod : residue + kPrime - lowMod;
  // t = diff / 2^128 (mod p); the inverse by Fermat's little theorem.
  const std::uint64_t t =
      static_cast<std::uint64_t>(static_cast<Wide>(diff) * powMod(twoTo128, kPrime - 2) % kPrime);
  std::int64_t high = t < kPrime / 2
                          ? static_cast<std::int64_t>(t)
                          : static_cast<std::int64_t>(t) - static_cast<std::int64_t>(kPrime);
  const Int signedLow = static_cast<Int>(low);
  if (signedLow < 0) ++high;  // low read as signed is 2^128 less
  const Real lowHi = static_cast<Real>(signedLow);
  if (high == 0) return lowHi;
  const Int rest = signedLow - static_cast<Int>(lowHi);
  const internal::Sum s = internal::twoSum(std::ldexp(static_cast<Real>(high), 128), lowHi);
  return s.s + (s.e + static_cast<Real>(rest));
}

}  // namespace

Polynomial exactIntegerPolynomial(const Matrix& m, bool& ok) {
  const int n = orderOf(m);
  Polynomial p;
  ok = false;
  if (n < 1 || !integralCells(m, n)) return p;
  IntGrid cells{};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      if (!(std::fabs(m.cell(i, j)) <= kIntCellLimit)) return p;
      cells[i][j] = static_cast<Int>(m.cell(i, j));
    }
  p.degree = static_cast<std::uint8_t>(n);
  std::array<Int, kMaxOrder + 1> q{};
  if (berkowitz<CheckedRing>(cells, n, q)) {
    for (int k = 0; k <= n; ++k) p.coef[k] = static_cast<Real>(q[n - k]);
    ok = true;
    return p;
  }
  // An intermediate value passed 2^127 (powers of the matrix grow faster than the
  // coefficients). The residues modulo 2^128 * kPrime determine every coefficient below 2^185.
  if (!(coefficientBoundLog2(cells, n) < 184)) return p;
  std::array<Wide, kMaxOrder + 1> low{};
  std::array<std::uint64_t, kMaxOrder + 1> residue{};
  berkowitz<WrappingRing>(cells, n, low);
  berkowitz<PrimeRing>(cells, n, residue);
  for (int k = 0; k <= n; ++k) p.coef[k] = combined(low[n - k], residue[n - k]);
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
  // Over Q, each coefficient rounded once; the methods below only for what the exact analysis
  // does not take.
  if (const exact::Analysis* s = exact::analysisOf(m, false)) return s->charPolynomial();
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
