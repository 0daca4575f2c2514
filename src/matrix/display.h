// matrix/display.h: a matrix written to the screen or the printer in decimal or rational text,
// centred in the line width, small square ones in a bracket frame, larger ones browsed column by
// column; and the result frame drawn around a small matrix.
#pragma once

#include <string>
#include <string_view>

#include "base/display_settings.h"
#include "base/matrix.h"
#include "screen/images.h"

namespace matrix {

void showMatrix(const Matrix& m, const DisplaySettings& settings);
void columnView(const Matrix& m, const DisplaySettings& settings, int w, int d);
// Draws the result screen around a small matrix: the background, the title centred over the
// result area (none when empty), M and the key bar on the status line; leaves window
// (11,14,69,20) in light grey on green for the caller.
void showResultFrame(const Matrix& m, const DisplaySettings& settings, std::string_view title,
                     std::string_view keyBar, const screen::ScreenImage& background);

}  // namespace matrix
