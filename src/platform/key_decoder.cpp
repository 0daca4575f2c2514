// Byte-to-key decoding. The terminal's own sequences (its description and the common fallbacks)
// are matched first; any other escape sequence is recognised by the shape ECMA-48 gives it (CSI
// and SS3 parameters up to a final byte, strings up to BEL or ST, intermediates up to a final)
// and consumed whole, so its digits and letters never reach the program as keys; so are the SGR
// and urxvt mouse reports and the focus reports. The X10 mouse report, three raw bytes after
// Esc [ M, is consumed by its own length. A byte that cannot continue what was begun ends it and
// is read again on its own: the next key always works.
#include "platform/key_decoder.h"

#include <cstring>

#include "platform/cp437.h"

namespace platform {
namespace {

constexpr std::uint8_t kEscByte = 0x1B;
constexpr std::uint8_t kBel = 0x07;

bool in(std::uint8_t b, int lo, int hi) {
  return b >= lo && b <= hi;
}

// Scan codes of Alt+letter, as the DOS keyboard gives them (both letter cases).
int altScanCode(std::uint8_t ch) {
  static const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const int firsts[] = {16, 30, 44};
  const int lower = in(ch, 'A', 'Z') ? ch + 32 : ch;
  if (!in(static_cast<std::uint8_t>(lower), 'a', 'z')) return -1;
  for (int r = 0; r < 3; ++r)
    if (const char* p = std::strchr(rows[r], lower))
      return firsts[r] + static_cast<int>(p - rows[r]);
  return -1;
}

enum class Shape { Unfinished, Complete, NotASequence, Broken };

// Where an escape sequence ends: Complete gives its length; Broken the length of the part to
// drop (the byte after it cannot be inside the sequence and is read again).
struct Scan {
  Shape shape;
  std::size_t length = 0;
};

// Parameters 0x30-0x3F, then intermediates 0x20-0x2F, then one final byte 0x40-0x7E.
Scan scanControl(std::string_view s, std::size_t i) {
  auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  while (i < s.size() && in(at(i), 0x30, 0x3F)) ++i;
  while (i < s.size() && in(at(i), 0x20, 0x2F)) ++i;
  if (i == s.size()) return {Shape::Unfinished};
  if (in(at(i), 0x40, 0x7E)) return {Shape::Complete, i + 1};
  return {Shape::Broken, i};
}

// Esc, intermediates 0x20-0x2F, one final byte 0x30-0x7E (character set designations and such).
Scan scanIntermediates(std::string_view s) {
  std::size_t i = 1;
  while (i < s.size() && in(static_cast<std::uint8_t>(s[i]), 0x20, 0x2F)) ++i;
  if (i == s.size()) return {Shape::Unfinished};
  if (in(static_cast<std::uint8_t>(s[i]), 0x30, 0x7E)) return {Shape::Complete, i + 1};
  return {Shape::Broken, i};
}

// OSC, DCS, SOS, PM and APC: any bytes up to BEL or ST (Esc backslash).
Scan scanString(std::string_view s, bool narrow) {
  for (std::size_t i = 2; i < s.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if (b == kBel || (narrow && b == 0x9C)) return {Shape::Complete, i + 1};
    if (b != kEscByte) continue;
    if (i + 1 == s.size()) return {Shape::Unfinished};
    if (s[i + 1] == '\\') return {Shape::Complete, i + 2};
    return {Shape::Broken, i};  // a new Esc ends the string unfinished
  }
  return {Shape::Unfinished};
}

// The X10 mouse report of a terminal left in a mouse mode: Esc [ M and three values, each sent
// as one byte (32 + value, 0 past the largest) or, in the UTF-8 encoding of the report, as a
// two-byte character for values past 95. Its payload bytes are not characters: only an Esc,
// which no payload byte can be, ends the report early.
Scan scanX10Mouse(std::string_view s, bool narrow) {
  auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  std::size_t i = 3;
  for (int value = 0; value < 3; ++value) {
    if (i == s.size()) return {Shape::Unfinished};
    if (at(i) == kEscByte) return {Shape::Broken, i};
    if (!narrow && in(at(i), 0xC2, 0xDF)) {
      if (i + 1 == s.size()) return {Shape::Unfinished};
      if (in(at(i + 1), 0x80, 0xBF)) ++i;
    }
    ++i;
  }
  return {Shape::Complete, i};
}

bool startsString(std::uint8_t b) {
  return b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_';
}

Scan scanSequence(std::string_view s, bool narrow) {
  const auto x = static_cast<std::uint8_t>(s[1]);
  if (x == '[') {
    // The linux console's F1-F5: Esc [ [ and one letter.
    if (s.size() >= 3 && s[2] == '[') return s.size() >= 4 ? Scan{Shape::Complete, 4} : Scan{};
    if (s.size() >= 3 && s[2] == 'M') return scanX10Mouse(s, narrow);
    return scanControl(s, 2);
  }
  if (x == 'O') return scanControl(s, 2);  // SS3, with the parameters some terminals add
  if (startsString(x)) return scanString(s, narrow);
  if (in(x, 0x20, 0x2F)) return scanIntermediates(s);
  return {Shape::NotASequence};
}

Key plain(int ch) {
  return Key{false, ch};
}
Key scan(int code) {
  return Key{true, code};
}

struct Standard {
  const char* seq;
  Key key;
};

// The xterm, rxvt and linux console sequences, in both cursor-key modes, and the application
// keypad (its digits, operators and Enter), so that a keypad works whatever mode it is in.
const Standard kStandard[] = {
    {"\033OP", scan(keys::kF1)},
    {"\033OQ", scan(keys::kF2)},
    {"\033OR", scan(keys::kF3)},
    {"\033OS", scan(keys::kF4)},
    {"\033[11~", scan(keys::kF1)},
    {"\033[12~", scan(keys::kF2)},
    {"\033[13~", scan(keys::kF3)},
    {"\033[14~", scan(keys::kF4)},
    {"\033[[A", scan(keys::kF1)},
    {"\033[[B", scan(keys::kF2)},
    {"\033[[C", scan(keys::kF3)},
    {"\033[[D", scan(keys::kF4)},
    {"\033[[E", scan(keys::kF5)},
    {"\033[15~", scan(keys::kF5)},
    {"\033[17~", scan(keys::kF6)},
    {"\033[18~", scan(keys::kF7)},
    {"\033[19~", scan(keys::kF8)},
    {"\033[20~", scan(keys::kF9)},
    {"\033[21~", scan(keys::kF10)},
    {"\033[A", scan(keys::kUp)},
    {"\033[B", scan(keys::kDown)},
    {"\033[C", scan(keys::kRight)},
    {"\033[D", scan(keys::kLeft)},
    {"\033OA", scan(keys::kUp)},
    {"\033OB", scan(keys::kDown)},
    {"\033OC", scan(keys::kRight)},
    {"\033OD", scan(keys::kLeft)},
    {"\033[H", scan(keys::kHome)},
    {"\033[F", scan(keys::kEnd)},
    {"\033[1~", scan(keys::kHome)},
    {"\033[4~", scan(keys::kEnd)},
    {"\033[7~", scan(keys::kHome)},
    {"\033[8~", scan(keys::kEnd)},
    {"\033OH", scan(keys::kHome)},
    {"\033OF", scan(keys::kEnd)},
    {"\033[5~", scan(keys::kPageUp)},
    {"\033[6~", scan(keys::kPageDown)},
    {"\033[2~", scan(keys::kInsert)},
    {"\033[3~", scan(keys::kDelete)},
    {"\033OM", plain(keys::kEnter)},
    {"\033Op", plain('0')},
    {"\033Oq", plain('1')},
    {"\033Or", plain('2')},
    {"\033Os", plain('3')},
    {"\033Ot", plain('4')},
    {"\033Ou", plain('5')},
    {"\033Ov", plain('6')},
    {"\033Ow", plain('7')},
    {"\033Ox", plain('8')},
    {"\033Oy", plain('9')},
    {"\033Ok", plain('+')},
    {"\033Om", plain('-')},
    {"\033Oj", plain('*')},
    {"\033Oo", plain('/')},
    {"\033On", plain('.')},
    {"\033Ol", plain(',')},
    {"\033OX", plain('=')},
};

}  // namespace

KeyDecoder::KeyDecoder() {
  for (const Standard& s : kStandard) addSequence(s.seq, s.key);
}

void KeyDecoder::useNarrowCharset(const std::array<char32_t, 128>& high) {
  utf8_ = false;
  narrow_ = high;
}

void KeyDecoder::addSequence(std::string_view bytes, Key key) {
  if (bytes.size() < 2 || bytes.size() > kMaxSequence ||
      static_cast<std::uint8_t>(bytes[0]) != kEscByte)
    return;
  known_[std::string(bytes)] = key;
}

void KeyDecoder::feed(std::string_view bytes, std::vector<Key>& out) {
  for (char c : bytes) feed(static_cast<std::uint8_t>(c), out);
}

void KeyDecoder::feed(std::uint8_t byte, std::vector<Key>& out) {
  switch (state_) {
    case State::Ground:
      return ground(byte, out);
    case State::Utf8:
      if (byte < lo_ || byte > hi_) {  // a cut-off character: the byte starts afresh
        state_ = State::Ground;
        return ground(byte, out);
      }
      cp_ = (cp_ << 6) | (byte & 0x3F);
      lo_ = 0x80;
      hi_ = 0xBF;
      if (--need_ == 0) {
        state_ = State::Ground;
        character(cp_, out);
      }
      return;
    case State::Escape:
      return escape(byte, out);
    case State::SkipControl:
    case State::SkipString:
      return skip(byte, out);
  }
}

void KeyDecoder::ground(std::uint8_t byte, std::vector<Key>& out) {
  if (byte == kEscByte) {
    state_ = State::Escape;
    seq_.assign(1, static_cast<char>(byte));
    matched_ = 0;
    return;
  }
  if (byte == 0) return;  // Ctrl+@ is no key: a 0 would start an extended key
  if (byte == 10 || byte == 13) return out.push_back(plain(keys::kEnter));
  if (byte == 127 || byte == 8) return out.push_back(plain(keys::kBackspace));
  // The terminal backend suspends the program on Ctrl+Z and may end it on Ctrl+C.
  if (byte == kCtrlZ || byte == kCtrlC) return out.push_back(plain(byte));
  // Any other control byte (Ctrl+S, Tab ...) shows nothing and the program reads none:
  // as a key it would only put an odd glyph into a typed name or order.
  if (byte < 0x20) return;
  if (byte < 0x80) return out.push_back(plain(byte));
  if (!utf8_) return character(narrow_[byte - 0x80], out);
  // UTF-8 lead bytes, with the ranges that exclude overlong forms, surrogates and values past
  // U+10FFFF; any other byte here is no character.
  if (in(byte, 0xC2, 0xDF)) {
    need_ = 1;
    cp_ = byte & 0x1F;
    lo_ = 0x80;
    hi_ = 0xBF;
  } else if (in(byte, 0xE0, 0xEF)) {
    need_ = 2;
    cp_ = byte & 0x0F;
    lo_ = byte == 0xE0 ? 0xA0 : 0x80;
    hi_ = byte == 0xED ? 0x9F : 0xBF;
  } else if (in(byte, 0xF0, 0xF4)) {
    need_ = 3;
    cp_ = byte & 0x07;
    lo_ = byte == 0xF0 ? 0x90 : 0x80;
    hi_ = byte == 0xF4 ? 0x8F : 0xBF;
  } else {
    return;
  }
  state_ = State::Utf8;
}

// A character typed is a key only as the CP437 character it shows: one whose byte is a control
// code there (U+266A is 13, U+2190 is 27) would act as Enter or Esc, so it is no key, nor is a
// character the code page does not have or a C1 control.
void KeyDecoder::character(char32_t cp, std::vector<Key>& out) const {
  if (cp == 0 || (cp >= 0x80 && cp <= 0x9F)) return;
  const int b = unicodeToCp437(cp);
  if (b < 32 || b == 127) return;
  out.push_back(plain(b));
}

// Esc followed by a character the user typed at once: Alt with that character. Alt+letter has
// its DOS scan code, Alt+1..Alt+9 and Alt+0 stand for F1..F10; anything else is Esc and then
// the character itself.
void KeyDecoder::alt(std::uint8_t byte, std::vector<Key>& out) {
  if (in(byte, '1', '9')) return out.push_back(scan(keys::kF1 + (byte - '1')));
  if (byte == '0') return out.push_back(scan(keys::kF10));
  if (const int code = altScanCode(byte); code > 0) return out.push_back(scan(code));
  out.push_back(plain(keys::kEsc));
  feed(byte, out);
}

void KeyDecoder::restart(std::size_t from, std::vector<Key>& out) {
  const std::string rest = seq_.substr(from);
  state_ = State::Ground;
  seq_.clear();
  matched_ = 0;
  feed(rest, out);
}

void KeyDecoder::escape(std::uint8_t byte, std::vector<Key>& out) {
  seq_ += static_cast<char>(byte);
  // The terminal's own sequences first: the longest one wins.
  bool longer = false;
  if (auto it = known_.find(seq_); it != known_.end()) {
    matched_ = seq_.size();
    matchedKey_ = it->second;
  }
  if (auto next = known_.upper_bound(seq_);
      next != known_.end() && next->first.compare(0, seq_.size(), seq_) == 0)
    longer = true;
  if (matched_ == seq_.size() && !longer) {
    out.push_back(matchedKey_);
    state_ = State::Ground;
    seq_.clear();
    matched_ = 0;
    return;
  }
  if (longer) return;  // a known sequence may still follow (all are shorter than kMaxSequence)
  if (matched_ > 0) {  // a known sequence ended earlier: it is the key, the rest comes after
    out.push_back(matchedKey_);
    return restart(matched_, out);
  }
  const Scan s = scanSequence(seq_, !utf8_);
  switch (s.shape) {
    case Shape::Unfinished:
      if (seq_.size() >= kMaxSequence) {
        state_ = startsString(static_cast<std::uint8_t>(seq_[1])) ? State::SkipString
                                                                  : State::SkipControl;
        stringEsc_ = seq_.back() == static_cast<char>(kEscByte);
        seq_.clear();
      }
      return;
    case Shape::Complete:  // an unknown sequence: it does nothing
    case Shape::Broken:
      return restart(s.length, out);
    case Shape::NotASequence: {
      const auto x = static_cast<std::uint8_t>(seq_[1]);
      if (x == kEscByte) {  // Esc Esc: the first one is a key of its own
        out.push_back(plain(keys::kEsc));
        return restart(1, out);
      }
      const std::string rest = seq_.substr(2);
      state_ = State::Ground;
      seq_.clear();
      alt(x, out);
      return feed(rest, out);
    }
  }
}

// A sequence too long to keep is read to its end without keeping it.
void KeyDecoder::skip(std::uint8_t byte, std::vector<Key>& out) {
  if (state_ == State::SkipControl) {
    if (in(byte, 0x20, 0x3F)) return;
    state_ = State::Ground;
    if (!in(byte, 0x40, 0x7E)) ground(byte, out);
    return;
  }
  if (stringEsc_) {
    stringEsc_ = false;
    state_ = State::Ground;
    if (byte == '\\') return;
    ground(kEscByte, out);  // the Esc began something new
    return feed(byte, out);
  }
  if (byte == kEscByte) {
    stringEsc_ = true;
    return;
  }
  if (byte == kBel || (!utf8_ && byte == 0x9C)) state_ = State::Ground;
}

void KeyDecoder::pause(std::vector<Key>& out) {
  while (state_ != State::Ground) {
    if (state_ != State::Escape) {  // a cut-off character or an endless string: dropped
      state_ = State::Ground;
      return;
    }
    if (matched_ > 0) {
      out.push_back(matchedKey_);
      restart(matched_, out);
      continue;  // whatever the rest began is finished too
    }
    const std::string seq = seq_;
    state_ = State::Ground;
    seq_.clear();
    if (seq.size() == 1) {
      out.push_back(plain(keys::kEsc));
    } else if (seq.size() == 2) {
      alt(static_cast<std::uint8_t>(seq[1]), out);
    }  // a longer one is a cut sequence: dropped
  }
}

}  // namespace platform
