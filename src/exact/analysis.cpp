// The exact analysis of a matrix: the characteristic polynomial over Q, its factorisation into
// irreducible factors (multiplicities exact), certified roots of each factor, and, when asked,
// exact nullities of f(M)^t, eigenspaces and Jordan chains. The root finder still finds the
// numbers first: its order of the roots on the characteristic polynomial is the order of the
// list, and its approximations are where the certified refinement starts.
#include <acb.h>
#include <flint/fmpz_poly_factor.h>
#include <flint/nmod_poly.h>
#include <flint/nmod_poly_factor.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#include "exact/internal.h"

namespace exact {

using internal::ExactMatrix;
using internal::Fmpq;
using internal::FmpqMat;
using internal::Fmpz;
using internal::FmpzPoly;

struct Analysis::Impl {
  Matrix key;
  ExactMatrix e;     // M = 2^shift a / den
  ExactMatrix ints;  // a itself: g(a) has the rank of g(den M / 2^shift)
  equation::Polynomial charPoly;
  FmpzPoly c;  // det(yI - a)
  Real det = 0;
  // Every coefficient of charPoly is finite. A matrix of a huge scale (1e300 times an integer
  // matrix at order 20) has coefficients beyond the range of Real; its roots are still those of
  // det(yI - a) scaled, which the certification finds from the matrix's own eigenvalues.
  bool polynomialFinite = true;
  int factorCount = 0;
  std::array<Factor, kMaxFactors> factors{};
  std::array<FmpzPoly, kMaxFactors> g;  // in y: its roots are den lambda / 2^shift
  int rootCount = 0;
  std::array<Root, kMaxRoots> roots{};
  std::array<Fmpq, kMaxRoots> rational;  // lambda / 2^shift of the rational roots
  // Filled when first asked for: the exponent of each factor (0 until then) and its nullities.
  mutable std::array<int, kMaxFactors> exponent{};
  mutable std::array<std::array<std::uint8_t, kMaxOrder + 1>, kMaxFactors> nullity{};

