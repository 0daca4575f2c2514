// What the terminal backend needs that does not need curses, kept here so that the tests can
// run it: the program's locale and the notice of a terminal that is too small.
#include <clocale>

#include "platform/terminal.h"

namespace platform {

void setProgramLocale() {
  // When the environment names a locale that is not installed, the character set alone may
  // still be one that is.
  if (std::setlocale(LC_ALL, "") == nullptr) std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_NUMERIC, "C");
}

std::vector<std::string> sizeNotice(int w, int h) {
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
  for (std::string& line : lines)
    if (line.size() > static_cast<std::size_t>(w)) line.resize(static_cast<std::size_t>(w));
  return lines;
}

}  // namespace platform
