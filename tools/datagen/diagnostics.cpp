// datagen/diagnostics.cpp: the data compiler's error list and its line splitting.
#include "datagen/diagnostics.h"

namespace datagen {

void Diagnostics::error(std::string_view file, int line, int column, std::string_view what) {
  std::string msg(file);
  // Appended piece by piece: a concatenated temporary trips a false -Wrestrict in GCC 12.
  if (line > 0) msg.append(":").append(std::to_string(line));
  if (column > 0) msg.append(":").append(std::to_string(column));
  msg += ": ";
  msg += what;
  errors.push_back(std::move(msg));
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace datagen
