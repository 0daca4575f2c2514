// tests/e2e/run_support.h: one whole run of mcalc through the headless backend, and what the
// tests look at afterwards.
#pragma once

#include <string>
#include <vector>

#include "platform/headless.h"
#include "shell/program.h"

namespace e2e {

struct McalcRun {
  std::string outcome;  // the exit code, or "keys" when the script ran out
  std::string stdoutText, stderrText;
  std::vector<int> pauses;
  std::vector<std::string> marks;
};

inline McalcRun runMcalc(const std::vector<std::string>& args, const std::string& keys) {
  platform::HeadlessSession session(keys);
  McalcRun r;
  try {
    shell::runProgram(args);
  } catch (const platform::ProgramEnded& e) {
    r.outcome = std::to_string(e.code);
    r.stdoutText = e.stdoutText;
    r.stderrText = e.stderrText;
  } catch (const platform::ScriptExhausted&) {
    r.outcome = "keys";
  }
  r.pauses = session.backend().pauses();
  r.marks = session.backend().marks();
  return r;
}

}  // namespace e2e
