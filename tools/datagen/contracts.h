// datagen/contracts.h: what the program expects of its pictures: the texts it writes over
// (so they must stand at those places already), the windows it clears in given colours, and
// the cells the title's shading reaches. Checked on every build.
#pragma once

#include <string_view>

#include "datagen/diagnostics.h"
#include "datagen/picture.h"

namespace datagen {

// The key bar of the main menu, rewritten by the program on row 22, columns 11-69.
constexpr std::string_view kMenuKeyBar =
    " F1: Help  F2: Save    F3: New matrix    F4: Rat.  F5: End ";
static_assert(kMenuKeyBar.size() == 59);

// `name` is the file name of the picture (SCREEN0..SCREEN5, INFO1..INFO13).
bool checkPictureContract(std::string_view name, const Picture& picture, Diagnostics& diag);

}  // namespace datagen
