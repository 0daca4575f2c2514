// The driver: integer candidates 0..intLimit with a divisibility filter, then passes of the
// rational search, the Gaussian search and the numerical step until a factor of degree 2 or 1
// is left for the closing formulas.
#include "equation/solver.h"

#include <cmath>

#include "equation/internal.h"

namespace equation {

using internal::appendRoot;
using internal::kRealInt32Max;

namespace {

// Divides q by (x - r) when |q(r)| <= epsRoot and appends r.
void tryRoot(Polynomial& q, Real r, RootList& list, const char* label) {
  const int n = q.degree;
  if (n == 0 || list.count >= kMaxRoots) return;
  std::array<Real, kCoefficients + 1> h{};
  h[n + 1] = 0;
  for (int j = n; j >= 0; --j) h[j] = h[j + 1] * r + q.coef[j];
  if (!(std::fabs(h[0]) <= tolerances().epsRoot)) return;
  appendRoot(list, r, 0, label);
  q.degree = static_cast<std::uint8_t>(n - 1);
  for (int j = 0; j <= n - 1; ++j) q.coef[j] = h[j + 1];
}

// allInteger and valueAtOne of the integer-candidate filter: every coefficient an exact
// integer, the constant within 32 bits and the sum of the coefficients too.
bool integerFilter(const Polynomial& p, std::int32_t& valueAtOne) {
  if (!(std::fabs(p.coef[0]) <= kRealInt32Max)) return false;
  Real sum = 0;
  for (int i = 0; i <= p.degree; ++i) {
    if (p.coef[i] != std::trunc(p.coef[i])) return false;
    sum += p.coef[i];
  }
  return internal::truncToInt32(sum, valueAtOne) && std::fabs(sum) <= kRealInt32Max;
}

// Whether the candidates +-i are worth a division. A constant beyond 32 bits is not
// filtered, so no root is ever skipped for want of range.
bool candidateWorthTesting(const Polynomial& q, int i, bool allInteger, std::int32_t valueAtOne) {
  if (!allInteger || i < 2) return true;
  std::int32_t constant = 0;
  if (!internal::truncToInt32(q.coef[0], constant)) return true;
  return constant % i == 0 && (valueAtOne % (i - 1) == 0 || valueAtOne % (i + 1) == 0);
}

// Power substitution: solves q as a polynomial in y = x^k and appends the k-th roots of each
// root y. Returns the solved flag of the reduced solve; q's degree becomes 0 on success.
bool substitute(Polynomial& q, std::uint8_t k, bool extendedLimits, RootList& list) {
  Polynomial reduced;
  reduced.degree = static_cast<std::uint8_t>(q.degree / k);
  for (int i = 0; i <= reduced.degree; ++i) reduced.coef[i] = q.coef[k * i];
  const RootList sub = solvePolynomial(reduced, extendedLimits);
  if (!sub.solved || sub.count != reduced.degree) return false;
  for (int i = 0; i < sub.count; ++i) kthRoots(sub.roots[i].re, sub.roots[i].im, k, list);
  q.degree = 0;
  return true;
}

bool allFinite(const RootList& list) {
  for (int i = 0; i < list.count; ++i) {
    if (!std::isfinite(list.roots[i].re) || !std::isfinite(list.roots[i].im)) return false;
  }
  return true;
}

// Every main-loop pass removes a root, switches a search off or ends the solve, so passes
// beyond this bound cannot happen; the bound only makes the loop visibly finite.
constexpr int kMaxPasses = 2 * kMaxDegree + 4;

}  // namespace

void testRootPair(Polynomial& q, std::int32_t a, std::int32_t b, RootList& list,
                  const char* label) {
  if (b == 0 || !internal::validDegree(q)) return;
  // -a / b in integers first, so that a = 0 gives the root +0 both times.
  tryRoot(q, static_cast<Real>(a) / static_cast<Real>(b), list, label);
  tryRoot(q, static_cast<Real>(-static_cast<std::int64_t>(a)) / static_cast<Real>(b), list, label);
}

namespace internal {

bool quadraticFactor(const Polynomial& q, Real b1, Real b0, RemainderTest test, Quotient& h) {
  const int n = q.degree;
  if (n < 2 || !validDegree(q)) return false;
  h = {};
  for (int j = n - 2; j >= 0; --j) h[j] = q.coef[j + 2] - b1 * h[j + 1] - b0 * h[j + 2];
  const Real rest1 = b1 * h[0] + b0 * h[1] - q.coef[1];
  const Real rest0 = b0 * h[0] - q.coef[0];
  Real tol1 = tolerances().epsQuadFactor;
  Real tol0 = tol1;
  if (test == RemainderTest::scaled) {
    tol1 *= std::fmax(1.0L, std::fabs(b1 * h[0]) + std::fabs(b0 * h[1]) + std::fabs(q.coef[1]));
    tol0 *= std::fmax(1.0L, std::fabs(b0 * h[0]) + std::fabs(q.coef[0]));
  }
  return std::fabs(rest1) <= tol1 && std::fabs(rest0) <= tol0;
}

}  // namespace internal

bool divideByQuadratic(Polynomial& q, Real b1, Real b0, RootList& list, RemainderTest test) {
  const int n = q.degree;
  internal::Quotient h;
  if (list.count + 2 > kMaxRoots || !internal::quadraticFactor(q, b1, b0, test, h)) return false;
  q.degree = static_cast<std::uint8_t>(n - 2);
  for (int j = 0; j <= n - 2; ++j) q.coef[j] = h[j];
  quadraticRoots(b1, b0, list);
  return true;
}

namespace {

// The real roots -h + s and -h - s of x^2 + 2h x + b, in that order: the one of larger
// magnitude by the sum, the other as b over it, without the cancellation of the difference.
void realPair(Real h, Real s, Real b, RootList& list) {
  const Real large = -h - std::copysign(s, h);
  const Real small = b / large;
  appendRoot(list, std::signbit(h) ? large : small, 0, "");
  appendRoot(list, std::signbit(h) ? small : large, 0, "");
}

// x^2 + a x + b when a * a - 4 b overflows although a and b are finite: with h = a / 2 the
// roots are -h +- sqrt(h^2 - b), and h^2 - b is taken as h^2 (1 - (b / h) / h) or as
// b ((h / b) h - 1), whichever keeps its second factor between 0 and 2. Only a discriminant
// that the tolerance does not count as 0 comes here.
void quadraticRootsScaled(Real a, Real b, RootList& list) {
  const Real h = a / 2;
  if (std::fabs(h) >= std::sqrt(std::fabs(b))) {
    realPair(h, std::fabs(h) * std::sqrt(1 - b / h / h), b, list);
    return;
  }
  const Real s = std::sqrt(std::fabs(b)) * std::sqrt(1 - h / b * h);
  if (b < 0) {
    realPair(h, s, b, list);
  } else {
    appendRoot(list, -h, s, "");
    appendRoot(list, -h, -s, "");
  }
}

}  // namespace

void quadraticRoots(Real a, Real b, RootList& list) {
  Real d = a * a - 4 * b;
  const bool zero = std::fabs(d) <= tolerances().epsDiscriminant;
  if (!zero && !std::isfinite(d) && std::isfinite(a) && std::isfinite(b)) {
    quadraticRootsScaled(a, b, list);
    return;
  }
  if (zero) d = 0;
  if (d >= 0) {
    const Real s = std::sqrt(d);
    appendRoot(list, (-a + s) / 2, 0, "");
    appendRoot(list, (-a - s) / 2, 0, "");
  } else {
    const Real s = std::sqrt(-d) / 2;
    appendRoot(list, -a / 2, s, "");
    appendRoot(list, -a / 2, -s, "");
  }
}

namespace {

// Where a run with normal limits gave up, for the run with extended limits: the polynomial and
// list when the numerical steps began, and the polynomial, list and Bairstow state of the
// factor that failed. Usable only when every numerical pass before it was a Bairstow factor
// that settled by epsFine: those the extended run repeats exactly (its first evaluations do not
// depend on the limit), where a substitution or a noise factor could go otherwise with more
// room.
struct Checkpoint {
  bool usable = false;
  Polynomial numericQ;
  RootList numericList;
  int numericPass = 0;
  Polynomial failedQ;
  RootList failedList;
  int failedPass = 0;
  internal::BairstowState state;
};

bool samePolynomial(const Polynomial& a, const Polynomial& b) {
  if (a.degree != b.degree) return false;
  for (int i = 0; i <= a.degree; ++i)
    if (!base::sameBits(a.coef[i], b.coef[i])) return false;
  return true;
}

bool sameList(const RootList& a, const RootList& b) {
  if (a.count != b.count || a.solved != b.solved) return false;
  for (int i = 0; i < a.count && i < kMaxRoots; ++i) {
    const Root &x = a.roots[i], &y = b.roots[i];
    if (!base::sameBits(x.re, y.re) || !base::sameBits(x.im, y.im) || x.method != y.method)
      return false;
  }
  return true;
}

// The solve with the given limits. `record` (normal limits) keeps where the numerical steps
// failed; `resume` (extended limits) goes on from there when this run reaches the numerical
// steps with the same polynomial and list, and is otherwise the plain solve.
RootList solve(const Polynomial& p, bool extendedLimits, Checkpoint* record,
               const Checkpoint* resume) {
  RootList list;
  if (p.degree > kMaxDegree) return list;
  Polynomial q = p;
  // A zero leading coefficient would divide by zero below; the polynomial is of lower degree.
  while (q.degree > 0 && q.coef[q.degree] == 0) --q.degree;
  if (q.degree == 0) {
    list.solved = q.coef[0] != 0;  // a non-zero constant has no roots; 0 has every number
    return list;
  }
  const Limits lim = limits(extendedLimits);
  list.solved = true;

  std::int32_t valueAtOne = 0;
  const bool allInteger = integerFilter(q, valueAtOne);
  for (int i = 0; i <= lim.intLimit; ++i) {
    // Repeating the same i collects multiple roots; each repetition lowers the degree.
    for (int repeat = 0; repeat <= kMaxDegree; ++repeat) {
      const int before = list.count;
      if (candidateWorthTesting(q, i, allInteger, valueAtOne)) {
        testRootPair(q, i, 1, list, "Intei");
      }
      if (q.degree == 0) return list;
      if (list.count == before) break;
    }
  }

  bool rationalOn = true;
  bool gaussOn = true;
  bool numeric = false;  // the numerical steps have begun
  bool clean = true;     // every numerical pass so far was a Bairstow factor settled by epsFine
  internal::BairstowState resumed;
  bool haveResumed = false;
  int pass = 0;
  for (; pass < kMaxPasses; ++pass) {
    if (rationalOn) {
      rationalRoots(q, list, rationalOn, lim.divisorLimit);
    } else if (gaussOn) {
      gaussianRoots(q, list, gaussOn, lim.gaussLimit);
    } else {
      if (!numeric) {
        numeric = true;
        if (record) {
          record->numericQ = q;
          record->numericList = list;
          record->numericPass = pass;
        }
        if (resume && resume->usable &&
            pass + resume->failedPass - resume->numericPass < kMaxPasses &&
            samePolynomial(q, resume->numericQ) && sameList(list, resume->numericList)) {
          q = resume->failedQ;
          list = resume->failedList;
          pass += resume->failedPass - resume->numericPass;
          resumed = resume->state;
          haveResumed = true;
        }
      }
      const PowerPattern pattern = powerPattern(q);
      bool substituted = false;
      if (pattern.ok) {
        clean = false;
        substituted = substitute(q, pattern.k, extendedLimits, list);
        list.solved = substituted;
      }
      // After a failed substitution this factor is the last work done: solved stays false.
      if (!substituted) {
        internal::BairstowState fresh;
        internal::BairstowState& state = haveResumed ? resumed : fresh;
        haveResumed = false;
        const RootList before = list;
        const internal::BairstowEnd end = internal::bairstowRun(q, list, lim.restartLimit, state);
        if (end == internal::BairstowEnd::noise) clean = false;
        if (end == internal::BairstowEnd::unsolved) {
          list.solved = false;
          if (record) {
            record->usable = clean;
            record->failedQ = q;
            record->failedList = before;
            record->failedPass = pass;
            record->state = state;
          }
        }
      }
    }
    if (!list.solved) return list;
    if (q.degree <= 2) break;
  }
  if (pass >= kMaxPasses) {
    list.solved = false;
    return list;
  }

  if (q.degree == 2) {
    const int before = list.count;
    quadraticRoots(q.coef[1] / q.coef[2], q.coef[0] / q.coef[2], list);
    for (int i = before; i < list.count; ++i) internal::setLabel(list.roots[i], "SegGr");
  } else if (q.degree == 1) {
    appendRoot(list, -q.coef[0] / q.coef[1], 0, "PriGr");
  }
  // NaN or infinite coefficients, or an overflow on the way, leave no usable root.
  if (!allFinite(list)) list.solved = false;
  return list;
}

}  // namespace

RootList solvePolynomial(const Polynomial& p, bool extendedLimits) {
  return solve(p, extendedLimits, nullptr, nullptr);
}

struct RetrySearch::State {
  Polynomial p;
  Checkpoint checkpoint;
  RootList normal;
};

RetrySearch::RetrySearch(const Polynomial& p) : state_(std::make_unique<State>()) {
  state_->p = p;
  state_->normal = solve(p, false, &state_->checkpoint, nullptr);
}
RetrySearch::~RetrySearch() = default;

const RootList& RetrySearch::normal() const {
  return state_->normal;
}

RootList RetrySearch::extended() const {
  return solve(state_->p, true, nullptr, &state_->checkpoint);
}

RootList solvePolynomialWithRetry(const Polynomial& p) {
  const RetrySearch search(p);
  return search.normal().solved ? search.normal() : search.extended();
}

}  // namespace equation
