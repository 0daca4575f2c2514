// matrix/display.h: a matrix written to the screen or the printer in decimal or rational text,
// centred in the line width, small square ones in a bracket frame, larger ones browsed column by
// column; and the result frame drawn around a small matrix.
#pragma once

#include <string>

#include "base/display_settings.h"
#include "base/matrix.h"
#include "screen/images.h"

namespace matrix {

void showMatrix(const Matrix& m, const DisplaySettings& settings);
void columnView(const Matrix& m, const DisplaySettings& settings, int w, int d);
// Draws the result screen of operation op (0..9) and leaves window (11,14,69,20) in light grey
// on green for the caller.
void showResultFrame(const Matrix& m, const DisplaySettings& settings, int op,
                     const screen::ScreenImage& background);
std::string resultFrameTitle(int op, int power);

}  // namespace matrix
