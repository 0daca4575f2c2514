// base/real.cpp: Real to and from its 10-byte file form.
#include "base/real.h"

#include <cstring>

namespace base {

// On x86 the first 10 bytes of a long double in memory are exactly the file form; the
// padding bytes after them are never copied.
void realToBytes(Real x, std::span<std::uint8_t, kRealBytes> out) {
  unsigned char raw[sizeof(Real)];
  std::memcpy(raw, &x, sizeof(Real));
  std::memcpy(out.data(), raw, kRealBytes);
}

Real realFromBytes(std::span<const std::uint8_t, kRealBytes> in) {
  unsigned char raw[sizeof(Real)] = {};
  std::memcpy(raw, in.data(), kRealBytes);
  Real x;
  std::memcpy(&x, raw, sizeof(Real));
  return x;
}

}  // namespace base
