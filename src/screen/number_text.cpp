// screen/number_text.cpp: number texts from the value's decimal expansion to 18 significant
// digits, so that rounding follows the digits shown; texts are built in fixed buffers of 255
// characters.
#include "screen/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "screen/config.h"
#include "screen/internal.h"

namespace screen {
namespace {

constexpr int kMaxText = 255;
constexpr int kSigDigits = 18;  // decimal digits that the 80-bit format carries exactly

int clampWidth(int w) {
  return std::clamp(w, 0, kMaxText);
}

// |x| as 18 significant decimal digits: digit[i] stands at the power 10^(exp - i).
struct Expansion {
  char digit[kSigDigits];
  int exp = 0;
  bool zero = true;
};

// The 18 digits by printf: exact conversion of the binary value, the last digit rounded to
// nearest (a tie to even).
Expansion printedExpansion(Real a) {
  Expansion e;
  std::memset(e.digit, '0', sizeof e.digit);
  // "D.DDDDDDDDDDDDDDDDDe+NNNN"
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.17Le", a);
  const char* mark = std::strchr(buf, 'e');
  if (mark == nullptr || mark - buf != kSigDigits + 1) return e;
  e.digit[0] = buf[0];
  std::memcpy(e.digit + 1, buf + 2, kSigDigits - 1);
  e.exp = static_cast<int>(std::strtol(mark + 1, nullptr, 10));
  e.zero = false;
  return e;
}

// The same digits with integer arithmetic, for a = m / 2^k with k <= 124 and a < 2^64 (every
// value a matrix of the fixed layouts shows): the integer part's digits, then the fraction's,
// each fraction digit the integer part of ten times the rest, which stays below 2^128. The
// rest after the 18th digit decides the rounding exactly, as printf's does. False for values
// outside that range.
bool exactExpansion(Real a, Expansion& e) {
  __extension__ typedef unsigned __int128 U128;
  // The 80-bit format: 64 bits of mantissa with the integer bit, then 15 bits of exponent
  // (bias 16383) under the sign. A normal a is m 2^(e - 16383 - 63).
  std::uint64_t m = 0;
  std::uint16_t signAndExponent = 0;
  std::memcpy(&m, &a, sizeof m);
  std::memcpy(&signAndExponent, reinterpret_cast<const unsigned char*>(&a) + sizeof m,
              sizeof signAndExponent);
  const int biased = signAndExponent & 0x7fff;
  if (biased == 0 || m == 0) return false;  // subnormal
  int k = 16383 + 63 - biased;              // a = m / 2^k
  if (k < 0) return false;                  // 2^64 and beyond
  const int zeros = __builtin_ctzll(m);
  const int drop = zeros < k ? zeros : k;
  m >>= drop;
  k -= drop;
  if (k > 124) return false;
  const std::uint64_t whole = k >= 64 ? 0 : static_cast<std::uint64_t>(m >> k);
  const U128 unit = static_cast<U128>(1) << k;
  U128 rest = k >= 64 ? m : static_cast<U128>(m) & (unit - 1);

  char digits[kSigDigits + 21];
  int count = 0;
  int exp10 = -1;
  if (whole > 0) {
    char rev[20];
    int n = 0;
    for (std::uint64_t w = whole; w > 0; w /= 10) rev[n++] = static_cast<char>('0' + w % 10);
    exp10 = n - 1;
    while (n > 0) digits[count++] = rev[--n];
  }
  // The rest, compared with half a unit of the last digit kept: -1 below, 0 a tie, 1 above.
  int beyond = 0;
  if (count > kSigDigits) {
    // Only a 19- or 20-digit integer part: the dropped digits and the fraction make the rest.
    std::uint64_t dropped = 0, half = 5;
    for (int i = kSigDigits; i < count; ++i) {
      dropped = dropped * 10 + static_cast<std::uint64_t>(digits[i] - '0');
      if (i > kSigDigits) half *= 10;
    }
    beyond = dropped > half ? 1 : dropped < half ? -1 : rest != 0 ? 1 : 0;
    count = kSigDigits;
  } else {
    while (count < kSigDigits) {
      rest *= 10;
      const int digit = static_cast<int>(rest >> k);
      rest &= unit - 1;
      if (count == 0 && digit == 0) {
        --exp10;  // a leading zero of a value below 1
        continue;
      }
      digits[count++] = static_cast<char>('0' + digit);
    }
    const U128 twice = rest * 2;
    beyond = twice > unit ? 1 : twice < unit ? -1 : 0;
  }
  const bool up = beyond > 0 || (beyond == 0 && (digits[kSigDigits - 1] - '0') % 2 == 1);
  if (up) {
    int i = kSigDigits - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';
      ++exp10;
    }
  }
  std::memcpy(e.digit, digits, kSigDigits);
  e.exp = exp10;
  e.zero = false;
  return true;
}

// |x| as its 18 significant digits; a finite and not negative.
Expansion expand(Real a) {
  Expansion e;
  std::memset(e.digit, '0', sizeof e.digit);
  if (!(a > 0)) return e;
  if (exactExpansion(a, e)) return e;
  return printedExpansion(a);
}

// Keeps the digits at powers 10^lowest and above; a dropped part of one half or more (judged
// on the next digit of the expansion) rounds the magnitude up.
void roundAt(Expansion& e, int lowest) {
  if (e.zero) return;
  const int keep = e.exp - lowest + 1;
  if (keep >= kSigDigits) return;
  if (keep < 0) {
    e = Expansion{};
    std::memset(e.digit, '0', sizeof e.digit);
    return;
  }
  const bool up = e.digit[keep] >= '5';
  for (int i = keep; i < kSigDigits; ++i) e.digit[i] = '0';
  if (!up) {
    if (keep == 0) e.zero = true;
    return;
  }
  int i = keep - 1;
  while (i >= 0 && e.digit[i] == '9') e.digit[i--] = '0';
  if (i >= 0) {
    ++e.digit[i];
  } else {  // carried out of the leading digit: 99.96 -> 100.0
    e.digit[0] = '1';
    ++e.exp;
  }
}

char digitAt(const Expansion& e, int power) {
  if (e.zero) return '0';
  const int i = e.exp - power;
  return i >= 0 && i < kSigDigits ? e.digit[i] : '0';
}

int integerLength(const Expansion& e) {
  return e.zero || e.exp < 0 ? 1 : e.exp + 1;
}

// A text of at most kMaxText characters built without allocation; `overflow` records an
// attempt to write past the capacity.
struct Text {
  char c[kMaxText];
  int n = 0;
  bool overflow = false;
  void put(char ch) {
    if (n < kMaxText)
      c[n++] = ch;
    else
      overflow = true;
  }
  void put(const char* s) {
    while (*s != '\0') put(*s++);
  }
};

// Decimals that fit beside a sign and an integer part in kMaxText characters.
int fittingDecimals(int sign, int intLen, int d) {
  if (d > 0 && sign + intLen + 1 + d > kMaxText) d = kMaxText - sign - intLen - 1;
  return d < 1 ? 0 : d;
}

// Fixed notation of a finite x with d decimals. Decimals that would take the text past
// kMaxText characters are dropped (they are beyond the 18 significant digits unless the integer
// part is enormous); false when the sign and the integer part alone do not fit.
bool appendFixed(Real x, int d, Text& t) {
  const int sign = x < 0 ? 1 : 0;
  Expansion e = expand(std::fabs(x));
  if (sign + integerLength(e) > kMaxText) return false;
  d = fittingDecimals(sign, integerLength(e), d);
  roundAt(e, -d);
  const int intLen = integerLength(e);
  if (sign + intLen > kMaxText) return false;
  // A carry that lengthened the integer part left only zeros behind it: dropping the last
  // decimal is exact.
  d = fittingDecimals(sign, intLen, d);
  if (sign != 0) t.put('-');
  for (int q = intLen - 1; q >= 0; --q) t.put(digitAt(e, q));
  if (d > 0) {
    t.put('.');
    for (int j = 1; j <= d; ++j) t.put(digitAt(e, -j));
  }
  return !t.overflow;
}

// Decimal digits of a non-negative integral value, as the numerator or denominator of a
// fraction.
void appendInteger(Real v, Text& t) {
  if (!appendFixed(v, 0, t)) t.overflow = true;
}

void appendInteger(int v, Text& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", v);
  t.put(buf);
}

std::string padded(const char* text, int length, int w) {
  const int pad = std::max(0, std::min(w, kMaxText) - length);
  std::string s(static_cast<std::size_t>(pad), ' ');
  s.append(text, static_cast<std::size_t>(length));
  return s;
}

std::string padded(const Text& t, int w) {
  return padded(t.c, t.n, w);
}

const char* nonFiniteText(Real x) {
  if (std::isnan(x)) return "NaN";
  return x < 0 ? "-Inf" : "Inf";
}

bool beyondSizeLimit(Real x) {
  return !std::isfinite(x) || std::fabs(x) > kSizeLimit;
}

// round(log10 |t|) for t != 0, computed as ln |t| / ln 10.
int digitEstimate(Real t) {
  return static_cast<int>(std::nearbyint(std::log(std::fabs(t)) / std::log(10.0L)));
}

int leadingBlanks(const std::string& s) {
  int b = 0;
  while (b < static_cast<int>(s.size()) && s[static_cast<std::size_t>(b)] == ' ') ++b;
  return b;
}

}  // namespace

