// What the terminal backend needs that does not need curses, kept here so that the tests can
// run it: the program's locale, the notice of a terminal that is too small, and how a cell is
// drawn without colours or without UTF-8.
#include <clocale>
#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/terminal.h"

namespace platform {

void setProgramLocale() {
  // When the environment names a locale that is not installed, the character set alone may
  // still be one that is.
  if (std::setlocale(LC_ALL, "") == nullptr) std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_NUMERIC, "C");
}

std::string sizeVariableProblem(const char* name, const char* value) {
  if (value == nullptr || *value == '\0') return {};
  const std::string_view text(value);
  long long n = 0;
  bool number = text.size() <= 9;
  for (char c : text) {
    if (c < '0' || c > '9') number = false;
    if (number) n = n * 10 + (c - '0');
  }
  if (number && n >= 1 && n <= kMaxTerminalSide) return {};
  const std::string_view what = std::string_view(name) == "LINES" ? "rows" : "columns";
  return std::string(name) + "=" + std::string(text) + " is not a number of " + std::string(what) +
         " from 1 to " + std::to_string(kMaxTerminalSide);
}

std::vector<std::string> sizeNotice(int w, int h, bool endAsked) {
  std::vector<std::string> lines;
  if (w <= 0 || h <= 0) return lines;
  const std::string need = "needs 80x25,";
  const std::string now = "now " + std::to_string(w) + "x" + std::to_string(h);
  if (need.size() + 1 + now.size() <= static_cast<std::size_t>(w))
    lines.push_back(need + " " + now);
  else if (h >= 2)
    lines = {need, now};
  else
    lines.push_back(need);
  // A terminal that never grows (a fixed console, a line that reports no size) must still let
  // the user out: the way out in the longest form that fits, on a line of its own.
  if (lines.size() < static_cast<std::size_t>(h)) {
    static constexpr std::string_view ends[] = {"F5 then y, or Ctrl+C, ends mcalc",
                                                "F5 y or Ctrl+C: end", "F5 y: end"};
    static constexpr std::string_view asks[] = {"End mcalc? (y/n)", "End? y/n"};
    const std::span<const std::string_view> forms = endAsked
                                                        ? std::span<const std::string_view>(asks)
                                                        : std::span<const std::string_view>(ends);
    std::string_view hint = forms.back();
    for (std::string_view form : forms)
      if (form.size() <= static_cast<std::size_t>(w)) {
        hint = form;
        break;
      }
    lines.emplace_back(hint);
  }
  for (std::string& line : lines)
    if (line.size() > static_cast<std::size_t>(w)) line.resize(static_cast<std::size_t>(w));
  return lines;
}

MonoLook monoLook(std::uint8_t attr) {
  const int fg = attr & 15, bg = (attr >> 4) & 7;
  MonoLook look;
  look.reverse = bg == 3 || bg == 7;
  look.bold = fg >= 8;
  look.blink = (attr & 0x80) != 0;
  look.blank = fg == bg;
  return look;
}

std::uint8_t monoAttribute(std::uint8_t attr) {
  const MonoLook look = monoLook(attr);
  unsigned a = look.reverse ? 0x70 : 0x07;
  if (look.blank) a = look.reverse ? 0x77 : 0x00;
  if (look.bold && !look.blank) a |= 0x08;
  if (look.blink) a |= 0x80;
  return static_cast<std::uint8_t>(a);
}

char lineDrawingLetter(std::uint8_t ch) {
  struct Shape {
    char letter;
    std::initializer_list<int> bytes;
  };
  static const Shape shapes[] = {
      {'x', {179, 186}},                      // vertical line
      {'q', {196, 205}},                      // horizontal line
      {'l', {218, 201, 213, 214}},            // corners: upper left,
      {'k', {191, 187, 183, 184}},            // upper right,
      {'m', {192, 200, 211, 212}},            // lower left,
      {'j', {217, 188, 189, 190}},            // lower right
      {'t', {195, 204, 198, 199}},            // tees: pointing right,
      {'u', {180, 185, 181, 182}},            // left,
      {'w', {194, 203, 209, 210}},            // down,
      {'v', {193, 202, 207, 208}},            // up
      {'n', {197, 206, 215, 216}},            // crossing
      {'a', {176, 177, 178}},                 // shades
      {'0', {219, 220, 221, 222, 223, 254}},  // blocks
      {'+', {16, 26}},                        // arrows: right,
      {',', {17, 27}},                        // left,
      {'-', {24, 30}},                        // up,
      {'.', {25, 31}},                        // down
      {'g', {241}},                           // plus-minus
      {'f', {248}},                           // degree
      {'~', {7, 249, 250}},                   // bullet and dots
      {'z', {242}},                           // greater or equal
      {'y', {243}},                           // less or equal
      {'{', {227}},                           // pi
      {'}', {156}},                           // pound
      {'`', {4}},                             // diamond
  };
  for (const Shape& shape : shapes)
    for (int b : shape.bytes)
      if (b == ch) return shape.letter;
  return 0;
}

}  // namespace platform
