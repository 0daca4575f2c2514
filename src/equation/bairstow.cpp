// Bairstow's iteration for one real quadratic factor x^2 - u x - v, restarted from a fixed
// sequence of start points; at most (restartLimit + 1) * 102 row evaluations per call.
//
// On ill-conditioned polynomials (the (-1, 2, -1) tridiagonal matrix of order 20) the iteration
// reaches the true factor and then wanders in the rounding noise, far above epsFine, from every
// start point. A start point whose step, once at most kNoiseStep, stops decreasing has reached
// that noise; the first such factor that passes the scaled remainder test is kept and taken only
// when no start point settles by epsFine, so whatever the epsFine test solves stays as it was.
#include <cmath>

#include "equation/internal.h"
#include "equation/solver.h"

namespace equation {

namespace {

constexpr int kMaxUpdates = 100;  // updates k = 0..100 from one start point

// Below this relative step a step that grows can only be rounding noise: quadratic convergence
// shrinks every step there, linear convergence (multiple roots) too. Measured: the tridiagonal
// matrices up to order 20 are solved with any value from 1e-12 to 1e-4; 1e-8 also takes
// clusters of close roots (Moler matrices of orders 12 to 15) with root errors up to 6e-2,
// which 1e-10 leaves unsolved.
constexpr Real kNoiseStep = 1e-10L;

// The change of the two parameters by one update, each against its magnitude where that
// exceeds 1: absolute up to magnitude 1, relative beyond. Beyond 1 an absolute 1e-16 is below
// the spacing of 80-bit values (1.1e-19 relative), so a converged parameter of magnitude 1000
// or more could only ever settle by luck.
struct Change {
  Real du, su, dv, sv;
  Change(Real nextU, Real u, Real nextV, Real v)
      : du(std::fabs(nextU - u)),
        su(std::fabs(u) > 1 ? std::fabs(u) : 1),
        dv(std::fabs(nextV - v)),
        sv(std::fabs(v) > 1 ? std::fabs(v) : 1) {}
  bool within(Real eps) const { return du <= eps * su && dv <= eps * sv; }
  // The larger relative change when both are within kNoiseStep, infinity otherwise.
  Real noiseStep() const { return within(kNoiseStep) ? std::fmax(du / su, dv / sv) : INFINITY; }
};

// The Jacobian is nearly singular: absolute at unit scale and beyond, relative to the square of
// its largest entry below 1. A polynomial whose remaining roots are all small (modulus 0.1 to
// 0.3) has Jacobians far below 1e-10 that are nowhere near singular, and an absolute test would
// restart every start point until the solve gives up.
bool singular(Real det, Real cn1, Real cn2, Real cn3, Real eps) {
  const Real size = std::fmax(std::fabs(cn1), std::fmax(std::fabs(cn2), std::fabs(cn3)));
  return std::fabs(det) <= eps * std::fmin(1.0L, size * size);
}

}  // namespace

// The two recurrences are independent chains of multiply-adds: one pass lets their latencies
// overlap, where two loops over arrays waited on each step in turn. Only the last values are
// kept.
internal::BairstowRows internal::bairstowRows(const Polynomial& q, Real u, Real v) {
  const int n = q.degree;
  Real b1 = 0, b2 = 0, c1 = 0, c2 = 0, c3 = 0;
  for (int j = 0; j < n; ++j) {
    const Real bj = q.coef[n - j] + u * b1 + v * b2;
    const Real cj = bj + u * c1 + v * c2;
    b2 = b1;
    b1 = bj;
    c3 = c2;
    c2 = c1;
    c1 = cj;
  }
  return {b1, q.coef[0] + u * b1 + v * b2, c1, c2, c3};
}

namespace {

// Start point of restart number r (r >= 1): (m, m), (-m, -m), (m, -m), (-m, m) for m = 1, 2, ...
void startPoint(internal::BairstowState& s) {
  const Real m = static_cast<Real>((s.restarts + 3) / 4);
  switch (s.restarts % 4) {
    case 1:
      s.u = m, s.v = m;
      break;
    case 2:
      s.u = -m, s.v = -m;
      break;
    case 3:
      s.u = m, s.v = -m;
      break;
    default:
      s.u = -m, s.v = m;
      break;
  }
  s.k = 0;
  s.lastStep = INFINITY;
}

}  // namespace

internal::BairstowEnd internal::bairstowRun(Polynomial& q, RootList& list,
                                            std::uint8_t restartLimit, BairstowState& s) {
  const int n = q.degree;
  if (n < 3 || !validDegree(q)) return BairstowEnd::unsolved;
  const Tolerances& tol = tolerances();
  const int maxEvaluations = (restartLimit + 1) * (kMaxUpdates + 2);
  if (s.restartDue) {
    // The restart that ended the run with fewer restarts allowed.
    if (s.restarts > restartLimit) return BairstowEnd::unsolved;
    s.restartDue = false;
    startPoint(s);
    ++s.evaluation;
  }
  for (; s.evaluation < maxEvaluations; ++s.evaluation) {
    const BairstowRows rows = bairstowRows(q, s.u, s.v);
    const Real bn1 = rows.bn1, bn = rows.bn, cn1 = rows.cn1, cn2 = rows.cn2, cn3 = rows.cn3;
    const Real det = cn2 * cn2 - cn1 * cn3;

    bool restart = singular(det, cn1, cn2, cn3, tol.epsJacobian) || s.k > kMaxUpdates;
    if (!restart) {
      const Real nextU = s.u - (bn1 * cn2 - bn * cn3) / det;
      const Real nextV = s.v - (cn2 * bn - bn1 * cn1) / det;
      const Change change(nextU, s.u, nextV, s.v);
      const Real step = change.noiseStep();
      if (!s.noiseFactor && step <= kNoiseStep && step >= s.lastStep) {
        Quotient quotient;
        s.noiseFactor = quadraticFactor(q, -s.u, -s.v, RemainderTest::scaled, quotient);
        s.noiseU = s.u;
        s.noiseV = s.v;
      }
      s.lastStep = step;
      if (change.within(tol.epsFine)) {
        if (divideByQuadratic(q, -s.u, -s.v, list, RemainderTest::scaled)) {
          labelLast(list, 2, "Brstw");
          return BairstowEnd::settled;
        }
        restart = true;
      } else {
        s.u = nextU;
        s.v = nextV;
        ++s.k;
      }
    }
    if (restart) {
      ++s.restarts;
      if (s.restarts > restartLimit) {
        s.restartDue = true;
        break;
      }
      startPoint(s);
    }
  }
  // The same remainder test as the trial, so it passes again (room in the list permitting).
  if (s.noiseFactor && divideByQuadratic(q, -s.noiseU, -s.noiseV, list, RemainderTest::scaled)) {
    labelLast(list, 2, "Brstw");
    return BairstowEnd::noise;
  }
  return BairstowEnd::unsolved;
}

void bairstowFactor(Polynomial& q, RootList& list, bool& solved, std::uint8_t restartLimit) {
  internal::BairstowState s;
  if (internal::bairstowRun(q, list, restartLimit, s) == internal::BairstowEnd::unsolved)
    solved = false;
}

}  // namespace equation
