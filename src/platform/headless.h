// platform/headless.h: the backend of the tests. Keys come from a script, pauses are instant
// but recorded, the presented screen is readable as text and attributes, printer text is
// captured, and the end of the process is thrown as ProgramEnded for the test to catch.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/key_decoder.h"

namespace platform {

// Thrown by HeadlessBackend::endProcess.
struct ProgramEnded {
  int code;
  std::string stdoutText;
  std::string stderrText;
};

// Thrown when the program asks for a key after the script has run out.
struct ScriptExhausted {};

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend() = default;
  explicit HeadlessBackend(std::string_view script) { addKeys(script); }

  // Script notation: plain characters stand for themselves; <Enter> <Esc> <BS> <Tab> <Left>
  // <Right> <Up> <Down> <F1>..<F10> <Alt-I> <Alt-P> <Alt-L> <Alt-T> <Alt-R> <Sp> (blank) and <N> with
  // N a decimal byte value. <mark> is no key: it records the screen at that point (marks()).
  void addKeys(std::string_view script);
  static std::vector<int> parseKeys(std::string_view script);
  // Bytes as a terminal sends them, one burst and then a pause: they go through the decoder
  // of the terminal backend, so only what decodes to keys reaches the program.
  void addBytes(std::string_view bytes);

  // Observations.
  std::string screenText() const;         // 25 lines of UTF-8 text, each ended by '\n'
  std::string screenLine(int row) const;  // one row, UTF-8, without line end
  std::uint8_t charAt(int col, int row) const;
  std::uint8_t attrAt(int col, int row) const;
  const ScreenBuffer& presented() const { return presented_; }
  const std::vector<std::string>& marks() const { return marks_; }
  const std::string& printerText() const { return printer_; }
  int bells() const { return bells_; }
  const std::vector<int>& pauses() const { return pauses_; }
  long long pausedMs() const { return pausedMs_; }
  int presents() const { return presents_; }
  std::size_t keysLeft() const { return keys_.size() - next_; }
  void setTimeOfDayMs(std::uint32_t ms) { clockMs_ = ms; }
  // While set, the printer is not ready: printed text is dropped and the failure recorded for
  // takePrinterFailure(), as the terminal's printer does with a target that fails.
  void setPrinterFails(bool fails) { printerFails_ = fails; }
  // Called with every presented screen (paced transitions present after each step).
  std::function<void(const ScreenBuffer&)> onPresent;

  // Backend.
  void present(const ScreenBuffer& cells, int cursorCol, int cursorRow) override;
  int readKey() override;
  bool keyPressed() override;
  void pause(int milliseconds) override;
  std::uint32_t timeOfDayMs() override;
  void bell() override { ++bells_; }
  void printerWrite(std::string_view text) override;
  bool takePrinterFailure() override;
  [[noreturn]] void endProcess(int code, std::string_view stdoutText,
                               std::string_view stderrText) override;

  static constexpr int kMark = -1;

 private:
  std::vector<int> keys_;
  KeyDecoder decoder_;
  std::size_t next_ = 0;
  ScreenBuffer presented_{};
  std::vector<std::string> marks_;
  std::string printer_;
  std::vector<int> pauses_;
  long long pausedMs_ = 0;
  std::uint32_t clockMs_ = 12 * 3600 * 1000;
  bool printerFails_ = false;
  bool printerFailed_ = false;
  int bells_ = 0;
  int presents_ = 0;
  int cursorCol_ = 1, cursorRow_ = 1;
};

// Installs a headless backend for the lifetime of the guard and resets the console model.
class HeadlessSession {
 public:
  explicit HeadlessSession(std::string_view script = {});
  ~HeadlessSession();
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;
  HeadlessBackend& backend() { return backend_; }

 private:
  HeadlessBackend backend_;
  Backend* previous_;
};

}  // namespace platform
