// base/real.h: the 80-bit extended real of every computation and its 10-byte file form.
// Files hold the 10 significant bytes of the x87 format, least significant first: bytes 0-7
// the significand with its explicit integer bit, bytes 8-9 the sign and the biased exponent.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <span>

using Real = long double;
static_assert(LDBL_MANT_DIG == 64, "Real must be the x87 80-bit extended format");

namespace base {

constexpr int kRealBytes = 10;

// The same 10 significant bytes (a signed zero differs from the other, a NaN can equal itself);
// compared as bytes, off the x87 stack.
inline bool sameBits(const Real& a, const Real& b) {
  return std::memcmp(&a, &b, kRealBytes) == 0;
}

void realToBytes(Real x, std::span<std::uint8_t, kRealBytes> out);
Real realFromBytes(std::span<const std::uint8_t, kRealBytes> in);

}  // namespace base