std::string decimalText(Real x, int w, int d) {
  w = clampWidth(w);
  if (!std::isfinite(x)) {
    const char* s = nonFiniteText(x);
    return padded(s, static_cast<int>(std::strlen(s)), w);
  }
  Text t;
  if (!appendFixed(x, std::clamp(d, 0, kMaxText), t))
    return padded(scientificText(x).c_str(), 10, w);
  return padded(t, w);
}

std::string scientificText(Real x) {
  char out[24];
  if (!std::isfinite(x)) {
    std::snprintf(out, sizeof out, "%-10s", std::isnan(x) ? " NaN" : x < 0 ? "-Inf" : " Inf");
    return out;
  }
  Expansion e = expand(std::fabs(x));
  roundAt(e, e.exp - 1);  // two significant digits
  const int exponent = e.zero ? 0 : e.exp;
  std::snprintf(out, sizeof out, "%c%c.%cE%c%04d", x < 0 ? '-' : ' ', digitAt(e, exponent),
                digitAt(e, exponent - 1), exponent < 0 ? '-' : '+', std::abs(exponent));
  return out;
}

std::string numberText(Real x, int w, int d) {
  w = clampWidth(w);
  if (w == 0) return scientificText(x) + "  ";
  if (!std::isfinite(x)) return decimalText(x, w, d);
  const Config& c = config();
  const Real tol = c.fractionTolerance;

  const Real r = std::nearbyint(x);
  if (std::fabs(x - r) < tol) {
    Text t;
    if (!appendFixed(r, 0, t)) return decimalText(x, w, d);
    return padded(t, w);
  }

  const Real a = std::fabs(x);
  if (!(a > 0)) return decimalText(x, w, d);
  // A fraction whose text does not fit the field falls back to the decimal text. The
  // numerator must be at least 1: a coarse tolerance would otherwise turn values far from 1
  // into 1/0.
  const auto finish = [&](const Text& t) {
    return t.overflow || t.n > w ? decimalText(x, w, d) : padded(t, w);
  };
  const Real inverse = 1 / a;
  const Real q = std::nearbyint(inverse);
  if (q >= 1 && std::fabs(inverse - q) < tol) {
    Text t;
    if (x < 0) t.put('-');
    t.put("1/");
    appendInteger(q, t);
    return finish(t);
  }
  // nearbyint is a library call; below 2^63 adding and removing 2^63 rounds k a to an integer
  // in the same rounding mode, at a fraction of the cost (a report tries every cell).
  constexpr Real kTwo63 = 9223372036854775808.0L;
  for (int k = 2; k <= c.maxDenominator; ++k) {
    const Real ka = k * a;
    const Real m = ka < kTwo63 ? (ka + kTwo63) - kTwo63 : ka;
    if (m >= 1 && std::fabs(ka - m) < tol) {
      Text t;
      if (x < 0) t.put('-');
      appendInteger(m, t);
      t.put('/');
      appendInteger(k, t);
      return finish(t);
    }
  }
  return decimalText(x, w, d);
}

