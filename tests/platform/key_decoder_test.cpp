#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "platform/headless.h"

namespace {

using platform::Key;
using platform::KeyDecoder;

// The DOS key stream the decoder makes of bursts of bytes, each burst followed by a pause.
std::vector<int> decode(KeyDecoder& d, const std::vector<std::string>& bursts) {
  std::vector<Key> keys;
  for (const std::string& burst : bursts) {
    d.feed(burst, keys);
    d.pause(keys);
  }
  std::vector<int> stream;
  for (const Key& k : keys) {
    if (k.extended) stream.push_back(0);
    stream.push_back(k.code);
  }
  return stream;
}

std::string hex(const std::vector<std::string>& bursts) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const std::string& burst : bursts) {
    out += '[';
    for (char c : burst) {
      auto b = static_cast<unsigned char>(c);
      out += digits[b >> 4];
      out += digits[b & 15];
      out += ' ';
    }
    out += ']';
  }
  return out;
}

struct Case {
  std::vector<std::string> bursts;  // a pause follows each
  const char* keys;                 // the expected keys, in the headless script notation
};

void expectCases(const std::vector<Case>& cases, KeyDecoder d = KeyDecoder()) {
  for (const Case& c : cases)
    EXPECT_EQ(decode(d, c.bursts), platform::HeadlessBackend::parseKeys(c.keys))
        << hex(c.bursts) << " should be " << c.keys;
}

// The tables keep one case to a line; the formatter would split the concatenated literals.
// clang-format off
TEST(KeyDecoder, BytesThatAreNoCharacterAreDroppedAndTheNextKeyWorks) {
  expectCases({
      {{"\xFF" "0"}, "0"},
      {{"\x80" "0"}, "0"},
      {{"\xC3" "0"}, "0"},              // a cut two-byte character
      {{"\xE2\x94" "0"}, "0"},          // a cut three-byte character
      {{"\xC3", "0"}, "0"},             // cut by a pause
      {{"\xC0\xAF" "0"}, "0"},          // overlong '/'
      {{"\xE0\x80\xAF" "0"}, "0"},      // overlong '/' in three bytes
      {{"\xED\xA0\x80" "0"}, "0"},      // a surrogate
      {{"\xF4\x90\x80\x80" "0"}, "0"},  // past U+10FFFF
      {{"\xF5\xFE\xFF\xC1" "0"}, "0"},
      {{"\xE9" "1"}, "1"},              // Latin-1 in a UTF-8 locale
      {{std::string("\0=", 2)}, "="},   // Ctrl+@ is no key (it would start an extended key)
      {{std::string(3, '\0')}, ""},
  });
}

TEST(KeyDecoder, CharactersAreKeysOnlyAsTheCodePageCharacterTheyShow) {
  expectCases({
      {{"\xC3\xA9"}, "<130>"},          // é
      {{"\xC3\xBC" "x"}, "<129>x"},     // ü
      {{"\xE2\x96\x91"}, "<176>"},      // ░
      {{"\xC2\xA0"}, "<255>"},          // no-break space
      {{"\xCF\x80"}, "<227>"},          // π
      {{"\xE2\x99\xAA"}, ""},           // ♪, 13 in the code page: not Enter
      {{"\xE2\x97\x98"}, ""},           // ◘, 8: not Backspace
      {{"\xE2\x86\x90"}, ""},           // ←, 27: not Esc
      {{"\xE2\x86\x92"}, ""},           // →, 26
      {{"\xE2\x8C\x82"}, ""},           // ⌂, 127
      {{"\xE2\x98\xBA" "a"}, "a"},      // ☺, 1
      {{"\xE2\x82\xAC" "a"}, "a"},      // € is not in the code page
      {{"\xF0\x9F\x98\x80" "a"}, "a"},
      {{"\xC2\x9B" "1~"}, "1~"},        // a C1 control is no key
  });
}

TEST(KeyDecoder, ControlBytesAndEscAlone) {
  expectCases({
      {{"\r"}, "<Enter>"},
      {{"\n"}, "<Enter>"},
      {{"\x7F"}, "<BS>"},
      {{"\b"}, "<BS>"},
      {{"\t" "1"}, "1"},               // Tab, Ctrl+S, Ctrl+Q: no key
      {{"\x13\x11" "2"}, "2"},
      {{"\x1A"}, "<26>"},             // Ctrl+Z, which the terminal turns into a suspend
      {{"\x03"}, "<3>"},              // Ctrl+C, which ends the program from the size notice
      {{"\x1B"}, "<Esc>"},
      {{"\x1B", "\x1B"}, "<Esc><Esc>"},
      {{"\x1B\x1B"}, "<Esc><Esc>"},
  });
}

