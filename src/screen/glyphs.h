// screen/glyphs.h: the code page 437 characters the views draw with, named once: the line
// drawing of frames and brackets, and the few symbols of the texts.
#pragma once

namespace screen::glyph {

constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';
constexpr char kAlpha = '\xE0';
constexpr char kPlusMinus = '\xF1';

}  // namespace screen::glyph
