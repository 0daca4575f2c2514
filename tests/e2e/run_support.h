// tests/e2e/run_support.h: one whole run of mcalc through the headless backend, and what the
// tests look at afterwards. Every whole-program test and the fuzz driver run the program
// through runMcalc; none of them calls shell::runProgram itself.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/platform.h"
#include "shell/program.h"

namespace e2e {

struct McalcRun {
  enum class End {
    exited,      // through the process end, with `code`
    keysRanOut,  // the program asked for a key after the last one
    failed,      // runProgram returned or threw: `failure` says which
  };
  End end = End::failed;
  int code = -1;
  std::string outcome;  // the exit code as text, "keys" when the keys ran out, else "failed"
  std::string stdoutText, stderrText;
  std::string failure;
  // The backend's observations at the end of the run.
  std::vector<int> pauses;
  std::vector<std::string> marks;
  std::string printerText;
  bool startScreenRestored = false;  // the last presented screen is the one before the start
};

// Runs mcalc with `args` on `backend`, which holds the input (a key script, bytes, or a
// subclass that answers as the run goes): installed for the run with the console model reset,
// the previous backend put back afterwards.
inline McalcRun runMcalc(const std::vector<std::string>& args, platform::HeadlessBackend& backend) {
  struct Installed {
    platform::Backend* previous = &platform::backend();
    explicit Installed(platform::Backend* b) {
      platform::installBackend(b);
      platform::resetConsole();
    }
    ~Installed() { platform::installBackend(previous); }
  };
  McalcRun r;
  r.outcome = "failed";
  {
    const Installed installed(&backend);
    const platform::ScreenBuffer startScreen = platform::screenBuffer();
    try {
      shell::runProgram(args);
      r.failure = "runProgram returned";
    } catch (const platform::ProgramEnded& e) {
      r.end = McalcRun::End::exited;
      r.code = e.code;
      r.outcome = std::to_string(e.code);
      r.stdoutText = e.stdoutText;
      r.stderrText = e.stderrText;
    } catch (const platform::ScriptExhausted&) {
      r.end = McalcRun::End::keysRanOut;
      r.outcome = "keys";
    } catch (const std::exception& e) {
      r.failure = std::string("exception: ") + e.what();
    } catch (...) {
      r.failure = "unknown exception";
    }
    r.startScreenRestored = backend.presented() == startScreen;
  }
  r.pauses = backend.pauses();
  r.marks = backend.marks();
  r.printerText = backend.printerText();
  return r;
}

// The same with a fresh backend that reads the key script `keys`.
inline McalcRun runMcalc(const std::vector<std::string>& args, const std::string& keys) {
  platform::HeadlessBackend backend(keys);
  return runMcalc(args, backend);
}

}  // namespace e2e