TEST(KeyDecoder, AltIsEscAndAKeyTypedAtOnce) {
  expectCases({
      {{"\x1Bt"}, "<Alt-T>"},
      {{"\x1BT"}, "<Alt-T>"},
      {{"\x1Bi\x1BL"}, "<Alt-I><Alt-L>"},
      {{"\x1BP"}, "<Alt-P>"},           // Esc P could begin a device string: the pause tells
      {{"\x1BO"}, "<0><24>"},           // Alt+O
      {{"\x1B" "1"}, "<F1>"},
      {{"\x1B" "9\x1B" "0"}, "<F9><F10>"},
      {{"\x1B-"}, "<Esc>-"},
      {{"\x1B["}, "<Esc>["},
      {{"\x1B\r"}, "<Esc><Enter>"},
      {{"\x1B\xC3\xA9"}, "<Esc><130>"},
      {{std::string("\x1B\0", 2)}, "<Esc>"},
      {{"\x1B", "t"}, "<Esc>t"},        // a pause between them: Esc, then t
  });
}

TEST(KeyDecoder, TheTerminalsKeySequences) {
  expectCases({
      {{"\x1BOP\x1BOS"}, "<F1><F4>"},
      {{"\x1B[11~\x1B[15~\x1B[21~"}, "<F1><F5><F10>"},
      {{"\x1B[[A\x1B[[E"}, "<F1><F5>"},
      {{"\x1B[A\x1B[B\x1B[C\x1B[D"}, "<Up><Down><Right><Left>"},
      {{"\x1BOA\x1BOD"}, "<Up><Left>"},
      {{"\x1B[H\x1B[4~\x1B[5~\x1B[6~"}, "<Home><End><PgUp><PgDn>"},
      {{"\x1B[2~\x1B[3~"}, "<0><82><0><83>"},
      {{"\x1BOM"}, "<Enter>"},
      {{"\x1BOq\x1BOo\x1BOs\x1BOn\x1BOp"}, "1/3.0"},  // the application keypad
      {{"\x1B\x1B[A"}, "<Esc><Up>"},
  });
}

TEST(KeyDecoder, UnknownSequencesAreConsumedWholeAndDoNothing) {
  const std::string longCsi = "\x1B[" + std::string(1000, '1') + "~";
  const std::string longOsc = "\x1B]0;" + std::string(1000, 'x');
  expectCases({
      {{"\x1B[1;5A" "0"}, "0"},                // Ctrl+Up
      {{"\x1B[1;2P\x1B[15;3~"}, ""},
      {{"\x1B[23~\x1B[24~"}, ""},              // F11, F12
      {{"\x1B[200~"}, ""},
      {{"\x1B[?1;2c"}, ""},                    // a device attributes report
      {{"\x1B[<0;12;5M"}, ""},
      {{"\x1BO5P\x1BOz"}, ""},                 // SS3 with a modifier, an unknown SS3
      {{"\x1B]0;title 123\x07" "1"}, "1"},
      {{"\x1B]l12345\x1B\\" "2"}, "2"},        // a title report
      {{"\x1BP1$r0m\x1B\\"}, ""},              // DCS
      {{"\x1BX42\x1B\\\x1B^7\x1B\\\x1B_8\x07"}, ""},
      {{"\x1B(B\x1B#8"}, ""},
      {{"\x1B[[Z"}, ""},
      {{longCsi + "3"}, "3"},
      {{longOsc + "\x07" "4"}, "4"},
      {{longOsc + "\x1B\\" "5"}, "5"},
      {{"\x1B]0;\xE2\x9C\x93\xC2\x9C" "99\x07" "6"}, "6"},  // UTF-8 inside: 0x9C is no ST
  });
}

// A terminal left in a mouse mode by an earlier program sends a report for every click, move
// and wheel turn, and one on every focus change: none of its bytes is a key, whatever the
// encoding, and the key after it works.
TEST(KeyDecoder, MouseAndFocusReportsAreNoKeys) {
  expectCases({
      {{"\x1B[M 5&" "1"}, "1"},                // X10: a press at column 21 ('5'), row 6
      {{"\x1B[M#5&\x1B[M`!!\x1B[Ma!!" "2"}, "2"},  // release, wheel up and down
      {{"\x1B[M\xFF\xFF\xFF" "3"}, "3"},       // X10 at column and row 223
      {{"\x1B[M\x23\xC8\xA0", "4"}, "4"},       // X10 past column 127, then a pause
      {{std::string("\x1B[M \0\0", 6) + "5"}, "5"},  // X10 beyond column 223
      {{"\x1B[M \xC3\x8A\xC2\xA5" "6"}, "6"},    // UTF-8 extended: column 170, row 133
      {{"\x1B[M\xC2\xA0\xC4\x80\xDF\xBF" "7"}, "7"},
      {{"\x1B[<0;21;6M\x1B[<0;21;6m" "8"}, "8"},  // SGR press and release
      {{"\x1B[<64;300;100M\x1B[<35;1;1M" "9"}, "9"},  // SGR wheel, move
      {{"\x1B[32;21;6M\x1B[35;300;100M" "0"}, "0"},    // urxvt
      {{"\x1B[I\x1B[O" "1"}, "1"},              // focus in, focus out
      {{"\x1B[1;2;3;4;0&w" "2"}, "2"},           // a DEC locator report
      {{"\x1B[M 5"}, ""},                       // cut by a pause: dropped whole
      {{"\x1B[M", " 5&"}, " 5&"},               // no report: Esc [ M cut, then three keys
      {{"\x1B[M \x1B[A"}, "<Up>"},              // a report cut by the next sequence
      {{"\x1B[M 5\r"}, ""},                     // every byte but Esc belongs to the report
  });
}

