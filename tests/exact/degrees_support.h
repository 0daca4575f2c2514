// tests/exact/degrees_support.h: FLINT's factor-degree sums of an integer polynomial modulo a
// prime, the reference of the degrees test and benchmark.
#pragma once

#include <flint/fmpz_poly.h>
#include <flint/nmod_poly.h>
#include <flint/nmod_poly_factor.h>

#include <array>
#include <cstdint>

#include "exact/internal.h"

namespace exact_test {

// False when c mod p is not square-free, else true with `sums` the subset sums of the degrees
// of its factors, from FLINT's distinct-degree factorisation.
inline bool flintDegreeSums(const fmpz_poly_t c, mp_limb_t p, std::uint32_t& sums) {
  nmod_poly_t f;
  nmod_poly_init(f, p);
  fmpz_poly_get_nmod_poly(f, c);
  const bool squareFree = nmod_poly_is_squarefree(f) != 0;
  if (squareFree) {
    nmod_poly_factor_t parts;
    nmod_poly_factor_init(parts);
    std::array<slong, kMaxOrder + 1> degrees{};
    slong* degreesAt = degrees.data();
    nmod_poly_factor_distinct_deg(parts, f, &degreesAt);
    sums = 1;
    for (slong i = 0; i < parts->num; ++i) {
      const slong each = degrees[static_cast<std::size_t>(i)];
      for (slong t = nmod_poly_degree(parts->p + i) / each; t > 0; --t) sums |= sums << each;
    }
    nmod_poly_factor_clear(parts);
  }
  nmod_poly_clear(f);
  return squareFree;
}

}  // namespace exact_test
