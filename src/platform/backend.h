// platform/backend.h: what a backend supplies to the console model. The terminal backend shows
// the buffer with ncursesw; the headless backend runs scripted keys for tests.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace platform {

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the buffer with the cursor at a screen position (1-based).
  virtual void present(const ScreenBuffer& cells, int cursorCol, int cursorRow) = 0;
  // Next byte of the DOS key stream (an extended key is 0 then its scan code). Blocking.
  virtual int readKey() = 0;
  virtual bool keyPressed() = 0;
  virtual void pause(int milliseconds) = 0;
  virtual std::uint32_t timeOfDayMs() = 0;
  virtual void bell() = 0;
  virtual void printerWrite(std::string_view text) = 0;
  // True when a printer open or write failed since the last call; clears the record.
  virtual bool takePrinterFailure() { return false; }
  // Ends the process: restores the terminal, shows stdoutText and stderrText, exits with code.
  [[noreturn]] virtual void endProcess(int code, std::string_view stdoutText,
                                       std::string_view stderrText) = 0;
};

// The backend in use (not owned). Without one, a plain fallback writes to stdout/stderr.
void installBackend(Backend* backend);
Backend& backend();

}  // namespace platform
