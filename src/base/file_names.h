// base/file_names.h: the characters a matrix name may hold. Esc is among them because a
// prompt answered with Esc returns the one-character text Esc; '*' and '?' open the picker.
#pragma once

#include <string_view>

namespace base {

constexpr bool isFileNameChar(char c) {
  auto b = static_cast<unsigned char>(c);
  if (b == 27) return true;
  if (b < 32 || b > 126) return false;
  return std::string_view("\"+,/;<=>[]^|").find(c) == std::string_view::npos;
}

}  // namespace base