Layout valueLayout(Real x) {
  const int decimals = config().decimals;
  if (beyondSizeLimit(x)) return {0, decimals};
  const Real r = std::nearbyint(x);
  const bool integral = r == x;
  int w = 1;
  if (r != 0) w = std::max(digitEstimate(r), 1);
  const int d = integral ? 0 : decimals;
  return {std::min(d + w + 2, kMaxText), d};
}

// Beyond kSizeLimit both formats give the scientific text alone: the two blanks after the
// rational form space the columns of a matrix, and a single value has no column to space.
std::string valueText(Real x, bool rational) {
  const Layout layout = valueLayout(x);
  if (layout.w == 0) return scientificText(x);
  if (rational) return numberText(x, trimValue(x, layout.w, layout.d), layout.d);
  return decimalText(x, layout.w, layout.d);
}

// w = 0 marks the scientific text: it is left as it is rather than narrowed into a fixed field.
int trimValue(Real x, int w, int d) {
  if (beyondSizeLimit(x) || w <= 0) return w;
  w = clampWidth(w);
  const int b = leadingBlanks(numberText(x, w, d));
  return std::clamp(w - b + 2, 0, kMaxText);
}

Layout columnLayout(const Matrix& m) {
  const int decimals = config().decimals;
  int w = 1;
  bool allIntegral = true;
  for (int i = 1; i <= m.rowCount(); ++i) {
    for (int j = 1; j <= m.colCount(); ++j) {
      const Real x = m.cell(i, j);
      if (beyondSizeLimit(x)) return {0, decimals};
      const Real t = std::trunc(x);
      if (t != x) allIntegral = false;
      if (t != 0 && w < std::log(std::fabs(t)) / std::log(10.0L)) w = digitEstimate(t);
    }
  }
  const int d = allIntegral ? 0 : decimals;
  return {std::min(d + w + 4, kMaxText), d};
}

