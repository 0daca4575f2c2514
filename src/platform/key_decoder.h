// platform/key_decoder.h: the bytes a terminal sends, turned into the keys of the DOS keyboard.
// The decoder is pure: its caller feeds the bytes it read and says when the input paused (the
// escape delay), so a lone Esc, Alt as Esc + key and cut sequences are told apart by time alone.
// Whatever decodes to no key (NUL, invalid bytes, unknown sequences) yields nothing at all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace platform {

class KeyDecoder {
 public:
  // Reads UTF-8 and knows the common xterm, rxvt and linux console key sequences.
  KeyDecoder();

  // A locale that is not UTF-8: the character of each byte 0x80-0xFF (index byte - 0x80),
  // 0 where the byte is no character.
  void useNarrowCharset(const std::array<char32_t, 128>& high);

  // A sequence the terminal sends for a key, as its description gives it. Only sequences that
  // start with Esc are taken: a single byte keeps its own meaning.
  void addSequence(std::string_view bytes, Key key);

  // Feeds bytes; every key they finish is appended to `out`.
  void feed(std::uint8_t byte, std::vector<Key>& out);
  void feed(std::string_view bytes, std::vector<Key>& out);

  // Whether bytes wait for what follows: an Esc, an unfinished sequence or character.
  bool pending() const { return state_ != State::Ground; }

  // No byte came within the escape delay: Esc alone is Esc, Esc and one character is Alt with
  // that character, and whatever else is unfinished (a cut sequence or character) is dropped.
  void pause(std::vector<Key>& out);

  // The two control bytes besides Enter, Backspace and Esc that give a key, for the terminal
  // backend alone: it suspends the program on Ctrl+Z, and on Ctrl+C it ends the program from
  // the notice of a terminal too small to use (elsewhere it drops it).
  static constexpr int kCtrlZ = 26;
  static constexpr int kCtrlC = 3;

  // Longest sequence kept whole; longer ones (strings, runaway parameters) are skipped to their
  // end without being kept.
  static constexpr std::size_t kMaxSequence = 32;

 private:
  enum class State { Ground, Utf8, Escape, SkipControl, SkipString };

  void ground(std::uint8_t byte, std::vector<Key>& out);
  void escape(std::uint8_t byte, std::vector<Key>& out);
  void skip(std::uint8_t byte, std::vector<Key>& out);
  void character(char32_t cp, std::vector<Key>& out) const;
  void alt(std::uint8_t byte, std::vector<Key>& out);
  // Ends the sequence in hand and feeds its bytes from `from` on again.
  void restart(std::size_t from, std::vector<Key>& out);

  State state_ = State::Ground;
  bool utf8_ = true;
  std::array<char32_t, 128> narrow_{};
  std::map<std::string, Key, std::less<>> known_;
  std::string seq_;          // the escape sequence so far (Escape state)
  std::size_t matched_ = 0;  // length of the longest known sequence that seq_ begins with
  Key matchedKey_;
  char32_t cp_ = 0;                     // UTF-8: the character so far,
  int need_ = 0;                        // the continuation bytes still to come
  std::uint8_t lo_ = 0x80, hi_ = 0xBF;  // and the range the next one must be in
  bool stringEsc_ = false;              // SkipString: an Esc came, a backslash ends the string
};

}  // namespace platform
