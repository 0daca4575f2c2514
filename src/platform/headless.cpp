// platform/headless.cpp: the test backend: the key-script notation, the presented screen as
// text and attributes, instant but recorded pauses and a virtual clock.
#include "platform/headless.h"

#include <cctype>
#include <map>

#include "platform/cp437.h"

namespace platform {
namespace {

// Extended keys of the script notation: name -> scan code.
const std::map<std::string, int, std::less<>>& extendedKeys() {
  static const std::map<std::string, int, std::less<>> keys = {
      {"F1", 59},    {"F2", 60},    {"F3", 61},    {"F4", 62},    {"F5", 63},   {"F6", 64},
      {"F7", 65},    {"F8", 66},    {"F9", 67},    {"F10", 68},   {"Up", 72},   {"Down", 80},
      {"Left", 75},  {"Right", 77}, {"Home", 71},  {"End", 79},   {"PgUp", 73}, {"PgDn", 81},
      {"Alt-I", 23}, {"Alt-P", 25}, {"Alt-L", 38}, {"Alt-T", 20},
  };
  return keys;
}

}  // namespace

std::vector<int> HeadlessBackend::parseKeys(std::string_view script) {
  std::vector<int> keys;
  for (std::size_t i = 0; i < script.size(); ++i) {
    char c = script[i];
    std::size_t close = c == '<' ? script.find('>', i + 1) : std::string_view::npos;
    if (close == std::string_view::npos || close == i + 1) {
      keys.push_back(static_cast<std::uint8_t>(c));
      continue;
    }
    std::string_view name = script.substr(i + 1, close - i - 1);
    if (auto it = extendedKeys().find(name); it != extendedKeys().end()) {
      keys.push_back(0);
      keys.push_back(it->second);
    } else if (name == "Enter") {
      keys.push_back(13);
    } else if (name == "Esc") {
      keys.push_back(27);
    } else if (name == "BS") {
      keys.push_back(8);
    } else if (name == "Tab") {
      keys.push_back(9);
    } else if (name == "Sp") {
      keys.push_back(' ');
    } else if (name == "mark") {
      keys.push_back(kMark);
    } else if (std::isdigit(static_cast<unsigned char>(name[0]))) {
      keys.push_back(std::stoi(std::string(name)) & 0xFF);
    } else {
      keys.push_back(static_cast<std::uint8_t>(c));  // a plain '<'
      continue;
    }
    i = close;
  }
  return keys;
}

void HeadlessBackend::addKeys(std::string_view script) {
  auto more = parseKeys(script);
  keys_.insert(keys_.end(), more.begin(), more.end());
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

std::uint8_t HeadlessBackend::charAt(int col, int row) const {
  return presented_[static_cast<std::size_t>((row - 1) * 160 + (col - 1) * 2)];
}

std::uint8_t HeadlessBackend::attrAt(int col, int row) const {
  return presented_[static_cast<std::size_t>((row - 1) * 160 + (col - 1) * 2 + 1)];
}

void HeadlessBackend::present(const ScreenBuffer& cells, int cursorCol, int cursorRow) {
  presented_ = cells;
  cursorCol_ = cursorCol;
  cursorRow_ = cursorRow;
  ++presents_;
  if (onPresent) onPresent(cells);
}

int HeadlessBackend::readKey() {
  while (next_ < keys_.size() && keys_[next_] == kMark) {
    marks_.push_back(screenText());
    ++next_;
  }
  if (next_ >= keys_.size()) throw ScriptExhausted{};
  return keys_[next_++];
}

bool HeadlessBackend::keyPressed() {
  for (std::size_t i = next_; i < keys_.size(); ++i)
    if (keys_[i] != kMark) return true;
  return false;
}

void HeadlessBackend::pause(int milliseconds) {
  pauses_.push_back(milliseconds);
  pausedMs_ += milliseconds;
  clockMs_ =
      static_cast<std::uint32_t>((clockMs_ + static_cast<std::uint32_t>(milliseconds)) % 86400000u);
}

std::uint32_t HeadlessBackend::timeOfDayMs() {
  return clockMs_;
}

void HeadlessBackend::endProcess(int code, std::string_view stdoutText,
                                 std::string_view stderrText) {
  present(screenBuffer(), cursorCol_, cursorRow_);
  throw ProgramEnded{code, std::string(stdoutText), std::string(stderrText)};
}

HeadlessSession::HeadlessSession(std::string_view script)
    : backend_(script), previous_(&platform::backend()) {
  installBackend(&backend_);
  resetConsole();
}

HeadlessSession::~HeadlessSession() {
  installBackend(previous_);
}

}  // namespace platform
