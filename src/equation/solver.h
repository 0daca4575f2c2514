// equation/solver.h: all real and complex roots of a real polynomial, exact roots first
// (integers, rationals, Gaussian integers), then power substitution and Bairstow's iteration
// for quadratic factors, the last factor by formula. Needs only base; allocates nothing. The
// tolerances and search limits are in config.h, the steps of the solver in internal.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/real.h"

namespace equation {

constexpr int kCoefficients = 32;  // coef[0..31]
constexpr int kMaxDegree = 30;     // the root list holds 30 entries
constexpr int kMaxRoots = 30;

// coef[k] is the coefficient of x^k; entries above `degree` are never read.
struct Polynomial {
  std::array<Real, kCoefficients> coef{};
  std::uint8_t degree = 0;
};

// One root. `method` is a NUL-terminated label of at most 5 characters naming the step that
// found it: "Intei", "Racnl", "Gauss", "Subst", "Brstw", "SegGr" or "PriGr".
struct Root {
  Real re = 0;
  Real im = 0;  // exactly 0 for a root found as real
  std::array<char, 6> method{};
  std::string_view label() const { return std::string_view(method.data()); }
};

// The solver's result. Entries are 0-based: roots[0..count-1] are filled, in the order found;
// the rest stay value-initialised. Complex pairs from the quadratic formula come +im first.
// `solved` true means every root of the polynomial was found (count equals its degree).
struct RootList {
  std::array<Root, kMaxRoots> roots{};
  std::uint8_t count = 0;
  bool solved = false;
};

// Solves p on its own copy; never changes the caller's polynomial, never shows anything.
// Exact zero leading coefficients are dropped first, so count is the true degree when
// solved; a degree above 30 or the zero polynomial returns unsolved with no roots.
RootList solvePolynomial(const Polynomial& p, bool extendedLimits);

// solvePolynomial with normal limits and, when that is unsolved, with extended ones: the same
// list as the two calls. Where the normal run gave up in Bairstow's iteration after the same
// exact searches the extended run makes, the extended run goes on from there instead of
// starting again.
RootList solvePolynomialWithRetry(const Polynomial& p);

// solvePolynomialWithRetry in two steps, for a caller that wants the normal run's list before
// it starts the extended one (elsewhere, say): normal() is solvePolynomial(p, false), computed
// on construction; extended(), where normal() is unsolved, is what solvePolynomialWithRetry(p)
// gives, going on from where the normal run stopped. Both only read the search, so extended()
// may run on another thread while normal() is read.
class RetrySearch {
 public:
  explicit RetrySearch(const Polynomial& p);
  ~RetrySearch();
  RetrySearch(const RetrySearch&) = delete;
  RetrySearch& operator=(const RetrySearch&) = delete;
  const RootList& normal() const;
  RootList extended() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace equation
