// datagen/diagnostics.h: the error list of the data compiler. Every step reports what is wrong
// in compiler form (file:line:column: message) and goes on, so one run shows every fault.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace datagen {

struct Diagnostics {
  std::vector<std::string> errors;

  // line and column count from 1; 0 leaves them out of the message.
  void error(std::string_view file, int line, int column, std::string_view what);
  void error(std::string_view file, std::string_view what) { error(file, 0, 0, what); }
  bool ok() const { return errors.empty(); }
};

// The source split into lines, without their line ends (a CR before the LF is dropped too).
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace datagen
