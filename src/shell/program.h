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

Shortcut parseCommandLine(const std::vector<std::string>& args);

// Runs the program; it ends only through platform::endProgram or a run-time error report.
[[noreturn]] void runProgram(const std::vector<std::string>& args);

}  // namespace shell
