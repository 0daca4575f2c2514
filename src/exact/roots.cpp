// Certified roots of one irreducible factor g over Z. The root finder's approximations, or the
// matrix's eigenvalues where those do not refine (zoomed into where they cluster), are refined
// in ball arithmetic and validated (disjoint balls, each holding one root; the balls that touch
// the real axis hold real roots); Arb's complete isolation takes over where that fails. A real
// part that is rational is known exactly: for an irreducible g it can only be the mean of the
// roots, and then g is symmetric about it.
#include <acb.h>
#include <acb_poly.h>
#include <arb_fmpz_poly.h>
#include <arb_poly.h>
#include <flint/fmpq_poly.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>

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
// The bits of a part that fix its nearest Real (64 and a margin).
constexpr long kNeededBits = 70;
constexpr long kFirstPrecision = 128;
constexpr long kLastPrecision = 4096;
// Starts closer to each other than 2^-kClusterBits of their size, or than 2^-kFloorBits of the
// largest root, form a cluster: the matrix's eigenvalues are that close only where they are
// poor approximations (a split Jordan block gives about 2^(-64/m) of the largest eigenvalue for
// a block of m) or the roots are closer still.
constexpr long kClusterBits = 12;
constexpr long kFloorBits = 16;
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
  // In whole limbs: the cost of a step grows with the square of the limbs.
  const long wanted = static_cast<long>(worst) + 2 * kNeededBits;
  if (wanted <= kFirstPrecision) return kFirstPrecision;
  if (wanted >= kLastPrecision) return kLastPrecision;
  return (wanted + 63) / 64 * 64;
}

// The k smallest roots of h_0 + ... + h_d v^d, whose other d - k roots lie near the fixed
// points far[0..d-k-1], by Aberth's iteration in long double on those k (the far
// roots' share of h'/h comes from the fixed points, so a pair and two real roots the cluster
// could hold are told apart by h itself). False when its steps stay above 2^-12 of the roots.
bool aberth(const std::array<std::complex<long double>, kMaxRoots + 1>& h, long d, long k,
            const std::array<std::complex<long double>, kMaxRoots>& far,
            std::array<std::complex<long double>, kMaxRoots>& v) {
  using Complex = std::complex<long double>;
  if (k < 1 || k > d || h[d] == Complex(0) || h[0] == Complex(0)) return false;
  // Starts from the Newton polygon of h (the upper hull of (j, log2 |h_j|)): an edge from i to
  // j holds j - i roots of modulus (|h_i| / |h_j|)^(1 / (j - i)), a lone one near -h_i / h_j.
  std::array<long double, kMaxRoots + 1> logs{};
  for (long j = 0; j <= d; ++j)
    logs[j] = h[j] == Complex(0) ? -HUGE_VALL : std::log2(std::abs(h[j]));
  // Turned off the real axis: the iteration keeps a real polynomial's real starts real, and the
  // cluster may hold a pair.
  const Complex turn = std::polar(1.0L, 0.1L);
  long at = 0, filled = 0;
  while (filled < k && at < d) {
    long next = at + 1;
    for (long j = at + 2; j <= d; ++j)
      if ((logs[j] - logs[at]) * (next - at) >= (logs[next] - logs[at]) * (j - at)) next = j;
    const long span = next - at;
    const long double modulus = std::exp2((logs[at] - logs[next]) / span);
    for (long t = 0; t < span && filled < k; ++t, ++filled)
      v[filled] = span == 1 ? -h[at] / h[next] * turn
                            : std::polar(modulus, 0.4L + 6.283185307179586477L * t / span);
    at = next;
  }
  if (filled < k) return false;
  long double last = HUGE_VALL;
  for (int iteration = 0; iteration < 200; ++iteration) {
    long double largest = 0;
    for (long j = 0; j < k; ++j) {
      Complex value = h[d], slope = 0;
      for (long t = d - 1; t >= 0; --t) {
        slope = slope * v[j] + value;
        value = value * v[j] + h[t];
      }
      if (value == Complex(0)) continue;
      if (slope == Complex(0)) return false;
      const Complex ratio = value / slope;
      Complex sum = 0;
      for (long t = 0; t < k; ++t)
        if (t != j) sum += 1.0L / (v[j] - v[t]);
      for (long t = 0; t < d - k; ++t) sum += 1.0L / (v[j] - far[t]);
      const Complex step = ratio / (1.0L - ratio * sum);
      if (!std::isfinite(step.real()) || !std::isfinite(step.imag())) return false;
      v[j] -= step;
      largest = std::max(largest, std::abs(step) / std::max(std::abs(v[j]), 1e-30L));
    }
    // Done at rounding level, or once the steps stall at the level of the evaluation's noise:
    // starts need far less than the last bits.
    if (largest < 64 * LDBL_EPSILON) return true;
    if (iteration >= 30 && largest < 0x1p-40L) return true;
    last = largest;
  }
  // A near multiple root keeps the steps at the noise of the evaluation's cube or square root
  // in long double; the values are still far better starts than the matrix's.
  return last < 0x1p-12L;
}

