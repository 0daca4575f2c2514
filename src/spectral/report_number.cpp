// The number format of the report files. The binary value is converted to decimal exactly with
// a small big-integer product (m 2^e is m 5^-e / 10^-e), then rounded to 18 significant
// digits, ties to even. No C library formatting is involved, so the user's locale can never
// change the decimal point or the digits.
#include <array>
#include <cmath>
#include <algorithm>
#include <cstdint>

#include "spectral/internal.h"

namespace spectral::internal {
namespace {

constexpr int kFieldWidth = 30;
constexpr int kDecimals = 18;
constexpr int kSignificant = 18;
constexpr int kExponentFrom = 36;  // magnitudes from 1e36 on take the exponent form

// A natural number in base 10^9, least significant limb first. 1400 limbs hold the 11,600
// digits of the smallest subnormal's m 5^16508.
class BigNatural {
 public:
  explicit BigNatural(std::uint64_t v) {
    do {
      limb_[n_++] = static_cast<std::uint32_t>(v % kBase);
      v /= kBase;
    } while (v != 0);
  }
  void multiply(std::uint32_t f) {  // f < 2^31
    std::uint64_t carry = 0;
    for (int i = 0; i < n_; ++i) {
      const std::uint64_t t = static_cast<std::uint64_t>(limb_[i]) * f + carry;
      limb_[i] = static_cast<std::uint32_t>(t % kBase);
      carry = t / kBase;
    }
    while (carry != 0 && n_ < kLimbs) {
      limb_[n_++] = static_cast<std::uint32_t>(carry % kBase);
      carry /= kBase;
    }
  }
  // The leading digits into out (up to out.size()), whether any digit after them is non-zero,
  // and the total number of digits.
  template <std::size_t N>
  int leadingDigits(std::array<char, N>& out, bool& sticky) const {
    int written = 0, total = 0;
    sticky = false;
    for (int i = n_ - 1; i >= 0; --i) {
      char buf[9];
      std::uint32_t v = limb_[i];
      for (int k = 8; k >= 0; --k) {
        buf[k] = static_cast<char>('0' + v % 10);
        v /= 10;
      }
      int k = 0;
      if (i == n_ - 1)
        while (k < 8 && buf[k] == '0') ++k;
      for (; k < 9; ++k, ++total) {
        if (written < static_cast<int>(N))
          out[static_cast<std::size_t>(written++)] = buf[k];
        else if (buf[k] != '0')
          sticky = true;
      }
    }
    return total;
  }