TEST(KeyDecoder, ACutSequenceEndsAtTheFirstByteThatCannotBeInIt) {
  const std::string longOsc = "\x1B]0;" + std::string(1000, 'x');
  expectCases({
      {{"\x1B[12\r"}, "<Enter>"},
      {{"\x1B[1\x1B[A"}, "<Up>"},
      {{"\x1B]0;abc\x1B[A"}, "<Up>"},
      {{longOsc + "\x1B[B"}, "<Down>"},
      {{"\x1B[1;", "0"}, "0"},                 // cut by a pause
      {{"\x1B]0;title", "7"}, "7"},            // an endless string ends at the pause
      {{"\x1BO", "P"}, "<0><24>P"},
      {{"\x1B[1\xC3\xA9"}, "<130>"},
  });
}

TEST(KeyDecoder, TheTerminalDescriptionAddsSequencesAndTheLongestWins) {
  KeyDecoder d;
  d.addSequence("\x1B[1;2P", Key{true, platform::keys::kF2});  // not a key by default
  d.addSequence("\x1B" "A", Key{true, platform::keys::kUp});    // a vt52 arrow, not Alt+A
  d.addSequence("\x1B[1", Key{true, platform::keys::kF3});      // a prefix of Home
  d.addSequence("\b", Key{true, platform::keys::kLeft});        // a single byte: not taken
  expectCases({
      {{"\x1B[1;2P"}, "<F2>"},
      {{"\x1B" "A"}, "<Up>"},
      {{"\x1B[1~"}, "<Home>"},
      {{"\x1B[1"}, "<F3>"},
      {{"\x1B[1x"}, "<F3>x"},
      {{"\b"}, "<BS>"},
  }, d);
}

TEST(KeyDecoder, ANarrowLocaleReadsOneCharacterPerByte) {
  std::array<char32_t, 128> latin1{};
  for (int b = 0x80; b < 0x100; ++b) latin1[static_cast<std::size_t>(b - 0x80)] = char32_t(b);
  latin1[0xFF - 0x80] = 0;  // a byte the locale has no character for
  KeyDecoder d;
  d.useNarrowCharset(latin1);
  expectCases({
      {{"\xE9\xFC" "a"}, "<130><129>a"},
      {{"\xA4\x80\xFF\x9B" "0"}, "0"},          // no character, C1 controls
      {{"\x1B]0;t\x9C" "1"}, "1"},              // an 8-bit string terminator
  }, d);
}
// clang-format on

// Any bytes at all, then a pause: nothing waits any more, the next key is read as itself, and
// every key that came out is one the keyboard has (no 0 that would start an extended key).
TEST(KeyDecoder, AfterAnyBytesAndAPauseTheNextKeyIsItself) {
  const std::vector<std::string> pieces = {
      "\x1B",
      "[",
      "]",
      "O",
      "P",
      ";",
      "1",
      "5",
      "~",
      "\x07",
      "\\",
      "\x9C",
      "\xC3",
      "\xA9",
      "\xE2",
      "\x99",
      "\xAA",
      "\xFF",
      std::string(1, '\0'),
      "\r",
      "A",
      "t",
      "\x80",
      " ",
      "(",
  };
  std::mt19937 gen(8);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 40), byte(0, 255);
  KeyDecoder d;
  for (int run = 0; run < 20000; ++run) {
    std::string bytes;
    for (int i = length(gen); i > 0; --i)
      bytes += run % 2 ? std::string(1, static_cast<char>(byte(gen))) : pieces[pick(gen)];
    std::vector<Key> keys;
    d.feed(bytes, keys);
    d.pause(keys);
    ASSERT_FALSE(d.pending()) << hex({bytes});
    for (const Key& k : keys) {
      ASSERT_TRUE(k.code > 0 && k.code < 256) << hex({bytes});
      if (k.extended) {
        ASSERT_LE(k.code, platform::keys::kDelete) << hex({bytes});
      }
    }
    keys.clear();
    d.feed("0", keys);
    ASSERT_EQ(keys, (std::vector<Key>{Key{false, '0'}})) << hex({bytes});
  }
}

}  // namespace
