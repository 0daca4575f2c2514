// matrix/entry.cpp: keyboard entry (a strict number reader, the row syntax of fractions,
// powers and decimal commas, refused rows typed again) and random generation with its range
// that lives for the run.
#include "matrix/entry.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>

#include "matrix/internal.h"
#include "platform/platform.h"
#include "screen/dialogs.h"
#include "screen/images.h"

namespace matrix {
namespace {

constexpr std::size_t kMaxRowText = 80;
constexpr std::size_t kMaxToken = 20;

// Random range of the next generation; changed only by fillAtRandom, kept for the whole run.
int range = 5;
// Makes two generations within one millisecond of the clock differ all the same.
std::uint64_t generations = 0;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The value of a row token, or false with the refusal message. A component or result beyond
// the range of Real is refused too: an infinity would spread into every result of the matrix.
// `strict` also refuses a token that is no number, which the keyboard reads as 0.
bool tokenValue(const std::string& token, const std::string& shown, bool strict, Real& value,
                std::string& error) {
  bool wellFormed = true;
  auto read = [&](std::string_view text) {
    Real v = 0;
    if (!readNumberText(text, v)) wellFormed = false;
    return v;
  };
  Real a = 0;
  Real b = 1;
  const std::size_t slash = token.find('/');
  const std::size_t caret = token.find('^');
  if (slash != std::string::npos) {
    a = read(std::string_view(token).substr(0, slash));
    b = read(std::string_view(token).substr(slash + 1));
    if (strict && !wellFormed) {
      error = "*** ERROR: Not a number: " + shown + " ***";
      return false;
    }
    if (b == 0) {
      error = "*** ERROR: Zero denominator in " + shown + " ***";
      return false;
    }
    value = a / b;
  } else if (caret != std::string::npos) {
    std::string_view rest = token;
    Real sign = 1;
    if (rest.front() == '-') {
      sign = -1;
      rest.remove_prefix(1);
    }
    const std::size_t at = rest.find('^');
    a = read(rest.substr(0, at));
    b = read(rest.substr(at + 1));
    if (strict && !wellFormed) {
      error = "*** ERROR: Not a number: " + shown + " ***";
      return false;
    }
    if (!(a > 0)) {
      error = "*** ERROR: Base not positive in " + shown + " ***";
      return false;
    }
    // pow is exact where e^(b ln a) is not: 2^3 gives 8, not 7.99999...
    value = sign * std::pow(a, b);
  } else {
    value = read(token);
  }
  if (strict && !wellFormed) {
    error = "*** ERROR: Not a number: " + shown + " ***";
    return false;
  }
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(value)) {
    error = "*** ERROR: Value out of range in " + shown + " ***";
    return false;
  }
  if (value == 0) value = 0;  // no negative zero in the matrix
  return true;
}

// The next blank-separated token of line from pos on, with its decimal commas made points;
// `shown` is the token as typed, cut to kMaxToken characters for the messages. The keyboard
// reads only the characters shown (`cut`).
bool nextToken(std::string_view line, std::size_t& pos, bool cut, std::string& token,
               std::string& shown) {
  while (pos < line.size() && line[pos] == ' ') ++pos;
  const std::size_t start = pos;
  while (pos < line.size() && line[pos] != ' ') ++pos;
  token = std::string(line.substr(start, pos - start));
  shown = token.substr(0, kMaxToken);
  if (cut) token = shown;
  for (char& c : token)
    if (c == ',') c = '.';
  return pos > start;
}

}  // namespace

bool readNumberText(std::string_view text, Real& out) {
  out = 0;
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-' || text[pos] == ' ')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // Mantissa: digits with at most one point. `magnitude` is the decimal exponent of the first
  // significant digit plus one (123 gives 3, 0.001 gives -2); it only matters out of range.
  const std::size_t mantissaStart = pos;
  bool point = false;
  bool significant = false;
  long magnitude = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '.') {
      if (point) return false;
      point = true;
    } else if (!isDigit(c)) {
      break;
    } else if (significant) {
      if (!point) ++magnitude;
    } else if (c != '0') {
      significant = true;
      if (!point) magnitude = 1;
    } else if (point) {
      --magnitude;
    }
  }
  const std::size_t mantissaEnd = pos;
  if (mantissaEnd == mantissaStart) return false;
  long exponent = 0;
  if (pos < text.size()) {
    if (text[pos] != 'e' && text[pos] != 'E') return false;
    ++pos;
    bool expNegative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
      expNegative = text[pos] == '-';
      ++pos;
    }
    if (pos == text.size()) return false;
    for (; pos < text.size(); ++pos) {
      if (!isDigit(text[pos])) return false;
      // Far beyond the range of Real already: the clamp keeps the count itself finite.
      if (exponent < 100000) exponent = exponent * 10 + (text[pos] - '0');
    }
    if (expNegative) exponent = -exponent;
  }
  // Zero, or a lone point (which has no digit).
  if (!significant) return mantissaEnd - mantissaStart > 1 || text[mantissaStart] != '.';

  // The text is checked: from_chars reads the unsigned rest in the C locale, correctly rounded.
  const char* const first = text.data() + mantissaStart;
  const char* const last = text.data() + text.size();
  Real value = 0;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    // Too large is an infinity for the caller to refuse; too small is 0.
    if (magnitude + exponent <= 0) return true;
    value = std::numeric_limits<Real>::infinity();
  } else if (ec != std::errc() || ptr != last) {
    return false;
  }
  out = negative ? -value : value;
  return true;
}