  void ensureNullities(int k) const {
    if (exponent[k] != 0) return;
    const int target = factors[k].degree * factors[k].multiplicity;
    auto& nu = nullity[k];
    if (factors[k].multiplicity == 1) {
      // A simple factor: f(M) has nullity deg f, and so has every power.
      nu.fill(static_cast<std::uint8_t>(target));
      nu[0] = 0;
      exponent[k] = 1;
      return;
    }
    exponent[k] = internal::nullities(ints, g[k].v, target, nu);
  }
};

namespace {

// Same cells, bit for bit (a signed zero is another matrix, with the same analysis; two
// encodings of one value, such as a pseudo-denormal, only cost a second analysis with the same
// result).
bool sameMatrix(const Matrix& a, const Matrix& b) {
  if (a.rows != b.rows || a.cols != b.cols) return false;
  for (int i = 0; i < a.rowCount(); ++i)
    for (int j = 0; j < a.rowCount(); ++j)
      if (!base::sameBits(a.cells[i][j], b.cells[i][j])) return false;
  return true;
}

// The distance the ordering uses between a root of the finder and an exact root.
Real distance(const equation::Root& z, const Root& r) {
  return std::fabs(z.re - r.re) + std::fabs(std::fabs(z.im) - r.im);
}

// The finder's roots of q (normal limits, then extended ones going on from the normal run), or
// an unsolved empty list.
equation::RootList solve(const equation::Polynomial& q) {
  return equation::solvePolynomialWithRetry(q);
}

// g(y) with y = den lambda / 2^shift turned back into a monic polynomial in lambda, each
// coefficient the nearest Real; degree 0 when a coefficient leaves the range.
equation::Polynomial eigenvaluePolynomial(const fmpz_poly_t g, const ExactMatrix& e) {
  equation::Polynomial p;
  const long d = fmpz_poly_degree(g);
  Fmpq c;
  Fmpz denPower;
  for (long k = 0; k <= d; ++k) {
    // lambda^k coefficient: g_k den^k 2^(-shift k) / g_d den^d 2^(-shift d).
    fmpz_pow_ui(denPower.v, e.den.v, static_cast<ulong>(d - k));
    fmpq_set_fmpz_frac(c.v, fmpz_poly_get_coeff_ptr(g, k), fmpz_poly_get_coeff_ptr(g, d));
    fmpq_div_fmpz(c.v, c.v, denPower.v);
    const Real x = internal::nearestReal(c.v, e.shift * (d - k));
    if (!std::isfinite(x)) return equation::Polynomial{};
    p.coef[static_cast<std::size_t>(k)] = x;
  }
  p.degree = static_cast<std::uint8_t>(d);
  return p;
}

// |f(y)| relative to the sum of |f_k| |y|^k: how near y lies to a root of f.
long double relativeValue(const fmpz_poly_t f, std::complex<long double> y) {
  const long d = fmpz_poly_degree(f);
  std::complex<long double> v = 0;
  long double size = 0, power = 1;
  for (long k = d; k >= 0; --k) {
    long x = 0;
    const double mant = fmpz_get_d_2exp(&x, fmpz_poly_get_coeff_ptr(f, k));
    v = v * y + std::ldexp(static_cast<long double>(mant), static_cast<int>(x));
  }
  for (long k = 0; k <= d; ++k, power *= std::abs(y)) {
    long x = 0;
    const double mant = fmpz_get_d_2exp(&x, fmpz_poly_get_coeff_ptr(f, k));
    size += std::fabs(std::ldexp(static_cast<long double>(mant), static_cast<int>(x))) * power;
  }
  const long double r = size > 0 ? std::abs(v) / size : 0;
  return std::isfinite(r) ? r : HUGE_VALL;
}

// Approximations of the roots of factor k from the eigenvalues of m (in long double). The
// rational roots are known: each linear factor first takes the eigenvalues nearest to its root,
// as many as its multiplicity (the value of a polynomial in long double cannot tell a poor
// approximation of a rational root from the rounding noise of a factor of high degree). Each
// other eigenvalue goes to the factor of degree 2 and more it fits best, and factor k takes
// those that went to it (or, when their number is not its degree, the deg g that fit it best).
// Close for clustered roots, where the finder's are not.
bool matrixStarts(const Matrix& m, const Analysis::Impl& s, int k, equation::RootList& out) {
  // The eigenvalues of M 2^-shift, whose cells are of the size of integers: those of M itself
  // would leave the range on the way for cells near 1e-4000 or 1e4000. The scaling by a power
  // of two is exact, and so is the one back.
  const int shift = static_cast<int>(s.e.shift);
  Matrix scaled = m;
  for (int i = 0; i < m.rows; ++i)
    for (int j = 0; j < m.cols; ++j) scaled.cells[i][j] = std::ldexp(m.cells[i][j], -shift);
  equation::RootList all;
  if (!internal::matrixEigenvalues(scaled, all)) return false;
  const fmpz_poly_struct* g = s.g[static_cast<std::size_t>(k)].v;
  const long d = fmpz_poly_degree(g);
  if (d < 1 || d > all.count) return false;
  const long double den = fmpz_get_d(s.e.den.v);
  if (!std::isfinite(den) || !(den > 0)) return false;
  std::array<std::complex<long double>, kMaxOrder> y{};
  for (int i = 0; i < all.count; ++i) {
    equation::Root& r = all.roots[static_cast<std::size_t>(i)];
    y[static_cast<std::size_t>(i)] = std::complex<long double>(r.re, r.im) * den;
    r.re = std::ldexp(r.re, shift);
    r.im = std::ldexp(r.im, shift);
  }
  std::array<bool, kMaxOrder> claimed{};
  for (int f = 0; f < s.factorCount; ++f) {
    const fmpz_poly_struct* linear = s.g[static_cast<std::size_t>(f)].v;
    if (f == k || fmpz_poly_degree(linear) != 1) continue;
    // -g_0 / g_1 from mantissas and exponents: the coefficients may pass the range of a double.
    slong e0 = 0, e1 = 0;
    const double m0 = fmpz_get_d_2exp(&e0, fmpz_poly_get_coeff_ptr(linear, 0));
    const double m1 = fmpz_get_d_2exp(&e1, fmpz_poly_get_coeff_ptr(linear, 1));
    const long double root =
        m1 == 0 ? 0 : -std::ldexp(static_cast<long double>(m0) / m1, static_cast<int>(e0 - e1));
    for (int taken = 0; taken < s.factors[static_cast<std::size_t>(f)].multiplicity; ++taken) {
      int nearest = -1;
      for (int i = 0; i < all.count; ++i)
        if (!claimed[static_cast<std::size_t>(i)] &&
            (nearest < 0 || std::abs(y[static_cast<std::size_t>(i)] - root) <
                                std::abs(y[static_cast<std::size_t>(nearest)] - root)))
          nearest = i;
      if (nearest >= 0) claimed[static_cast<std::size_t>(nearest)] = true;
    }
  }
  std::array<std::pair<long double, int>, kMaxOrder> fit{};
  std::array<int, kMaxOrder> mine{};
  int own = 0, open = 0;
  for (int i = 0; i < all.count; ++i) {
    if (claimed[static_cast<std::size_t>(i)]) continue;
    const long double here = relativeValue(g, y[static_cast<std::size_t>(i)]);
    fit[static_cast<std::size_t>(open++)] = {here, i};
    bool best = true;
    for (int f = 0; f < s.factorCount && best; ++f)
      if (f != k && s.factors[static_cast<std::size_t>(f)].degree > 1)
        best = relativeValue(s.g[static_cast<std::size_t>(f)].v, y[static_cast<std::size_t>(i)]) >=
               here;
    if (best && own < kMaxOrder) mine[static_cast<std::size_t>(own++)] = i;
  }
  if (open < d) return false;
  out = equation::RootList{};
  if (own == d) {
    for (long j = 0; j < d; ++j)
      out.roots[static_cast<std::size_t>(j)] = all.roots[static_cast<std::size_t>(mine[j])];
  } else {
    std::sort(fit.begin(), fit.begin() + open);
    for (long j = 0; j < d; ++j)
      out.roots[static_cast<std::size_t>(j)] = all.roots[static_cast<std::size_t>(fit[j].second)];
  }
  out.count = static_cast<std::uint8_t>(d);
  out.solved = true;
  return true;
}

// Whether the monic c of degree n >= 2 is shown irreducible over Q by the degrees of its
// factors modulo small primes, at a fraction of the cost of factoring it (the common case: a
// matrix without rational eigenvalues or other structure). A factor over Z of degree k leaves
// factors of degrees summing to k modulo every prime that keeps c square-free; when no k in
// 1..n-1 is such a sum for all the primes tried, there is none. noRationalRoot: c is known to
// have no rational root (so no factor of degree 1 or n - 1).
bool provedIrreducible(const fmpz_poly_t c, bool noRationalRoot = false) {
  const long n = fmpz_poly_degree(c);
  if (n < 2 || n > kMaxOrder || !fmpz_is_one(fmpz_poly_lead(c))) return false;
  // Without a rational root a quadratic or cubic is irreducible, and no factor has degree 1
  // or n - 1.
  if (noRationalRoot && n <= 3) return true;
  std::uint32_t proper = ((std::uint32_t{1} << n) - 1) & ~std::uint32_t{1};  // 1..n-1
  if (noRationalRoot) proper &= ~((std::uint32_t{1} << 1) | (std::uint32_t{1} << (n - 1)));
  std::uint32_t allowed = proper;
  mp_limb_t prime = 10;
  // Each prime costs a few microseconds; where the full factorisation is the alternative
  // (no rational root, so a Hensel lift of every factor) more of them pay.
  const int primes = noRationalRoot ? 24 : 8;
  for (int tried = 0; tried < primes && (allowed & proper) != 0; ++tried) {
    prime = n_nextprime(prime, 1);
    std::uint32_t sums = 0;  // the degree sums of subsets of the factors
    if (internal::factorDegreeSums(c, static_cast<unsigned>(prime), sums)) allowed &= sums;
  }
  return (allowed & proper) == 0;
}

// The largest sum of |a_ij| over a row of the leading n x n block: no eigenvalue of a is larger
// in modulus.
void rowSumBound(const fmpz_mat_t a, long n, fmpz_t bound) {
  Fmpz sum, entry;
  fmpz_zero(bound);
  for (long i = 0; i < n; ++i) {
    fmpz_zero(sum.v);
    for (long j = 0; j < n; ++j) {
      fmpz_abs(entry.v, fmpz_mat_entry(a, i, j));
      fmpz_add(sum.v, sum.v, entry.v);
    }
    if (fmpz_cmp(sum.v, bound) > 0) fmpz_set(bound, sum.v);
  }
}

// The factors of c = det(yI - a) (monic, degree n) when exact arithmetic settles them cheaply:
// c square-free, its integer roots (its only rational ones, c being monic) found modulo a prime
// that keeps c square-free, lifted p-adically beyond the row-sum bound and checked exactly, and
// the cofactor of degree 0 or proved irreducible, for coefficients longer than 256 bits. The
// linear factors come first, by ascending root. False where this does not settle the
// factorisation (repeated factors, a cofactor not proved irreducible): the full factorisation
// then decides. A matrix with rational eigenvalues besides an irreducible rest (a rounded
// similarity with some exact eigenvalues) is settled here in tens of microseconds instead of a
// Hensel lift of every factor to the coefficients' size (0.6..1 ms at order 20, 77-bit cells).
bool splitIntegerRoots(const fmpz_poly_t c, const fmpz_mat_t a, Analysis::Impl& s) {
  const long n = fmpz_poly_degree(c);
  if (n < 2 || n > kMaxOrder || !fmpz_is_one(fmpz_poly_lead(c))) return false;
  // Below this the full factorisation takes tens of microseconds and keeps its own order of
  // the factors, which the reports show.
  constexpr slong kLongCoefficientBits = 256;
  if (FLINT_ABS(fmpz_poly_max_bits(c)) <= kLongCoefficientBits) return false;
  mp_limb_t prime = UWORD(1) << 30;
  bool squareFree = false;
  nmod_poly_t f;
  nmod_poly_init(f, 2);
  for (int tried = 0; tried < 3 && !squareFree; ++tried) {
    prime = n_nextprime(prime, 1);
    nmod_poly_clear(f);
    nmod_poly_init(f, prime);
    fmpz_poly_get_nmod_poly(f, c);
    squareFree = nmod_poly_degree(f) == n && nmod_poly_is_squarefree(f);
  }
  if (!squareFree) {
    nmod_poly_clear(f);
    return false;
  }
  nmod_poly_factor_t modRoots;
  nmod_poly_factor_init(modRoots);
  nmod_poly_roots(modRoots, f, 0);
  nmod_poly_clear(f);

  Fmpz bound, twiceBound, modulus, y, value, slope, inverse;
  rowSumBound(a, n, bound.v);
  fmpz_mul_2exp(twiceBound.v, bound.v, 1);
  FmpzPoly derivative;
  fmpz_poly_derivative(derivative.v, c);
  std::array<Fmpz, kMaxOrder> roots;
  int count = 0;
  bool ok = true;
  for (slong i = 0; i < modRoots->num && ok; ++i) {
    // The factor y - r modulo the prime: r = -(constant term).
    const nmod_poly_struct* linear = modRoots->p + i;
    fmpz_set_ui(y.v, nmod_neg(nmod_poly_get_coeff_ui(linear, 0), linear->mod));
    fmpz_set_ui(modulus.v, prime);
    // Newton's step doubles the digits; c'(r) is a unit, r being a simple root modulo p.
    while (fmpz_cmp(modulus.v, twiceBound.v) <= 0) {
      fmpz_mul(modulus.v, modulus.v, modulus.v);
      fmpz_poly_evaluate_fmpz(value.v, c, y.v);
      fmpz_poly_evaluate_fmpz(slope.v, derivative.v, y.v);
      if (!fmpz_invmod(inverse.v, slope.v, modulus.v)) {
        ok = false;
        break;
      }
      fmpz_mul(value.v, value.v, inverse.v);
      fmpz_sub(y.v, y.v, value.v);
      fmpz_mod(y.v, y.v, modulus.v);
    }
    if (!ok) break;
    // The integer root this lifts to, if any: the residue of least modulus, checked exactly.
    fmpz_smod(y.v, y.v, modulus.v);
    if (fmpz_cmpabs(y.v, bound.v) > 0) continue;
    fmpz_poly_evaluate_fmpz(value.v, c, y.v);
    if (fmpz_is_zero(value.v)) fmpz_set(roots[static_cast<std::size_t>(count++)].v, y.v);
  }
  nmod_poly_factor_clear(modRoots);
  if (!ok) return false;

  FmpzPoly rest;
  fmpz_poly_set(rest.v, c);
  for (int k = 0; k < count; ++k)
    fmpz_poly_div_root(rest.v, rest.v, roots[static_cast<std::size_t>(k)].v);
  const long left = fmpz_poly_degree(rest.v);
  if (left >= 2 && !provedIrreducible(rest.v, true)) return false;
  if (left == 1) return false;  // a linear cofactor has an integer root that was missed

  for (int k = 1; k < count; ++k)  // ascending
    for (int j = k; j > 0 && fmpz_cmp(roots[static_cast<std::size_t>(j - 1)].v,
                                      roots[static_cast<std::size_t>(j)].v) > 0;
         --j)
      fmpz_swap(roots[static_cast<std::size_t>(j - 1)].v, roots[static_cast<std::size_t>(j)].v);
  s.factorCount = 0;
  for (int k = 0; k < count; ++k) {
    FmpzPoly& g = s.g[static_cast<std::size_t>(s.factorCount)];
    fmpz_poly_zero(g.v);
    fmpz_poly_set_coeff_si(g.v, 1, 1);
    Fmpz minus;
    fmpz_neg(minus.v, roots[static_cast<std::size_t>(k)].v);
    fmpz_poly_set_coeff_fmpz(g.v, 0, minus.v);
    s.factors[static_cast<std::size_t>(s.factorCount++)] = {1, 1, 0};
  }
  if (left >= 2) {
    fmpz_poly_set(s.g[static_cast<std::size_t>(s.factorCount)].v, rest.v);
    s.factors[static_cast<std::size_t>(s.factorCount++)] = {static_cast<std::uint8_t>(left), 1, 0};
  }
  return true;
}

// Whether this process may run on more than one core: only then does work go to a second
// thread (on one core it would only add the switching).
bool secondCore() {
  static const bool more = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
  }();
  return more;
}

// For the helper threads: every signal goes to the program's own thread, whose handlers (the
// terminal's, the pending file's) expect to run there.
void blockSignals() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

// A piece of work on a second thread, joined by join() or at the latest when this goes out of
// scope (an analysis that ends early). On one core, or where no thread can be started, the work
// runs at once in run(). The thread gives FLINT's cached integers back when it ends.
class SecondThread {
 public:
  SecondThread() = default;
  SecondThread(const SecondThread&) = delete;
  SecondThread& operator=(const SecondThread&) = delete;
  ~SecondThread() { join(); }

