// Certified roots of one irreducible factor g over Z. The root finder's approximations are
// refined in ball arithmetic and validated (disjoint balls, each holding one root; the balls
// that touch the real axis hold real roots); Arb's complete isolation takes over where that
// fails. A real part that is rational is known exactly: for an irreducible g it can only be
// the mean of the roots, and then g is symmetric about it.
#include <acb.h>
#include <acb_poly.h>
#include <arb_fmpz_poly.h>
#include <flint/fmpq_poly.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>

#include "exact/internal.h"

namespace exact::internal {
namespace {

struct AcbVec {
  acb_ptr v;
  long n;
  explicit AcbVec(long len) : v(_acb_vec_init(len > 0 ? len : 1)), n(len > 0 ? len : 1) {}
  ~AcbVec() { _acb_vec_clear(v, n); }
  AcbVec(const AcbVec&) = delete;
  AcbVec& operator=(const AcbVec&) = delete;
};
struct AcbPoly {
  acb_poly_t v;
  AcbPoly() { acb_poly_init(v); }
  ~AcbPoly() { acb_poly_clear(v); }
  AcbPoly(const AcbPoly&) = delete;
  AcbPoly& operator=(const AcbPoly&) = delete;
};
struct Acb {
  acb_t v;
  Acb() { acb_init(v); }
  ~Acb() { acb_clear(v); }
  Acb(const Acb&) = delete;
  Acb& operator=(const Acb&) = delete;
};
struct Arb {
  arb_t v;
  Arb() { arb_init(v); }
  ~Arb() { arb_clear(v); }
  Arb(const Arb&) = delete;
  Arb& operator=(const Arb&) = delete;
};
struct Arf {
  arf_t v;
  Arf() { arf_init(v); }
  ~Arf() { arf_clear(v); }
  Arf(const Arf&) = delete;
  Arf& operator=(const Arf&) = delete;
};

// The bits of a part that fix its nearest Real (64 and a margin).
constexpr long kNeededBits = 70;
constexpr long kFirstPrecision = 128;
constexpr long kLastPrecision = 4096;
// Refinement from the root finder's values alone up to this precision; Arb's search beyond.
constexpr long kSearchPrecision = 512;

// The mean r0 of the roots of g and whether g is symmetric about it (g(2 r0 - y) = +-g(y)):
// then h(u) = g(r0 + sqrt(u)) is a polynomial, and its negative roots are the pairs with real
// part exactly r0. Returns that number of pairs, or -1 when g is not symmetric.
long pairsOnTheAxis(const fmpz_poly_t g, fmpq_t r0) {
  const long d = fmpz_poly_degree(g);
  fmpq_set_fmpz_frac(r0, fmpz_poly_get_coeff_ptr(g, d - 1), fmpz_poly_get_coeff_ptr(g, d));
  fmpq_neg(r0, r0);
  Fmpz degree;
  fmpz_set_si(degree.v, d);
  fmpq_div_fmpz(r0, r0, degree.v);
  fmpq_poly_t gq, shifted, lin;
  fmpq_poly_init(gq);
  fmpq_poly_init(shifted);
  fmpq_poly_init(lin);
  fmpq_poly_set_fmpz_poly(gq, g);
  fmpq_poly_set_coeff_fmpq(lin, 0, r0);
  fmpq_poly_set_coeff_si(lin, 1, 1);
  fmpq_poly_compose(shifted, gq, lin);  // g(z + r0)
  long pairs = -1;
  bool even = true;
  for (long k = 1; k <= d && even; k += 2) {
    Fmpq c;
    fmpq_poly_get_coeff_fmpq(c.v, shifted, k);
    even = fmpq_is_zero(c.v);
  }
  if (even) {
    FmpzPoly h;
    Fmpz c;
    for (long k = 0; k <= d; k += 2) {
      Fmpq ck;
      fmpq_poly_get_coeff_fmpq(ck.v, shifted, k);
      // Clearing the common denominator keeps the sign and the roots.
      fmpz_mul(c.v, fmpq_numref(ck.v), fmpq_poly_denref(shifted));
      fmpz_divexact(c.v, c.v, fmpq_denref(ck.v));
      fmpz_poly_set_coeff_fmpz(h.v, k / 2, c.v);
    }
    fmpz_poly_primitive_part(h.v, h.v);
    slong negative = 0, positive = 0;
    if (fmpz_poly_degree(h.v) >= 1 && !fmpz_is_zero(fmpz_poly_get_coeff_ptr(h.v, 0)))
      _fmpz_poly_num_real_roots_sturm(&negative, &positive, h.v->coeffs, h.v->length);
    pairs = negative;
  }
  fmpq_poly_clear(gq);
  fmpq_poly_clear(shifted);
  fmpq_poly_clear(lin);
  return pairs;
}

// The precision the refinement needs from close starts: the iteration reaches about
// prec - c bits, c the bits lost to the worst root's condition number
// sum |g_j| |y|^j / (|y| |g'(y)|), and its balls must fix the nearest Real. |g'(y_k)| is taken
// as |lead| prod |y_k - y_j| over the other starts, which stays right inside a cluster where an
// evaluation in long double would be all rounding.
long startPrecision(const fmpz_poly_t g, acb_srcptr starts) {
  using Complex = std::complex<long double>;
  const long d = fmpz_poly_degree(g);
  std::array<long double, kMaxRoots + 1> c{};
  std::array<Complex, kMaxRoots> y{};
  for (long k = 0; k <= d; ++k) {
    long e = 0;
    const double m = fmpz_get_d_2exp(&e, fmpz_poly_get_coeff_ptr(g, k));
    c[k] = std::ldexp(static_cast<long double>(m), static_cast<int>(e));
  }
  for (long k = 0; k < d; ++k)
    y[k] = Complex(nearestReal(arb_midref(acb_realref(starts + k))),
                   nearestReal(arb_midref(acb_imagref(starts + k))));
  long double worst = 0;
  for (long k = 0; k < d; ++k) {
    const long double size = std::abs(y[k]);
    if (!(size > 0) || !std::isfinite(size)) continue;
    long double logSlope = std::log2(std::fabs(c[d])) + std::log2(size), sum = 0, power = 1;
    for (long j = 0; j < d; ++j)
      if (j != k) logSlope += std::log2(std::abs(y[k] - y[j]));
    for (long j = 0; j <= d; ++j, power *= size) sum += std::fabs(c[j]) * power;
    if (!std::isfinite(logSlope) || !std::isfinite(sum)) return kLastPrecision;
    worst = std::max(worst, std::log2(sum) - logSlope);
  }
  long prec = kFirstPrecision;
  while (prec < kLastPrecision && prec < static_cast<long>(worst) + 2 * kNeededBits) prec *= 2;
  return prec;
}

// Balls for all roots of g from approximations of them, isolated, real ones with an exact zero
// imaginary part: Durand-Kerner steps from close starts reach the working precision in a few
// steps (the convergence is quadratic). False when the roots were not isolated at this
// precision within maxSteps steps.
bool refine(const fmpz_poly_t g, acb_srcptr initial, long prec, int maxSteps, acb_ptr out) {
  const long d = fmpz_poly_degree(g);
  AcbPoly p;
  acb_poly_set_fmpz_poly(p.v, g, prec);
  _acb_vec_set(out, initial, d);
  bool isolated = false;
  for (int step = 0; step < maxSteps && !isolated; ++step) {
    _acb_poly_refine_roots_durand_kerner(out, p.v->coeffs, d + 1, prec);
    // Validation costs about as much as a step: every step while the starts are fresh, then
    // every fourth.
    if (step > 8 && step % 4 != 0) continue;
    AcbVec trial(d);
    _acb_vec_set(trial.v, out, d);
    if (_acb_poly_validate_roots(trial.v, p.v->coeffs, d + 1, prec) != d) continue;
    // Sharp enough to fix the nearest Real of each part of each root (badly conditioned roots
    // keep far fewer bits than the precision), and past the first steps' rough balls. A part
    // whose ball holds 0 is left to the checks after (a real root, an exact axis).
    const long needed = std::min(prec / 2 + 8, kNeededBits + 8);
    const auto sharpPart = [&](const arb_t x) {
      return arb_contains_zero(x) || arb_rel_accuracy_bits(x) >= needed;
    };
    bool sharp = true;
    for (long k = 0; k < d && sharp; ++k)
      sharp = sharpPart(acb_realref(trial.v + k)) && sharpPart(acb_imagref(trial.v + k));
    if (sharp) {
      _acb_vec_set(out, trial.v, d);
      isolated = true;
    }
  }
  if (!isolated) return false;
  if (!_acb_poly_validate_real_roots(out, p.v->coeffs, d + 1, prec)) return false;
  for (long k = 0; k < d; ++k)
    if (arb_contains_zero(acb_imagref(out + k))) arb_zero(acb_imagref(out + k));
  return true;
}

bool accurate(const arb_t x) {
  return arb_is_exact(x) || arb_rel_accuracy_bits(x) >= kNeededBits;
}

}  // namespace

int factorRoots(const fmpz_poly_t g, const equation::RootList* approximations,
                const RootScale& scale, std::array<Root, kMaxRoots>& roots, int first,
                int factorIndex, const std::function<bool(equation::RootList&)>& closeStarts) {
  const long d = fmpz_poly_degree(g);
  if (d < 2 || first + d > kMaxRoots) return -1;
  Fmpq r0;
  const long axisPairs = pairsOnTheAxis(g, r0.v);

  AcbVec initial(d), balls(d);
  // Approximations of eigenvalues of M as starts for g's roots y = den lambda / 2^shift.
  const auto load = [&](const equation::RootList& list) {
    Arf t;
    for (long k = 0; k < d; ++k) {
      const equation::Root& r = list.roots[k];
      realToArf(r.re, t.v);
      arb_set_arf(acb_realref(initial.v + k), t.v);
      realToArf(r.im, t.v);
      arb_set_arf(acb_imagref(initial.v + k), t.v);
      acb_mul_fmpz(initial.v + k, initial.v + k, scale.den, kFirstPrecision);
      acb_mul_2exp_si(initial.v + k, initial.v + k, -scale.shift);
      acb_get_mid(initial.v + k, initial.v + k);
    }
    // The iteration divides by the differences of the starts: equal starts (a multiple root
    // the finder saw as one, a root and its conjugate on the axis) are moved apart.
    for (long k = 0; k < d; ++k) {
      bool clash = !acb_is_finite(initial.v + k);
      for (long j = 0; j < k && !clash; ++j) clash = acb_equal(initial.v + j, initial.v + k);
      if (!clash) continue;
      Acb turn;
      acb_set_d_d(turn.v, 1 + 1e-7 * static_cast<double>(k + 1), 1e-7 * static_cast<double>(k + 1));
      if (!acb_is_finite(initial.v + k) || acb_is_zero(initial.v + k))
        acb_set_d_d(initial.v + k, 1 + 0.1 * static_cast<double>(k), 0.3);
      else
        acb_mul(initial.v + k, initial.v + k, turn.v, kFirstPrecision);
      acb_get_mid(initial.v + k, initial.v + k);
    }
  };
  // The matrix's eigenvalues: close even for clustered roots, where the finder's are not; the
  // refinement then starts at the precision their conditioning asks for.
  equation::RootList fromMatrix;
  bool matrixTried = false, matrixLoaded = false;
  const auto loadMatrixStarts = [&](long& prec) {
    matrixTried = true;
    if (!closeStarts || !closeStarts(fromMatrix) || fromMatrix.count < d) return false;
    load(fromMatrix);
    matrixLoaded = true;
    prec = startPrecision(g, initial.v);
    return true;
  };
  long prec = kFirstPrecision;
  bool searchFirst = false;
  if (approximations && approximations->count >= d)
    load(*approximations);
  else if (!loadMatrixStarts(prec))
    searchFirst = true;

  bool done = false;
  for (; prec <= kLastPrecision && !done; prec *= 2) {
    // Close starts converge in a few steps where the precision suffices: the root finder's get
    // a short first try while the matrix's eigenvalues are still there to fall back on; those
    // get one full try at the precision their conditioning asks for, then Arb's own search, whose
    // balls start any further round. Without any starts that search comes first.
    const int steps = !matrixTried && approximations && closeStarts ? 16 : 64;
    bool search = searchFirst;
    searchFirst = false;
    if (!search && !refine(g, initial.v, prec, steps, balls.v)) {
      long matrixPrec = 0;
      if (!matrixTried && loadMatrixStarts(matrixPrec)) {
        prec = matrixPrec / 2;  // doubled by the loop
        continue;
      }
      if (matrixLoaded) {
        matrixLoaded = false;
        search = true;
      } else {
        // Roots of very different sizes need more precision than the first: the iterates so
        // far start the next round, and from kSearchPrecision on Arb's search.
        bool finite = true;
        for (long k = 0; k < d && finite; ++k) finite = acb_is_finite(balls.v + k);
        if (finite)
          for (long k = 0; k < d; ++k) acb_get_mid(initial.v + k, balls.v + k);
        if (prec < kSearchPrecision) continue;
        search = true;
      }
    }
    if (search) {
      arb_fmpz_poly_complex_roots(balls.v, g, 0, prec);
      for (long k = 0; k < d; ++k) acb_get_mid(initial.v + k, balls.v + k);
    }
    // Every part that is not known exactly must fix its nearest Real.
    done = true;
    long onAxis = 0;
    for (long k = 0; k < d; ++k) {
      const acb_srcptr z = balls.v + k;
      if (!arb_is_zero(acb_imagref(z)) && arb_contains_fmpq(acb_realref(z), r0.v)) ++onAxis;
    }
    const bool axisExact = axisPairs > 0 && onAxis == 2 * axisPairs;
    for (long k = 0; k < d && done; ++k) {
      const acb_srcptr z = balls.v + k;
      const bool real = arb_is_zero(acb_imagref(z));
      if (!real && !accurate(acb_imagref(z))) done = false;
      if (!(axisExact && !real && arb_contains_fmpq(acb_realref(z), r0.v)) &&
          !accurate(acb_realref(z)))
        done = false;
    }
    if (done) {
      int count = 0;
      for (long k = 0; k < d; ++k) {
        const acb_srcptr z = balls.v + k;
        const bool real = arb_is_zero(acb_imagref(z));
        if (!real && arb_is_negative(acb_imagref(z))) continue;
        Root& r = roots[static_cast<std::size_t>(first + count)];
        r.factor = static_cast<std::uint8_t>(factorIndex);
        const bool onTheAxis = axisExact && !real && arb_contains_fmpq(acb_realref(z), r0.v);
        Arb re, im, err;
        if (onTheAxis)
          arb_set_fmpq(re.v, r0.v, prec);
        else
          arb_set(re.v, acb_realref(z));
        arb_set(im.v, acb_imagref(z));
        // From roots of g back to eigenvalues: lambda = 2^shift y / den.
        arb_div_fmpz(re.v, re.v, scale.den, prec);
        arb_mul_2exp_si(re.v, re.v, scale.shift);
        arb_div_fmpz(im.v, im.v, scale.den, prec);
        arb_mul_2exp_si(im.v, im.v, scale.shift);
        r.re = nearestReal(arb_midref(re.v));
        r.im = real ? 0 : nearestReal(arb_midref(im.v));
        // The bound covers the ball's radius and the rounding of its midpoint, in both parts.
        Arf rounded, bound;
        realToArf(r.re, rounded.v);
        arb_sub_arf(err.v, re.v, rounded.v, prec);
        arb_get_abs_ubound_arf(bound.v, err.v, 64);
        const Real e = upperReal(bound.v);
        realToArf(r.im, rounded.v);
        arb_sub_arf(err.v, im.v, rounded.v, prec);
        arb_get_abs_ubound_arf(bound.v, err.v, 64);
        r.errorBound = e + upperReal(bound.v);
        ++count;
      }
      return count;
    }
  }
  return -1;
}

}  // namespace exact::internal