int trimColumns(const Matrix& m, int w, int d) {
  if (w <= 0) return w;
  w = clampWidth(w);
  int b = 100;
  bool anyCell = false;
  for (int i = 1; i <= m.rowCount(); ++i) {
    for (int j = 1; j <= m.colCount(); ++j) {
      const Real x = m.cell(i, j);
      if (beyondSizeLimit(x)) return w;
      const int blanks = leadingBlanks(numberText(x, w, d));
      if (blanks == 1) return w;
      b = std::min(b, blanks);
      anyCell = true;
    }
  }
  // A matrix without cells has nothing to narrow to.
  if (!anyCell) return w;
  return std::clamp(w - b + 2, 0, kMaxText);
}

bool internal::exactDigits(Real a, char (&digits)[18], int& exp10) {
  Expansion e;
  if (!(a > 0) || !std::isfinite(a) || !exactExpansion(a, e)) return false;
  std::memcpy(digits, e.digit, sizeof digits);
  exp10 = e.exp;
  return true;
}

bool internal::printedDigits(Real a, char (&digits)[18], int& exp10) {
  if (!(a > 0) || !std::isfinite(a)) return false;
  const Expansion e = printedExpansion(a);
  std::memcpy(digits, e.digit, sizeof digits);
  exp10 = e.exp;
  return !e.zero;
}

}  // namespace screen
