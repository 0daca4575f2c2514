// platform/cp437.h: code page 437 to Unicode and back, for drawing cells and reading pictures.
// Our own table: iconv maps 0x01-0x1F and 0x7F to control codes, where the screen shows glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

char32_t cp437ToUnicode(std::uint8_t byte);
// The CP437 byte of a code point, or -1 when the code page has none.
int unicodeToCp437(char32_t cp);
std::string utf8Encode(char32_t cp);
// CP437 bytes to UTF-8 (every byte drawn as its glyph; 0 as a blank).
std::string cp437ToUtf8(std::string_view bytes);
// Decodes one UTF-8 sequence at pos, advancing pos; invalid bytes give U+FFFD.
char32_t utf8Decode(std::string_view text, std::size_t& pos);

}  // namespace platform
