// platform/headless.cpp: the test backend: the key-script notation, the presented screen as
// text and attributes, instant but recorded pauses and a virtual clock.
#include "platform/headless.h"

#include <cctype>
#include <map>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace platform {
namespace {

// Extended keys of the script notation: name -> scan code.
const std::map<std::string, int, std::less<>>& extendedKeys() {
  using namespace keys;
  // Built once, on first use. The transparent std::less<> lets find() take a string_view without
  // building a string.
  static const std::map<std::string, int, std::less<>> names = {
      {"F1", kF1},      {"F2", kF2},       {"F3", kF3},         {"F4", kF4},       {"F5", kF5},
      {"F6", kF6},      {"F7", kF7},       {"F8", kF8},         {"F9", kF9},       {"F10", kF10},
      {"Up", kUp},      {"Down", kDown},   {"Left", kLeft},     {"Right", kRight}, {"Home", kHome},
      {"End", kEnd},    {"PgUp", kPageUp}, {"PgDn", kPageDown}, {"Alt-I", kAltI},  {"Alt-P", kAltP},
      {"Alt-L", kAltL}, {"Alt-T", kAltT},  {"Alt-R", kAltR},
  };
  return names;
}

}  // namespace

// Turns a script into the integers readKey() hands out. "A<Up><13>" becomes 65, then 0 and the
// scan code of Up, then 13.
std::vector<int> HeadlessBackend::parseKeys(std::string_view script) {
  std::vector<int> stream;
  for (std::size_t i = 0; i < script.size(); ++i) {
    char c = script[i];
    std::size_t close = c == '<' ? script.find('>', i + 1) : std::string_view::npos;
    // A '<' without a closing '>' and the empty "<>" count as plain text. This also guarantees
    // that name has a first character for the digit test below.
    if (close == std::string_view::npos || close == i + 1) {
      stream.push_back(static_cast<std::uint8_t>(c));
      continue;
    }
    std::string_view name = script.substr(i + 1, close - i - 1);
    if (auto it = extendedKeys().find(name); it != extendedKeys().end()) {
      stream.push_back(0);
      stream.push_back(it->second);
    } else if (name == "Enter") {
      stream.push_back(keys::kEnter);
    } else if (name == "Esc") {
      stream.push_back(keys::kEsc);
    } else if (name == "BS") {
      stream.push_back(keys::kBackspace);
    } else if (name == "Tab") {
      stream.push_back(9);
    } else if (name == "Sp") {
      stream.push_back(' ');
    } else if (name == "mark") {
      stream.push_back(kMark);
    } else if (std::isdigit(static_cast<unsigned char>(name[0]))) {
      // Only the low byte is kept, so <300> gives 44. A number too large for int makes std::stoi
      // throw.
      stream.push_back(std::stoi(std::string(name)) & 0xFF);
    } else {
      stream.push_back(static_cast<std::uint8_t>(c));  // a plain '<'
      // Skips the jump to close, so an unknown name is read as ordinary text: "<x>" gives '<', 'x'
      // and '>'.
      continue;
    }
    // The loop's own increment then steps past the '>'.
    i = close;
  }
  return stream;
}

// Appends without touching the read position, so a test can add keys while a script is partly or
// fully used up.
void HeadlessBackend::addKeys(std::string_view script) {
  auto more = parseKeys(script);
  keys_.insert(keys_.end(), more.begin(), more.end());
}

void HeadlessBackend::addBytes(std::string_view bytes) {
  std::vector<Key> decoded;
  decoder_.feed(bytes, decoded);
  // Finishes whatever the burst left open; without it a lone Esc would stay in the decoder and
  // never become a key.
  decoder_.pause(decoded);
  for (const Key& k : decoded) {
    // No terminal to give back and never too small: Ctrl+Z and Ctrl+C do nothing.
    if (k.isChar(KeyDecoder::kCtrlZ) || k.isChar(KeyDecoder::kCtrlC)) continue;
    if (k.extended) keys_.push_back(0);
    keys_.push_back(k.code);
  }
}

std::string HeadlessBackend::screenLine(int row) const {
  std::string line;
  for (int col = 1; col <= kScreenCols; ++col) line += utf8Encode(cp437ToUnicode(charAt(col, row)));
  return line;
}

std::string HeadlessBackend::screenText() const {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) text += screenLine(row) + "\n";
  return text;
}

// Reads the last presented copy, not the live buffer, so text written since then is not seen. Rows
// and columns are 1-based and unchecked.
std::uint8_t HeadlessBackend::charAt(int col, int row) const {
  return presented_[static_cast<std::size_t>((row - 1) * 160 + (col - 1) * 2)];
}

std::uint8_t HeadlessBackend::attrAt(int col, int row) const {
  return presented_[static_cast<std::size_t>((row - 1) * 160 + (col - 1) * 2 + 1)];
}

// The callback runs last, so it can already query the new screen, cursor and count through this
// object.
void HeadlessBackend::present(const ScreenBuffer& cells, int cursorCol, int cursorRow) {
  presented_ = cells;
  cursorCol_ = cursorCol;
  cursorRow_ = cursorRow;
  ++presents_;
  if (onPresent) onPresent(cells);
}

int HeadlessBackend::readKey() {
  // Marks are taken before the next key is looked for, so those at the end of a script are still
  // recorded before ScriptExhausted is thrown. Since platform::readKey() presents first, each mark
  // holds the screen the user would see at that wait.
  while (next_ < keys_.size() && keys_[next_] == kMark) {
    marks_.push_back(screenText());
    ++next_;
  }
  if (next_ >= keys_.size()) throw ScriptExhausted{};
  return keys_[next_++];
}

// Looks past marks without consuming them, since a mark alone would not satisfy a key read;
// recording them is left to readKey().
bool HeadlessBackend::keyPressed() {
  for (std::size_t i = next_; i < keys_.size(); ++i)
    if (keys_[i] != kMark) return true;
  return false;
}

void HeadlessBackend::pause(int milliseconds) {
  pauses_.push_back(milliseconds);
  pausedMs_ += milliseconds;
  // The clock wraps at midnight, as a time of day does: 86399000 plus a pause of 2000 gives 1000.
  // The pausedMs_ total does not wrap.
  clockMs_ =
      static_cast<std::uint32_t>((clockMs_ + static_cast<std::uint32_t>(milliseconds)) % 86400000u);
}

void HeadlessBackend::printerWrite(std::string_view text) {
  if (printerFails_)
    printerFailed_ = true;
  else
    printer_ += text;
}

bool HeadlessBackend::takePrinterFailure() {
  const bool failed = printerFailed_;
  printerFailed_ = false;
  return failed;
}

std::uint32_t HeadlessBackend::timeOfDayMs() {
  return clockMs_;
}

void HeadlessBackend::endProcess(int code, std::string_view stdoutText,
                                 std::string_view stderrText) {
  // Presents the live buffer once more, so a test can check final text the program never
  // presented. The cursor is the last one presented. The throw then leaves this function without
  // returning, as its declaration demands.
  present(screenBuffer(), cursorCol_, cursorRow_);
  throw ProgramEnded{code, std::string(stdoutText), std::string(stderrText)};
}

// The previous backend is saved before the new one replaces it, so sessions can nest if they end
// in reverse order.
HeadlessSession::HeadlessSession(std::string_view script)
    : backend_(script), previous_(&platform::backend()) {
  installBackend(&backend_);
  resetConsole();
}

// Runs before backend_ is destroyed, so the console is not left pointing at a dead object. The
// console's contents are not restored.
HeadlessSession::~HeadlessSession() {
  installBackend(previous_);
}

}  // namespace platform
