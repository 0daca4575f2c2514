// shell/pictures.h: the pictures and cell orders that start-up loads once and every screen
// draws with, with the screen and cursor row the program found at start-up.
#pragma once

#include <array>

#include "screen/images.h"

namespace shell {

struct Pictures {
  std::array<screen::ScreenImage, 6> screen{};  // SCREEN0 .. SCREEN5
  screen::CellOrder esfarela{};
  screen::CellOrder explode{};
  screen::CellOrder implode{};
  screen::ScreenImage startupScreen{};  // shown again, dissolved, when the program ends
  int startupRow = 1;
};

}  // namespace shell
