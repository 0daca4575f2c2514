// base/display_settings.h: the settings record handed to every view: line width, number
// format, output target (screen or printer), paging and the mode of the view.
#pragma once

#include <cstdint>

struct DisplaySettings {
  std::uint8_t indent = 0;
  std::uint8_t lineWidth = 56;
  bool rational = false;
  bool toScreen = true;
  std::uint8_t pageLines = 0;
  std::uint8_t mode = 1;
  bool lastGroup = false;
  std::int8_t power = 0;
};
