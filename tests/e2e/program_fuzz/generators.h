// tests/e2e/program_fuzz/generators.h: the matrices a run types and saves, and the texts typed
// for them: random ones of every order and the kinds that are hard for the algorithms
// (defective, complex pairs, nilpotent, huge and tiny magnitudes, subnormals).
#pragma once

#include <string>
#include <vector>

#include "base/real.h"
#include "e2e/program_fuzz/program_fuzz.h"

namespace program_fuzz {

using Grid = std::vector<std::vector<Real>>;

enum class Kind {
  smallIntegers,
  sparse,
  scalar,
  zero,
  repeatedDiagonal,
  defective,
  complexPairs,
  triangularRepeated,
  nilpotent,
  rankOne,
  hilbert,
  permutation,
  decimals,
  huge,
  tiny,
  mixedMagnitudes,
  count
};

Grid makeMatrix(Kind kind, int n, Choices& c);
Kind chooseKind(Choices& c);

// How a value is typed: integers as they are, other values with six significant digits.
std::string typedNumber(Real x);
// Tokens the row reader takes besides plain numbers, and some it refuses.
std::string oddToken(Choices& c);

}  // namespace program_fuzz