// Starts inside clusters. Where the starts (the matrix's eigenvalues) of k roots form a
// cluster, long double has not told those roots apart and the refinement would spend many
// steps at a high precision sorting them out. There the starts become the k roots near 0 of the
// Taylor expansion of g about the cluster's centre, scaled to the cluster's size and rounded to
// long double (the expansion is computed at the working precision, which keeps the bits that
// the cancellation inside the cluster leaves), the other roots held at their starts. Each old
// start takes the nearest new one, which keeps the order. True when some cluster's new roots lie
// off the centre by more than an eighth of their spread: that centre was poor.
bool zoomClusters(const fmpz_poly_t g, acb_ptr starts, long prec) {
  const long d = fmpz_poly_degree(g);
  using Complex = std::complex<long double>;
  bool recentre = false;
  std::array<Complex, kMaxRoots> y{};
  const auto readStarts = [&] {
    for (long k = 0; k < d; ++k)
      y[k] = Complex(nearestReal(arb_midref(acb_realref(starts + k))),
                     nearestReal(arb_midref(acb_imagref(starts + k))));
  };
  readStarts();
  // The matrix's eigenvalues are only good to about 2^-64 of the largest: far below it,
  // starts lie in one cluster about 0 whatever their own sizes.
  long double largest = 0;
  for (long k = 0; k < d; ++k) largest = std::max(largest, std::abs(y[k]));
  const long double floor = std::ldexp(largest, -kFloorBits);
  // Groups by single linkage among `among` (count of them) under `close`; each group's members
  // in increasing order.
  using Members = std::array<long, kMaxRoots>;
  const auto groupsOf = [&](const Members& among, long count, auto close,
                            std::array<Members, kMaxRoots>& groups,
                            std::array<long, kMaxRoots>& sizes) {
    std::array<int, kMaxRoots> group{};
    for (long i = 0; i < count; ++i) group[i] = static_cast<int>(i);
    const auto top = [&](int k) {
      while (group[k] != k) k = group[k] = group[group[k]];
      return k;
    };
    for (long i = 0; i < count; ++i)
      for (long j = i + 1; j < count; ++j)
        if (close(y[among[i]], y[among[j]]))
          group[top(static_cast<int>(j))] = top(static_cast<int>(i));
    long found = 0;
    for (long leader = 0; leader < count; ++leader) {
      long k = 0;
      for (long i = 0; i < count; ++i)
        if (top(static_cast<int>(i)) == leader) groups[found][k++] = among[i];
      if (k > 0) sizes[found++] = k;
    }
    return found;
  };
  // A zoomed cluster: its centre, scale 2^e and the roots v of the scaled expansion. g is real:
  // the conjugate cluster has the conjugate centre and roots.
  struct Zoom {
    Acb centre;
    Complex approximate;
    long e = 0, k = 0;
    std::array<Complex, kMaxRoots> v{};
  };
  std::array<Zoom, kMaxRoots> zooms;
  long zoomCount = 0;
  AcbPoly p;
  bool polynomialSet = false;
  // The cluster of members[0..k-1]: its starts replaced, and its spread returned (0 when it is
  // left as it was).
  const auto zoomGroup = [&](const Members& members, long k) -> long double {
    // A cluster of all the roots gains nothing from the shift: the matrix's own eigenvalues do
    // as well there.
    if (k < 2 || k == d || zoomCount == static_cast<long>(zooms.size())) return 0;
    std::array<bool, kMaxRoots> member{};
    for (long i = 0; i < k; ++i) member[members[i]] = true;
    // A cluster apart from the other roots (they are held at their starts meanwhile).
    Complex mean = 0;
    for (long i = 0; i < k; ++i) mean += y[members[i]];
    mean /= static_cast<long double>(k);
    long double size = 0, gap = std::numeric_limits<long double>::infinity();
    for (long i = 0; i < d; ++i) {
      const long double r = std::abs(y[i] - mean);
      if (member[i])
        size = std::max(size, r);
      else
        gap = std::min(gap, r);
    }
    if (!(gap >= 2 * size)) return 0;
    Zoom& z = zooms[static_cast<std::size_t>(zoomCount)];
    z.k = k;
    // The mean of the starts, or 0 for a cluster about 0, as wide as its mean is large (its
    // roots' sizes may differ by any factor).
    const bool aboutZero = 4 * size >= std::abs(mean);
    acb_zero(z.centre.v);
    if (!aboutZero) {
      for (long i = 0; i < k; ++i) acb_add(z.centre.v, z.centre.v, starts + members[i], prec);
      acb_div_ui(z.centre.v, z.centre.v, static_cast<ulong>(k), prec);
      acb_get_mid(z.centre.v, z.centre.v);
    }
    z.approximate = Complex(nearestReal(arb_midref(acb_realref(z.centre.v))),
                            nearestReal(arb_midref(acb_imagref(z.centre.v))));
    const Zoom* mirror = nullptr;
    for (long t = 0; t < zoomCount && !mirror; ++t)
      if (zooms[t].k == k && z.approximate.imag() != 0 &&
          std::abs(std::conj(zooms[t].approximate) - z.approximate) <= size / 4)
        mirror = &zooms[t];
    if (mirror) {
      acb_conj(z.centre.v, mirror->centre.v);
      z.approximate = std::conj(mirror->approximate);
      z.e = mirror->e;
      for (long t = 0; t < k; ++t) z.v[t] = std::conj(mirror->v[t]);
    } else {
      if (!polynomialSet) {
        acb_poly_set_fmpz_poly(p.v, g, prec);
        polynomialSet = true;
      }
      AcbPoly q;
      acb_poly_taylor_shift(q.v, p.v, z.centre.v, prec);
      if (q.v->length <= k) return 0;
      const long low = exponentBound(q.v->coeffs), high = exponentBound(q.v->coeffs + k);
      if (low == -ARF_PREC_EXACT || high == -ARF_PREC_EXACT) return 0;
      // u = 2^e v: the cluster's roots |v| about 1.
      z.e = (low - high) / k;
      std::array<Complex, kMaxRoots + 1> h{};
      bool finite = true;
      for (long j = 0; j <= d && finite; ++j) {
        Acb t;
        acb_mul_2exp_si(t.v, q.v->coeffs + j, z.e * j);
        h[j] = Complex(nearestReal(arb_midref(acb_realref(t.v))),
                       nearestReal(arb_midref(acb_imagref(t.v))));
        finite = std::isfinite(h[j].real()) && std::isfinite(h[j].imag());
      }
      // The other starts in the cluster's frame.
      std::array<Complex, kMaxRoots> far{};
      long others = 0;
      for (long i = 0; i < d && finite; ++i)
        if (!member[i]) {
          far[others] = std::ldexp(1.0L, static_cast<int>(-z.e)) * (y[i] - z.approximate);
          finite = std::isfinite(far[others].real()) && std::isfinite(far[others].imag());
          ++others;
        }
      if (!finite || !aberth(h, d, k, far, z.v)) return 0;
    }
    ++zoomCount;
    // The new roots' mean far from the centre, against their spread: the centre was poor.
    Complex meanV = 0;
    for (long t = 0; t < k; ++t) meanV += z.v[t];
    meanV /= static_cast<long double>(k);
    long double spreadV = 0;
    for (long t = 0; t < k; ++t) spreadV = std::max(spreadV, std::abs(z.v[t] - meanV));
    recentre = recentre || !(8 * std::abs(meanV) <= spreadV);
    // Each old start takes the nearest new one.
    std::array<bool, kMaxRoots> taken{};
    Acb w;
    Arf dist, bestDist;
    for (long i = 0; i < k; ++i) {
      long best = -1;
      for (long t = 0; t < k; ++t) {
        if (taken[t]) continue;
        realsToAcb(z.v[t].real(), z.v[t].imag(), w.v);
        acb_mul_2exp_si(w.v, w.v, z.e);
        acb_add(w.v, w.v, z.centre.v, prec);
        acb_sub(w.v, w.v, starts + members[i], prec);
        acb_get_abs_ubound_arf(dist.v, w.v, 32);
        if (best < 0 || arf_cmp(dist.v, bestDist.v) < 0) {
          best = t;
          arf_set(bestDist.v, dist.v);
        }
      }
      taken[best] = true;
      realsToAcb(z.v[best].real(), z.v[best].imag(), w.v);
      acb_mul_2exp_si(w.v, w.v, z.e);
      acb_add(starts + members[i], w.v, z.centre.v, prec);
      acb_get_mid(starts + members[i], starts + members[i]);
    }
    return std::ldexp(spreadV, static_cast<int>(z.e));
  };
  Members all{};
  for (long i = 0; i < d; ++i) all[i] = i;
  std::array<Members, kMaxRoots> groups{};
  std::array<long, kMaxRoots> sizes{};
  const long count = groupsOf(
      all, d,
      [&](Complex a, Complex b) {
        const long double size = std::max(std::abs(a), std::abs(b));
        return std::abs(a - b) <= std::max(floor, std::ldexp(size, -kClusterBits));
      },
      groups, sizes);
  std::array<long double, kMaxRoots> spreads{};
  for (long c = 0; c < count; ++c) spreads[c] = zoomGroup(groups[c], sizes[c]);
  // Clusters inside a zoomed cluster (a pair close to the real axis beside a third root): the
  // long-double roots of the expansion tell them apart only to its noise; zoomed in turn.
  readStarts();
  for (long c = 0; c < count; ++c) {
    if (sizes[c] < 3 || !(spreads[c] > 0)) continue;
    const long double spread = spreads[c];
    std::array<Members, kMaxRoots> inner{};
    std::array<long, kMaxRoots> innerSizes{};
    const long innerCount = groupsOf(
        groups[c], sizes[c],
        [&](Complex a, Complex b) { return std::abs(a - b) <= std::ldexp(spread, -kClusterBits); },
        inner, innerSizes);
    for (long i = 0; i < innerCount; ++i)
      if (innerSizes[i] >= 2 && innerSizes[i] < sizes[c]) zoomGroup(inner[i], innerSizes[i]);
  }
  return recentre;
}

