// shell/program.h: the entry of mcalc: the module start-up steps in their fixed order, the
// pictures loaded once, the command-line shortcut, the title sequence and the main loop that
// defines M and hands it to the main menu.
#pragma once

#include <string>
#include <vector>

namespace shell {

// The shortcut of the command line: way '1' or '3' with an order 2..20, or way '2' with a
// matrix name. Anything else leaves `valid` false and the program starts as without arguments.
struct Shortcut {
  bool valid = false;
  char way = '0';
  int order = 0;
  std::string name;
};

// Every module's start-up step in the fixed order. Each puts its state back to its defaults,
// the random generator's included, then reads its records of the data files of the current
// directory; so this is also the one reset of all module state for tests and replays.
void startModules();

Shortcut parseCommandLine(const std::vector<std::string>& args);

// Runs the program; it ends only through platform::endProgram or a run-time error report.
[[noreturn]] void runProgram(const std::vector<std::string>& args);

}  // namespace shell
