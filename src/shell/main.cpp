// mcalc's main(): takes our own "--" options off the command line, starts the terminal and the
// printer, and runs the program.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.h"
#include "screen/data_path.h"
#include "shell/program.h"
#include "shell/report.h"

namespace {

// One pass over the arguments sorts them into the report switches, the printer target and the
// plain words, and stops at the first argument it refuses or at --help. With --report the plain
// words are matrix names and runReports supplies the exit code; otherwise they go to runProgram
// once the terminal has started. Usage errors exit with 2, a terminal that does not start with 1.
constexpr const char* kUsage =
    "Usage: mcalc [--printer=FILE | --printer='|COMMAND'] [WAY ORDER-OR-NAME]\n"
    "       mcalc --report [--json] NAME|- ...\n"
    "\n"
    "An interactive calculator for real square matrices of order 2 to 20.\n"
    "It works in the current directory, where it keeps the matrix files, MAT, INDICE, the\n"
    "report files and the optional ZOR.DTA and .ERR files. Its pictures, cell orders and help\n"
    "pages are read from there when present, else from its data directory (below).\n"
    "\n"
    "Starting it:\n"
    "  mcalc            the title, then the dialog that asks how to define the matrix M\n"
    "  mcalc 1 N        type M of order N (2..20) at once, without title and dialog\n"
    "  mcalc 2 NAME     load M from NAME.MAT at once\n"
    "  mcalc 3 N        generate a random M of order N at once\n"
    "\n"
    "Without a terminal:\n"
    "  mcalc --report NAME     the whole analysis of NAME.MAT as text on standard output\n"
    "  mcalc --report -        the same for the rows on standard input, one row a line\n"
    "  mcalc --report --json NAME...   one JSON object per matrix (an array for several)\n"
    "  Exit code 0 when every matrix was analysed, 2 when one was refused (named on\n"
    "  standard error; the others are still reported), 1 when the output cannot be written.\n"
    "\n"
    "Options:\n"
    "  --printer=FILE      print into FILE, appended to (default PRINTER.TXT in the current\n"
    "                      directory); a device such as /dev/usb/lp0 works the same way\n"
    "  --printer='|CMD'    pipe the printed text into the command CMD (for instance '|lp')\n"
    "  --help              this text\n"
    "\n"
    "Terminals that keep F1..F10 for themselves: Alt+1 .. Alt+9 and Alt+0 act as F1 .. F10.\n"
    "Alt+R on the main menu prints the whole analysis of M.\n";

}  // namespace

int main(int argc, char** argv) {
  platform::PrinterTarget printer;
  printer.timing = platform::printerTimingFromEnvironment();
  std::vector<std::string> args;
  bool report = false, json = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--report" || a == "--json") {
      (a == "--report" ? report : json) = true;
      continue;
    }
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      std::printf("\nData directory: %s\n", screen::dataDirectory().c_str());
      return 0;
    }
    if (a.rfind("--printer=", 0) == 0) {
      // Ten is the length of "--printer=": "--printer=|lp" leaves the target "|lp" and the command
      // "lp".
      std::string_view target = a.substr(10);
      if (!target.empty() && target[0] == '|')
        printer.command = std::string(target.substr(1));
      else
        printer.path = std::string(target);
      // Refuses "--printer=" and a bare "|". The empty test comes first because target[0] must not
      // be read from an empty view.
      if (target.empty() || (target[0] == '|' && printer.command.empty())) {
        std::fputs("mcalc: --printer needs a file name or '|command'\n", stderr);
        return 2;
      }
      continue;
    }
    // Must follow the tests for the known options, which also begin with "--". A single "-" does
    // not match and stays a plain argument, the report's name for standard input.
    if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "mcalc: unknown option %s (see mcalc --help)\n", argv[i]);
      return 2;
    }
    args.emplace_back(a);
  }
  if (report || json) {
    // Checked after the loop so that the switches and names may come in any order; --json alone is
    // refused too.
    if (!report || args.empty()) {
      std::fputs("mcalc: --report needs one or more matrix names or - (see mcalc --help)\n",
                 stderr);
      return 2;
    }
    return shell::runReports(args, json);
  }
  // Held in a local until runProgram returns. Reports have already returned above, so they need no
  // terminal.
  auto terminal = platform::startTerminal(printer);
  if (!terminal) return 1;
  shell::runProgram(args);
}