// The disc about m that holds a root of the degree-d polynomial with value v and slope w at m:
// radius d |v / w| (as p'/p is the sum of 1 / (m - root)), as a box; false when w may be 0.
bool inclusionBox(acb_srcptr m, acb_srcptr v, acb_srcptr w, long d, acb_ptr box) {
  Arf top, bottom, radius;
  acb_get_abs_ubound_arf(top.v, v, 64);
  acb_get_abs_lbound_arf(bottom.v, w, 64);
  if (!arf_is_finite(top.v) || !arf_is_finite(bottom.v) || arf_sgn(bottom.v) <= 0) return false;
  arf_div(radius.v, top.v, bottom.v, 64, ARF_RND_UP);
  arf_mul_ui(radius.v, radius.v, static_cast<ulong>(d), 64, ARF_RND_UP);
  acb_set(box, m);
  acb_get_mid(box, box);
  Mag r;
  arf_get_mag(r.v, radius.v);
  mag_set(arb_radref(acb_realref(box)), r.v);
  mag_set(arb_radref(acb_imagref(box)), r.v);
  return true;
}

// The roots from starts that come as a real polynomial's roots do: real ones, and pairs whose
// members are exact conjugates. Newton's steps on the real roots (in real arithmetic) and on
// the upper members only, each root's inclusion disc from its last step's value and slope, the
// lower members their conjugates: half the work of the simultaneous steps and their check. The
// discs, pairwise disjoint, hold one root each (d discs for d roots); a real disc's one root is
// real, its conjugate being in the same disc. False when the starts are not of that form or the
// discs do not come apart sharp within a few steps; the simultaneous steps then take over.
bool refineSymmetric(const fmpz_poly_t g, acb_srcptr initial, long prec, acb_ptr out) {
  const long d = fmpz_poly_degree(g);
  std::array<long, kMaxRoots> mirror{};
  for (long k = 0; k < d; ++k) {
    mirror[k] = -1;
    if (!acb_is_exact(initial + k) || !acb_is_finite(initial + k)) return false;
    if (arb_is_zero(acb_imagref(initial + k))) {
      mirror[k] = k;
      continue;
    }
    for (long j = 0; j < d && mirror[k] < 0; ++j)
      if (j != k && arb_equal(acb_realref(initial + j), acb_realref(initial + k))) {
        Arb negated;
        arb_neg(negated.v, acb_imagref(initial + j));
        if (arb_equal(negated.v, acb_imagref(initial + k))) mirror[k] = j;
      }
    if (mirror[k] < 0) return false;
  }
  // The value at the working precision; the slope, which only scales the step and the disc,
  // at 64 bits (rigorous all the same, and half the work of the value).
  constexpr long kSlopePrecision = 64;
  AcbPoly p, dp;
  acb_poly_set_fmpz_poly(p.v, g, prec);
  acb_poly_derivative(dp.v, p.v, kSlopePrecision);
  ArbPoly pr, dpr;
  arb_poly_set_fmpz_poly(pr.v, g, prec);
  arb_poly_derivative(dpr.v, pr.v, kSlopePrecision);
  // Every part sharp (a part that keeps 0 in its ball, such as the real part of a pair on the
  // imaginary axis, is left to the simultaneous steps and the checks after them).
  const long needed = std::min(prec / 2 + 8, kNeededBits + 8);
  const auto sharpPart = [&](const arb_t x) {
    return !arb_contains_zero(x) && arb_rel_accuracy_bits(x) >= needed;
  };
  Acb z, value, slope, step;
  Arb x, rvalue, rslope;
  for (long k = 0; k < d; ++k) {
    const bool real = mirror[k] == k;
    if (!real && arb_is_negative(acb_imagref(initial + k))) continue;  // the conjugate's
    acb_set(z.v, initial + k);
    bool sharp = false;
    for (int round = 0; round < 4 && !sharp; ++round) {
      if (real) {
        arb_set(x.v, acb_realref(z.v));
        _arb_poly_evaluate(rvalue.v, pr.v->coeffs, d + 1, x.v, prec);
        _arb_poly_evaluate(rslope.v, dpr.v->coeffs, d, x.v, kSlopePrecision);
        acb_set_arb(value.v, rvalue.v);
        acb_set_arb(slope.v, rslope.v);
      } else {
        _acb_poly_evaluate(value.v, p.v->coeffs, d + 1, z.v, prec);
        _acb_poly_evaluate(slope.v, dp.v->coeffs, d, z.v, kSlopePrecision);
      }
      if (!inclusionBox(z.v, value.v, slope.v, d, out + k)) return false;
      sharp = sharpPart(acb_realref(out + k)) && (real || sharpPart(acb_imagref(out + k)));
      if (sharp) break;
      acb_div(step.v, value.v, slope.v, prec);
      acb_sub(z.v, z.v, step.v, prec);
      acb_get_mid(z.v, z.v);
      if (real) arb_zero(acb_imagref(z.v));
    }
    if (!sharp) return false;
    if (!real) {
      if (arb_contains_zero(acb_imagref(out + k))) return false;
      acb_conj(out + mirror[k], out + k);
    }
  }
  for (long i = 0; i < d; ++i)
    for (long j = i + 1; j < d; ++j)
      if (acb_overlaps(out + i, out + j)) return false;
  for (long k = 0; k < d; ++k)
    if (mirror[k] == k) arb_zero(acb_imagref(out + k));
  return true;
}