 private:
  static constexpr std::uint32_t kBase = 1000000000;
  static constexpr int kLimbs = 1400;
  std::array<std::uint32_t, kLimbs> limb_{};
  int n_ = 0;
};

// |x| rounded: digit[0..17] at the powers exp10 .. exp10 - 17.
struct Rounded {
  std::array<char, kSignificant> digit{};
  int exp10 = 0;
  bool zero = true;
};

// Rounds the exact decimal expansion of a > 0 to 18 significant digits and, in the fixed form,
// to no digit below 10^-18.
Rounded roundDecimal(Real a, bool fixed) {
  int e2 = 0;
  const Real f = std::frexp(a, &e2);  // a = f 2^e2, f in [0.5, 1)
  const auto m = static_cast<std::uint64_t>(std::ldexp(f, 64));
  int e = e2 - 64;  // a = m 2^e exactly
  BigNatural big(m);
  int shift = 0;  // a = big 10^-shift
  if (e >= 0) {
    for (; e >= 29; e -= 29) big.multiply(1u << 29);
    if (e > 0) big.multiply(1u << e);
  } else {
    shift = -e;
    int k = shift;
    for (; k >= 13; k -= 13) big.multiply(1220703125u);  // 5^13
    std::uint32_t p = 1;
    for (; k > 0; --k) p *= 5;
    big.multiply(p);
  }
  std::array<char, kSignificant + 2> d{};
  bool sticky = false;
  const int total = big.leadingDigits(d, sticky);
  Rounded r;
  r.exp10 = total - 1 - shift;
  int keep = kSignificant;
  if (fixed && r.exp10 - kSignificant + 1 < -kDecimals) keep = r.exp10 + kDecimals + 1;
  if (keep > total) keep = total;  // an exact short expansion: nothing to round
  if (keep < 0) return Rounded{};
  // The first dropped digit and whether anything non-zero follows it decide the rounding.
  const char next = keep < total ? d[static_cast<std::size_t>(keep)] : '0';
  bool rest = sticky;
  for (int i = keep + 1; i < static_cast<int>(d.size()) && i < total; ++i)
    if (d[static_cast<std::size_t>(i)] != '0') rest = true;
  const bool odd = keep > 0 && (d[static_cast<std::size_t>(keep - 1)] - '0') % 2 == 1;
  const bool up = next > '5' || (next == '5' && (rest || odd));
  r.digit.fill('0');
  for (int i = 0; i < keep; ++i)
    r.digit[static_cast<std::size_t>(i)] = d[static_cast<std::size_t>(i)];
  if (up) {
    int i = keep - 1;
    while (i >= 0 && r.digit[static_cast<std::size_t>(i)] == '9')
      r.digit[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++r.digit[static_cast<std::size_t>(i)];
    } else {  // 99.9 -> 100 (or, keeping no digit, 10^(exp10 + 1)): one more leading digit
      r.digit.fill('0');
      r.digit[0] = '1';
      ++r.exp10;
    }
    r.zero = false;
  } else {
    r.zero = keep == 0;
  }
  return r;
}

char digitAt(const Rounded& r, int power) {
  const int i = r.exp10 - power;
  return i >= 0 && i < kSignificant ? r.digit[static_cast<std::size_t>(i)] : '0';
}

std::string padded(const std::string& s) {
  if (static_cast<int>(s.size()) >= kFieldWidth) return s;
  return std::string(static_cast<std::size_t>(kFieldWidth) - s.size(), ' ') + s;
}

}  // namespace

std::string reportNumber(Real x) {
  if (std::isnan(x)) return padded("NaN");
  if (std::isinf(x)) return padded(x < 0 ? "-Inf" : "Inf");
  const bool negative = x < 0;
  const Real a = std::fabs(x);
  Rounded r;
  if (a > 0) r = roundDecimal(a, true);
  if (!r.zero && r.exp10 >= kExponentFrom) {
    r = roundDecimal(a, false);
    std::string s(1, negative ? '-' : ' ');
    s += r.digit[0];
    s += '.';
    for (int i = 1; i < kSignificant; ++i) s += r.digit[static_cast<std::size_t>(i)];
    s += 'E';
    s += r.exp10 < 0 ? '-' : '+';
    const int e = r.exp10 < 0 ? -r.exp10 : r.exp10;
    s += static_cast<char>('0' + e / 1000 % 10);
    s += static_cast<char>('0' + e / 100 % 10);
    s += static_cast<char>('0' + e / 10 % 10);
    s += static_cast<char>('0' + e % 10);
    return padded(s);
  }
  std::string s;
  if (negative && !r.zero) s += '-';
  if (r.zero || r.exp10 < 0) {
    s += '0';
  } else {
    for (int power = r.exp10; power >= 0; --power) s += digitAt(r, power);
  }
  s += '.';
  for (int power = -1; power >= -kDecimals; --power) s += r.zero ? '0' : digitAt(r, power);
  return padded(s);
}

}  // namespace spectral::internal

namespace spectral {

std::string significantText(Real x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-Inf" : "Inf";
  if (x == 0) return "0";
  const internal::Rounded r = internal::roundDecimal(std::fabs(x), false);
  int last = internal::kSignificant - 1;  // the last digit kept: trailing zeros are dropped
  while (last > 0 && r.digit[static_cast<std::size_t>(last)] == '0') --last;
  std::string s = x < 0 ? "-" : "";
  if (r.exp10 >= -5 && r.exp10 < internal::kSignificant) {
    if (r.exp10 < 0) {
      s += "0." + std::string(static_cast<std::size_t>(-r.exp10 - 1), '0');
      for (int i = 0; i <= last; ++i) s += r.digit[static_cast<std::size_t>(i)];
      return s;
    }
    for (int i = 0; i <= std::max(last, r.exp10); ++i) {
      if (i == r.exp10 + 1) s += '.';
      s += r.digit[static_cast<std::size_t>(i)];
    }
    return s;
  }
  s += r.digit[0];
  if (last > 0) s += '.';
  for (int i = 1; i <= last; ++i) s += r.digit[static_cast<std::size_t>(i)];
  return s + (r.exp10 < 0 ? "e-" : "e+") + std::to_string(r.exp10 < 0 ? -r.exp10 : r.exp10);
}

}  // namespace spectral