  void run(const std::function<void()>& work) {
    if (secondCore()) {
      try {
        thread_ = std::thread([work] {
          blockSignals();
          work();
          flint_cleanup();
        });
        return;
      } catch (const std::system_error&) {
      }
    }
    work();
  }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

std::unique_ptr<Analysis::Impl> analyse(const Matrix& m) {
  auto s = std::make_unique<Analysis::Impl>();
  s->key = m;
  if (!internal::exactMatrix(m, s->e)) return nullptr;
  const int n = s->e.n;
  s->ints.n = n;
  fmpz_mat_set(s->ints.a.v, s->e.a.v);
  fmpz_one(s->ints.den.v);

  // det(yI - a); the characteristic polynomial of M has the coefficients c_k 2^(shift (n-k)) /
  // den^(n-k).
  FmpzPoly& c = s->c;
  internal::characteristicPolynomial(c.v, s->e.a.v, n);
  {
    Fmpq q;
    Fmpz denPower;
    for (int k = 0; k <= n; ++k) {
      fmpz_pow_ui(denPower.v, s->e.den.v, static_cast<ulong>(n - k));
      fmpq_set_fmpz_frac(q.v, fmpz_poly_get_coeff_ptr(c.v, k), denPower.v);
      const Real x = internal::nearestReal(q.v, s->e.shift * (n - k));
      if (!std::isfinite(x)) s->polynomialFinite = false;
      s->charPoly.coef[static_cast<std::size_t>(k)] = x;
    }
    s->charPoly.degree = static_cast<std::uint8_t>(n);
    s->charPoly.coef[static_cast<std::size_t>(n)] = 1;
    s->det = n % 2 == 0 ? s->charPoly.coef[0] : -s->charPoly.coef[0];
  }

  if (splitIntegerRoots(c.v, s->e.a.v, *s)) {
    // settled: integer roots and an irreducible rest
  } else if (provedIrreducible(c.v)) {
    s->factorCount = 1;
    fmpz_poly_set(s->g[0].v, c.v);
    s->factors[0].degree = static_cast<std::uint8_t>(n);
    s->factors[0].multiplicity = 1;
  } else {
    fmpz_poly_factor_t fac;
    fmpz_poly_factor_init(fac);
    fmpz_poly_factor(fac, c.v);
    s->factorCount = static_cast<int>(fac->num);
    for (int k = 0; k < s->factorCount; ++k) {
      fmpz_poly_set(s->g[k].v, fac->p + k);
      if (fmpz_sgn(fmpz_poly_lead(s->g[k].v)) < 0) fmpz_poly_neg(s->g[k].v, s->g[k].v);
      s->factors[k].degree = static_cast<std::uint8_t>(fmpz_poly_degree(s->g[k].v));
      s->factors[k].multiplicity = static_cast<std::uint8_t>(fac->exp[k]);
    }
    fmpz_poly_factor_clear(fac);
  }

  return s;
}

// The certified roots of every factor, in the list's order, into s; false when a root could
// not be certified within the precision budget (the eigenvalues then take the numeric path).
bool findRoots(const Matrix& m, Analysis::Impl& s) {
  const int n = s.e.n;
  // The finder on the characteristic polynomial, as the numeric path runs it: its order of
  // first appearance becomes the list order. Where its normal run gives up, its longer search
  // (on clustered roots often as long as the rest of the analysis, and mostly in vain) runs on
  // a second thread beside the certification, which then starts from the matrix's eigenvalues;
  // the list waits for it, so it is the same whichever finishes first. The longer search goes
  // on from where the normal run stopped.
  // Without a finite polynomial there is no finder: the list keeps the factors' order.
  const std::unique_ptr<const equation::RetrySearch> finder =
      s.polynomialFinite ? std::make_unique<const equation::RetrySearch>(s.charPoly) : nullptr;
  const equation::RootList none;
  const equation::RootList& normal = finder ? finder->normal() : none;
  equation::RootList found;  // declared before the search, which writes it
  SecondThread search;
  if (normal.solved)
    found = normal;
  else if (finder)
    search.run([&found, &finder] { found = finder->extended(); });

  // Rational roots exactly, then the certified roots of the other factors.
  std::array<Root, kMaxRoots> roots{};
  int count = 0;
  const internal::RootScale scale{s.e.den.v, s.e.shift};
  for (int k = 0; k < s.factorCount; ++k) {
    const fmpz_poly_struct* g = s.g[k].v;
    if (s.factors[k].degree == 1) {
      Fmpq& y = s.rational[static_cast<std::size_t>(count)];
      fmpq_set_fmpz_frac(y.v, fmpz_poly_get_coeff_ptr(g, 0), fmpz_poly_get_coeff_ptr(g, 1));
      fmpq_neg(y.v, y.v);
      fmpq_div_fmpz(y.v, y.v, s.e.den.v);  // an eigenvalue of a / den
      roots[static_cast<std::size_t>(count)] = {internal::nearestReal(y.v, s.e.shift), 0, 0,
                                                static_cast<std::uint8_t>(k)};
      s.factors[k].realRoots = 1;
      ++count;
      continue;
    }
    // Start from the finder's roots when g is the whole square-free polynomial; otherwise from
    // the finder's roots of g alone (simple, so the finder does well), unless the finder gave up
    // on the whole polynomial: its roots are then clustered, where it would give up on g too
    // after as long a search, and the matrix's eigenvalues do better.
    const bool whole = s.factorCount == 1 && s.factors[k].multiplicity == 1;
    equation::RootList own;
    const equation::RootList* start = nullptr;
    if (whole && normal.solved && normal.count == n) {
      start = &normal;
    } else if (!whole && normal.solved) {
      const equation::Polynomial q = eigenvaluePolynomial(g, s.e);
      if (q.degree > 0) {
        own = solve(q);
        if (own.solved && own.count == q.degree) start = &own;
      }
    }
    // Where the finder's roots do not refine (clustered roots), the matrix's own eigenvalues
    // nearest to roots of g.
    const auto close = [&](equation::RootList& out) { return matrixStarts(m, s, k, out); };
    const int written = internal::factorRoots(g, start, scale, roots, count, k, close);
    if (written < 0) return false;
    int real = 0;
    for (int r = count; r < count + written; ++r) real += roots[static_cast<std::size_t>(r)].real();
    s.factors[k].realRoots = static_cast<std::uint8_t>(real);
    count += written;
  }

  search.join();
  // Order: by the first root of the finder that lies nearest to each, real entries and pairs
  // each in that order; a root the finder missed keeps its place after the others.
  std::array<int, kMaxRoots> firstSeen;
  firstSeen.fill(std::numeric_limits<int>::max());
  for (int i = 0; i < found.count && i < equation::kMaxRoots; ++i) {
    const equation::Root& z = found.roots[static_cast<std::size_t>(i)];
    if (!std::isfinite(z.re) || !std::isfinite(z.im) || z.im < 0) continue;
    int best = -1;
    Real bestDistance = 0;
    for (int r = 0; r < count; ++r) {
      const Real dist = distance(z, roots[static_cast<std::size_t>(r)]);
      if (best < 0 || dist < bestDistance) {
        best = r;
        bestDistance = dist;
      }
    }
    if (best >= 0 && firstSeen[static_cast<std::size_t>(best)] > i)
      firstSeen[static_cast<std::size_t>(best)] = i;
  }
  std::array<int, kMaxRoots> order{};
  for (int r = 0; r < count; ++r) order[static_cast<std::size_t>(r)] = r;
  std::stable_sort(order.begin(), order.begin() + count, [&](int a, int b) {
    return firstSeen[static_cast<std::size_t>(a)] < firstSeen[static_cast<std::size_t>(b)];
  });
  std::array<Fmpq, kMaxRoots> rational;
  for (int r = 0; r < count; ++r) {
    const auto from = static_cast<std::size_t>(order[static_cast<std::size_t>(r)]);
    s.roots[static_cast<std::size_t>(r)] = roots[from];
    fmpq_set(rational[static_cast<std::size_t>(r)].v, s.rational[from].v);
  }
  for (int r = 0; r < count; ++r)
    fmpq_swap(s.rational[static_cast<std::size_t>(r)].v, rational[static_cast<std::size_t>(r)].v);
  s.rootCount = count;
  return true;
}

// The last analyses, newest first; a matrix the exact path does not take is remembered too.
// One table per thread: an analysis is only ever used by the thread that asked for it.
struct Remembered {
  Matrix key;
  std::unique_ptr<Analysis> analysis;
  Analysis::Impl* impl = nullptr;  // analysis's, where its roots go when first asked for
  enum class Roots : std::uint8_t { pending, found, failed } roots = Roots::pending;
  bool used = false;
};
constexpr int kRemembered = 2;
struct Table {
  std::array<Remembered, kRemembered> entries;
  Table() = default;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  // FLINT keeps freed integers in per-thread caches; a thread that ends gives them back.
  ~Table() {
    for (Remembered& r : entries) r.analysis.reset();
    flint_cleanup();
  }
};
std::array<Remembered, kRemembered>& remembered() {
  thread_local Table table;
  return table.entries;
}

}  // namespace

Analysis::Analysis(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Analysis::~Analysis() = default;

int Analysis::order() const {
  return impl_->e.n;
}
const equation::Polynomial& Analysis::charPolynomial() const {
  return impl_->charPoly;
}
Real Analysis::determinant() const {
  return impl_->det;
}

int Analysis::rank() const {
  for (int k = 0; k < impl_->factorCount; ++k) {
    const fmpz_poly_struct* g = impl_->g[k].v;
    if (fmpz_poly_degree(g) == 1 && fmpz_is_zero(fmpz_poly_get_coeff_ptr(g, 0)))
      return order() - nullity(k, 1);
  }
  return order();
}

int Analysis::factorCount() const {
  return impl_->factorCount;
}
const Factor& Analysis::factor(int k) const {
  return impl_->factors[static_cast<std::size_t>(std::clamp(k, 0, kMaxFactors - 1))];
}
int Analysis::rootCount() const {
  return impl_->rootCount;
}
const Root& Analysis::root(int k) const {
  return impl_->roots[static_cast<std::size_t>(std::clamp(k, 0, kMaxRoots - 1))];
}

int Analysis::minimalExponent(int factorIndex) const {
  if (factorIndex < 0 || factorIndex >= impl_->factorCount) return 0;
  impl_->ensureNullities(factorIndex);
  return impl_->exponent[static_cast<std::size_t>(factorIndex)];
}

int Analysis::nullity(int factorIndex, int t) const {
  if (factorIndex < 0 || factorIndex >= impl_->factorCount || t <= 0) return 0;
  impl_->ensureNullities(factorIndex);
  const int e = impl_->exponent[static_cast<std::size_t>(factorIndex)];
  return impl_
      ->nullity[static_cast<std::size_t>(factorIndex)][static_cast<std::size_t>(t < e ? t : e)];
}

int Analysis::eigenspace(int rootIndex, Vectors& vectors) const {
  if (rootIndex < 0 || rootIndex >= rootCount()) return 0;
  const Root& r = root(rootIndex);
  if (!r.real()) return 0;
  const Factor& f = factor(r.factor);
  const int dimension = nullity(r.factor, 1) / f.degree;
  const int n = order();
  if (f.degree == 1) {
    FmpqMat basis(n, n);
    const int dim = internal::rationalEigenspace(
        impl_->e, impl_->rational[static_cast<std::size_t>(rootIndex)].v, basis.v);
    for (int p = 0; p < dim && p < kMaxOrder; ++p)
      for (int j = 0; j < n; ++j)
        vectors[static_cast<std::size_t>(p)][static_cast<std::size_t>(j)] =
            internal::nearestReal(fmpq_mat_entry(basis.v, p, j));
    return dim;
  }
  return internal::numericEigenspace(impl_->key, r.re, dimension, vectors);
}

bool Analysis::jordanChains(int rootIndex, Matrix& p) const {
  if (rootIndex < 0 || rootIndex >= rootCount()) return false;
  const Root& r = root(rootIndex);
  const Factor& f = factor(r.factor);
  const int e = minimalExponent(r.factor);
  std::array<std::uint8_t, kMaxOrder + 1> nu{};
  for (int t = 0; t <= kMaxOrder; ++t)
    nu[static_cast<std::size_t>(t)] = static_cast<std::uint8_t>(nullity(r.factor, t) / f.degree);
  std::array<std::uint8_t, kMaxOrder + 1> blocks{};
  for (int t = 1; t <= e; ++t) {
    const int next = t < e ? nu[static_cast<std::size_t>(t + 1)] : nu[static_cast<std::size_t>(t)];
    blocks[static_cast<std::size_t>(t)] = static_cast<std::uint8_t>(
        2 * nu[static_cast<std::size_t>(t)] - next - nu[static_cast<std::size_t>(t - 1)]);
  }
  const int n = order();
  if (!r.real()) {
    if (e == 1 && nu[1] == 1) {
      // A simple pair: exact vectors for a Gaussian rational one, else inverse iteration.
      FmpqMat exactPair(2, n);
      if (p.rows + 2 <= kMaxOrder &&
          internal::gaussianPair(impl_->ints, impl_->g[r.factor].v, exactPair.v)) {
        p.cols = static_cast<std::uint8_t>(n);
        for (int k = 0; k < 2; ++k) {
          ++p.rows;
          for (int j = 0; j < n; ++j)
            p.cell(p.rows, j + 1) = internal::nearestReal(fmpq_mat_entry(exactPair.v, k, j));
        }
        return true;
      }
      if (internal::complexEigenvector(impl_->key, r.re, r.im, p)) return true;
    }
    const internal::RootScale scale{impl_->e.den.v, impl_->e.shift};
    return internal::preciseComplexChains(impl_->e, impl_->g[r.factor].v, r.re, r.im, scale, e,
                                          blocks, nu, p);
  }
  if (f.degree != 1 && e == 1) {
    // Blocks of 1: the chains are the eigenvectors, in the solver's form the eigenvector
    // screen shows.
    Vectors v{};
    const int dim = nu[1];
    if (p.rows + dim <= kMaxOrder && internal::numericEigenspace(impl_->key, r.re, dim, v) == dim) {
      for (int k = 0; k < dim; ++k) {
        ++p.rows;
        p.cols = static_cast<std::uint8_t>(n);
        for (int j = 0; j < n; ++j)
          p.cell(p.rows, j + 1) = v[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)];
      }
      return true;
    }
  }
  if (f.degree != 1) {
    const internal::RootScale scale{impl_->e.den.v, impl_->e.shift};
    return internal::preciseJordanChains(impl_->e, impl_->g[r.factor].v, r.re, scale, e, blocks, nu,
                                         p) ||
           internal::numericJordanChains(impl_->key, r.re, e, blocks, nu, p);
  }
  int rows = 0;
  for (int s = 1; s <= e; ++s) rows += s * blocks[static_cast<std::size_t>(s)];
  if (p.rows + rows > kMaxOrder) return false;
  FmpqMat chains(rows, n);
  if (!internal::rationalJordanChains(
          impl_->e, impl_->rational[static_cast<std::size_t>(rootIndex)].v, e, blocks, chains.v))
    return false;
  // Chains of M' = M / 2^shift: A = 2^shift A', so the vector k steps below a chain's top is
  // scaled by 2^(shift k) to keep A q_(k+1) = q_k.
  int row = 0;
  for (int s = e; s >= 1; --s)
    for (int b = 0; b < blocks[static_cast<std::size_t>(s)]; ++b)
      for (int k = 0; k < s; ++k, ++row) {
        const long steps = s - 1 - k;  // the eigenvector is s - 1 steps below the top
        for (int j = 0; j < n; ++j)
          p.cell(p.rows + 1, j + 1) =
              internal::nearestReal(fmpq_mat_entry(chains.v, row, j), impl_->e.shift * steps);
        p.cols = static_cast<std::uint8_t>(n);
        ++p.rows;
      }
  return true;
}

bool Analysis::jordanBasis(const int* roots, int count, Matrix& p) const {
  const int n = order();
  p = Matrix{};
  p.cols = static_cast<std::uint8_t>(n);
  if (count < 0 || count > kMaxOrder) return false;
  // The exponents and nullities first, on this thread: the chains only read them then.
  bool known = true;
  for (int i = 0; i < count && known; ++i) {
    if (roots[i] < 0 || roots[i] >= rootCount()) return false;
    known = minimalExponent(root(roots[i]).factor) > 0;
  }
  std::array<Matrix, kMaxOrder> parts{};
  std::array<bool, kMaxOrder> found{};
  std::atomic<int> next{0};
  const auto work = [&] {
    for (int i = next++; i < count; i = next++) {
      parts[static_cast<std::size_t>(i)].cols = static_cast<std::uint8_t>(n);
      found[static_cast<std::size_t>(i)] =
          jordanChains(roots[i], parts[static_cast<std::size_t>(i)]);
    }
  };
  SecondThread helper;
  if (known && count > 1) helper.run(work);
  work();
  helper.join();
  for (int i = 0; i < count; ++i) {
    const Matrix& part = parts[static_cast<std::size_t>(i)];
    if (!found[static_cast<std::size_t>(i)] || p.rows + part.rows > kMaxOrder) return false;
    for (int r = 1; r <= part.rows; ++r) {
      ++p.rows;
      for (int j = 1; j <= n; ++j) p.cell(p.rows, j) = part.cell(r, j);
    }
  }
  return true;
}

std::string Analysis::exactCoefficient(int f, int k) const {
  if (f < -1 || f >= impl_->factorCount) return {};
  const fmpz_poly_struct* g = f < 0 ? impl_->c.v : impl_->g[static_cast<std::size_t>(f)].v;
  const long d = fmpz_poly_degree(g);
  if (k < 0 || k > d) return {};
  // As in eigenvaluePolynomial: g_k / (g_d den^(d-k)) 2^(shift (d-k)), y = den lambda / 2^shift.
  Fmpq q;
  Fmpz denPower;
  fmpz_pow_ui(denPower.v, impl_->e.den.v, static_cast<ulong>(d - k));
  fmpq_set_fmpz_frac(q.v, fmpz_poly_get_coeff_ptr(g, k), fmpz_poly_get_coeff_ptr(g, d));
  fmpq_div_fmpz(q.v, q.v, denPower.v);
  const long twos = impl_->e.shift * (d - k);
  if (twos > 0) fmpq_mul_2exp(q.v, q.v, static_cast<ulong>(twos));
  if (twos < 0) fmpq_div_2exp(q.v, q.v, static_cast<ulong>(-twos));
  char* text = fmpq_get_str(nullptr, 10, q.v);
  std::string out(text);
  flint_free(text);
  return out;
}

const Analysis* analysisOf(const Matrix& m, bool withRoots) {
  auto& table = remembered();
  int at = -1;
  for (int k = 0; k < kRemembered && at < 0; ++k) {
    Remembered& r = table[static_cast<std::size_t>(k)];
    if (r.used && sameMatrix(r.key, m)) {
      if (k > 0) std::swap(table[0], table[static_cast<std::size_t>(k)]);
      at = 0;
    }
  }
  if (at < 0) {
    std::unique_ptr<Analysis::Impl> impl = analyse(m);
    Remembered fresh;
    fresh.key = m;
    fresh.used = true;
    fresh.impl = impl.get();
    if (impl) fresh.analysis = std::make_unique<Analysis>(std::move(impl));
    for (int k = kRemembered - 1; k > 0; --k)
      table[static_cast<std::size_t>(k)] = std::move(table[static_cast<std::size_t>(k - 1)]);
    table[0] = std::move(fresh);
  }
  Remembered& r = table[0];
  if (!r.analysis) return nullptr;
  if (!withRoots) return r.impl->polynomialFinite ? r.analysis.get() : nullptr;
  if (r.roots == Remembered::Roots::pending)
    r.roots = findRoots(m, *r.impl) ? Remembered::Roots::found : Remembered::Roots::failed;
  return r.roots == Remembered::Roots::found ? r.analysis.get() : nullptr;
}

}  // namespace exact