// Balls for all roots of g from approximations of them, isolated, real ones with an exact zero
// imaginary part: Durand-Kerner steps from close starts reach the working precision in a few
// steps (the convergence is quadratic). False when the roots were not isolated at this
// precision within maxSteps steps. Isolated balls that stop gaining bits before they fix every
// part (a pair close to the real axis, whose imaginary part is tiny beside its size) end the
// steps early: `wanted` is then the precision that would fix them, and `out` the iterates.
bool refine(const fmpz_poly_t g, acb_srcptr initial, long prec, int maxSteps, acb_ptr out,
            long& wanted) {
  const long d = fmpz_poly_degree(g);
  wanted = 0;
  if (refineSymmetric(g, initial, prec, out)) return true;
  AcbPoly p;
  acb_poly_set_fmpz_poly(p.v, g, prec);
  _acb_vec_set(out, initial, d);
  bool isolated = false;
  long lastWorst = -1;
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
    long worst = needed;
    for (long k = 0; k < d; ++k)
      for (const arb_srcptr x : {acb_realref(trial.v + k), acb_imagref(trial.v + k)})
        if (!arb_contains_zero(x)) worst = std::min(worst, arb_rel_accuracy_bits(x));
    if (worst >= needed) {
      _acb_vec_set(out, trial.v, d);
      isolated = true;
    } else if (lastWorst >= 0 && worst <= lastWorst && needed == kNeededBits + 8) {
      wanted = prec + (needed - worst) + 64;
      return false;
    }
    lastWorst = worst;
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
    for (long k = 0; k < d; ++k) {
      const equation::Root& r = list.roots[k];
      realsToAcb(r.re, r.im, initial.v + k);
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
  bool matrixTried = false, matrixLoaded = false, matrixFound = false, matrixUsable = false;
  const auto matrixValues = [&] {  // computed once
    if (!matrixFound) {
      matrixFound = true;
      matrixUsable = closeStarts && closeStarts(fromMatrix) && fromMatrix.count >= d;
    }
    return matrixUsable;
  };
  const auto loadMatrixStarts = [&](long& prec) {
    matrixTried = true;
    if (!matrixValues()) return false;
    load(fromMatrix);
    matrixLoaded = true;
    prec = startPrecision(g, initial.v);
    // The zoomed starts tell a cluster's centre and size better than the matrix's: another
    // zoom about the better centre where a centre was poor, and where they ask for more
    // precision.
    for (int round = 0; round < 3; ++round) {
      const bool recentre = zoomClusters(g, initial.v, prec);
      const long again = startPrecision(g, initial.v);
      if (again <= prec && !recentre) break;
      prec = std::max(prec, again);
    }
    return true;
  };
  // Equal values from the finder for roots of a square-free g: a cluster the finder saw as one
  // root, where its values do not refine; the matrix's eigenvalues go first there.
  bool finderClashes = false;
  if (approximations && approximations->count >= d)
    for (long k = 0; k < d && !finderClashes; ++k)
      for (long j = 0; j < k && !finderClashes; ++j)
        finderClashes = approximations->roots[j].re == approximations->roots[k].re &&
                        approximations->roots[j].im == approximations->roots[k].im;
  // Well separated roots from the finder's values, or from the matrix's where the finder gave
  // none or clashing ones: double-double steps certify them at a fraction of the ball
  // arithmetic's cost (a pair whose real part is known exactly keeps it).
  if (axisPairs <= 0) {
    const bool finderStarts = approximations && approximations->count >= d && !finderClashes;
    const equation::RootList* quick = finderStarts     ? approximations
                                      : matrixValues() ? &fromMatrix
                                                       : nullptr;
    if (quick) {
      const int written = newtonRoots(g, *quick, scale, roots, first, factorIndex);
      if (written >= 0) return written;
    }
  }
  long prec = kFirstPrecision;
  bool searchFirst = false;
  if (approximations && approximations->count >= d && !(finderClashes && loadMatrixStarts(prec)))
    load(*approximations);
  else if (!matrixLoaded && !loadMatrixStarts(prec))
    searchFirst = true;

  bool done = false;
  int raises = 0;
  for (; prec <= kLastPrecision && !done; prec *= 2) {
    // Close starts converge in a few steps where the precision suffices: the root finder's get
    // a short first try while the matrix's eigenvalues are still there to fall back on; those
    // get one full try at the precision their conditioning asks for, then Arb's own search, whose
    // balls start any further round. Without any starts that search comes first.
    const int steps = !matrixTried && approximations && closeStarts ? 8 : 64;
    bool search = searchFirst;
    searchFirst = false;
    long wanted = 0;
    if (!search && !refine(g, initial.v, prec, steps, balls.v, wanted)) {
      if (wanted > prec && wanted <= kLastPrecision && raises < 3) {
        // The same iterates at the precision their sharpness asks for.
        ++raises;
        for (long k = 0; k < d; ++k) acb_get_mid(initial.v + k, balls.v + k);
        prec = (wanted + 63) / 64 * 64 / 2;  // doubled by the loop
        continue;
      }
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
    // Isolated but not fixed to the last bit (a tiny real root whose ball still held 0 when the
    // steps stopped): the next round goes on from these balls.
    if (!done)
      for (long k = 0; k < d; ++k)
        if (acb_is_finite(balls.v + k)) acb_get_mid(initial.v + k, balls.v + k);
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
