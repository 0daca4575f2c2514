// shell/main_menu.h: the main menu. It shows M on SCREEN1, owns the result cache and the
// display settings for one visit, reads one key at a time and runs the operation, help, view,
// print, transpose or End the key names, until the user asks for a new matrix.
#pragma once

#include "base/matrix.h"
#include "shell/pictures.h"
#include "shell/result_screens.h"

namespace shell {

// Returns when the user asks for a new matrix (F3 here or in a result screen). Result screens
// may replace M (F8).
void mainMenu(Matrix& m, const Pictures& pictures);

}  // namespace shell
