// Parsing of the integers typed for an order or an exponent: blanks, a sign, decimal digits or
// "$" and hexadecimal digits, saturating far beyond every range a caller checks.
#include "shell/integer_text.h"

namespace shell {
namespace {

// Every range a caller checks lies far inside this; saturating here keeps the arithmetic
// from overflowing on a long run of digits.
constexpr long kSaturation = 1L << 40;

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool parseIntegerText(std::string_view text, long& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return false;
  long v = 0;
  for (; i < text.size(); ++i) {
    const int digit = digitValue(text[i]);
    if (digit < 0 || digit >= base) return false;
    v = v < kSaturation ? v * base + digit : kSaturation;
  }
  if (v > kSaturation) v = kSaturation;
  value = negative ? -v : v;
  return true;
}

}  // namespace shell
