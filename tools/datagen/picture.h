// datagen/picture.h: compiles a readable picture source (25 lines of UTF-8 text, a 25x80 map
// of colour letters and the legend of those letters) into the 4000-byte screen image the
// program loads, once in colour and once in the monochrome attributes of the legend.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "datagen/diagnostics.h"

namespace datagen {

constexpr int kCols = 80;
constexpr int kRows = 25;
constexpr int kImageBytes = kCols * kRows * 2;

// Cell (row, col) at byte (row-1)*160 + (col-1)*2: character, then attribute.
using Image = std::array<std::uint8_t, kImageBytes>;

struct Picture {
  Image colour{};
  Image mono{};
};

// Reports every fault of the source in `diag` (file, line and column); `out` is complete only
// when the result is true.
bool compilePicture(std::string_view fileName, std::string_view source, Picture& out,
                    Diagnostics& diag);

// Attribute byte: bits 0-3 foreground, 4-6 background, 7 blink.
constexpr std::uint8_t attribute(int background, int foreground, bool blink = false) {
  return static_cast<std::uint8_t>((blink ? 0x80 : 0) | (background & 7) << 4 | (foreground & 15));
}

std::uint8_t charAt(const Image& image, int col, int row);
std::uint8_t attrAt(const Image& image, int col, int row);
// `length` characters of a row from `col` on, as code page 437 bytes.
std::string textAt(const Image& image, int col, int row, int length);
// The whole image as 25 lines of UTF-8 text, each ended by '\n'.
std::string imageText(const Image& image);

}  // namespace datagen