Real readNumber(std::string_view text) {
  Real value = 0;
  return readNumberText(text, value) ? value : 0;
}

bool parseRow(std::string_view line, int cols, std::array<Real, kMaxCols>& values,
              std::string& error) {
  values.fill(0);
  if (line.size() > kMaxRowText) line = line.substr(0, kMaxRowText);
  if (cols > kMaxCols) cols = kMaxCols;
  std::size_t pos = 0;
  std::string token, shown;
  for (int j = 1; j <= cols; ++j) {
    nextToken(line, pos, true, token, shown);
    Real value = 0;
    if (!tokenValue(token, shown, false, value, error)) return false;
    values[static_cast<std::size_t>(j - 1)] = value;
  }
  return true;
}

bool parseTextRow(std::string_view line, std::array<Real, kMaxCols>& values, int& count,
                  std::string& error) {
  values.fill(0);
  count = 0;
  std::size_t pos = 0;
  std::string token, shown;
  while (nextToken(line, pos, false, token, shown)) {
    if (count == kMaxOrder) {
      error = "*** ERROR: More than 20 numbers in the row ***";
      return false;
    }
    Real value = 0;
    if (!tokenValue(token, shown, true, value, error)) return false;
    values[static_cast<std::size_t>(count++)] = value;
  }
  return true;
}

void enterByKeyboard(Matrix& m) {
  platform::setColours(1, 7);
  platform::setWindow(5, 8, 70, 22);
  const int rows = m.rowCount();
  const int cols = m.colCount();
  // A refused row brings the screen back to how it was before its prompt.
  const auto beforePrompt = std::make_unique<screen::ScreenImage>();
  std::array<Real, kMaxCols> values{};
  std::string error;
  for (int i = 1; i <= rows; ++i) {
    for (;;) {
      screen::saveScreen(*beforePrompt);
      const int x = platform::whereX();
      const int y = platform::whereY();
      const std::uint8_t attr = platform::textAttr();
      std::string prompt = "[";
      if (i < 10) prompt += ' ';
      prompt += std::to_string(i);
      prompt += "] \x10 ";
      platform::write(prompt);
      std::string line = platform::readLine();
      if (line.size() > kMaxRowText) line.resize(kMaxRowText);
      if (parseRow(line, cols, values, error)) break;
      screen::showStatusMessage(error, 1);
      screen::showImage(*beforePrompt);
      platform::setWindow(5, 8, 70, 22);
      platform::setTextAttr(attr);
      platform::gotoXY(x, y);
    }
    for (int j = 1; j <= cols; ++j) m.cell(i, j) = values[static_cast<std::size_t>(j - 1)];
  }
}

void fillAtRandom(Matrix& m) {
  const int rows = m.rowCount();
  const int cols = m.colCount();
  if (rows >= 10) {
    range = 3;
  } else if (rows <= 5) {
    range = 9;
  }
  ++generations;
  std::seed_seq seed{static_cast<std::uint64_t>(platform::timeOfDayMs()), generations};
  std::mt19937_64 generator(seed);
  std::uniform_int_distribution<int> draw(0, range - 1);
  for (int i = 1; i <= rows; ++i) {
    for (int j = 1; j <= cols; ++j) {
      const int s = draw(generator);
      const int v = draw(generator);
      const Real value = v;
      m.cell(i, j) = (s % 2 == 1 && v != 0) ? -value : value;
    }
  }
}

int randomRange() {
  return range;
}

void resetRandomGenerator() {
  range = 5;
  generations = 0;
}

}  // namespace matrix
