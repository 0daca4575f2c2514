// Whole-program runs through the headless backend. Each case under tests/e2e/cases/ is a small
// text file:
//   args: 1 2                      the command line
//   keys: 1 2/3<Enter><mark><F5>y  the key script; <mark> records the screen at that point
//   exit: 0                        the expected exit code (or "keys" when the script runs out)
//   contains 1: 1.0000             a text that screen mark 1 must contain (any number of lines)
//   lacks 1: TEXT                  a text it must not contain
//   printer: NAME.txt              the printer text must equal tests/golden/e2e/NAME.txt
//   screen 1: NAME.txt             mark 1 must equal tests/golden/e2e/NAME.txt exactly
// MCALC_UPDATE_GOLDEN=1 in the environment writes the golden files instead of comparing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "shell/program.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

struct Check {
  int mark;
  bool present;
  std::string text;
};

struct Case {
  std::string name;
  std::vector<std::string> args;
  std::string keys;
  std::string exit = "0";
  std::vector<Check> checks;
  std::string printerGolden;
  std::vector<std::pair<int, std::string>> screenGoldens;
};

std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

Case parseCase(const fs::path& file) {
  Case c;
  c.name = file.stem().string();
  std::istringstream in(readFile(file));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    auto colon = line.find(": ");
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon), value = line.substr(colon + 2);
    if (key == "args") {
      std::istringstream a(value);
      for (std::string w; a >> w;) c.args.push_back(w);
    } else if (key == "keys") {
      c.keys += value;
    } else if (key == "exit") {
      c.exit = value;
    } else if (key == "printer") {
      c.printerGolden = value;
    } else if (key.rfind("contains ", 0) == 0 || key.rfind("lacks ", 0) == 0) {
      bool present = key[0] == 'c';
      int mark = std::stoi(key.substr(key.find(' ') + 1));
      c.checks.push_back({mark, present, value});
    } else if (key.rfind("screen ", 0) == 0) {
      c.screenGoldens.emplace_back(std::stoi(key.substr(7)), value);
    }
  }
  return c;
}

std::vector<Case> allCases() {
  std::vector<Case> cases;
  fs::path dir = fs::path(MCALC_SOURCE_DIR) / "tests/e2e/cases";
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".case") cases.push_back(parseCase(e.path()));
  std::sort(cases.begin(), cases.end(),
            [](const Case& a, const Case& b) { return a.name < b.name; });
  return cases;
}

// gtest prints a parameter in failure messages and test lists: the case's name, not a dump of
// its bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class WholeProgram : public ::testing::TestWithParam<Case> {};

TEST_P(WholeProgram, Runs) {
  const Case& c = GetParam();
  testing_support::ScratchDir dir(true);
  platform::HeadlessSession session(c.keys);
  std::string outcome;
  try {
    shell::runProgram(c.args);
  } catch (const platform::ProgramEnded& e) {
    outcome = std::to_string(e.code);
    EXPECT_EQ(e.stderrText, "");
  } catch (const platform::ScriptExhausted&) {
    outcome = "keys";
  }
  EXPECT_EQ(outcome, c.exit);
  const auto& marks = session.backend().marks();
  for (const Check& k : c.checks) {
    ASSERT_LE(k.mark, static_cast<int>(marks.size())) << "mark " << k.mark << " was not reached";
    const std::string& screen = marks[static_cast<std::size_t>(k.mark - 1)];
    EXPECT_EQ(screen.find(k.text) != std::string::npos, k.present)
        << "mark " << k.mark << (k.present ? " lacks " : " holds ") << "[" << k.text << "]\n"
        << screen;
  }
  for (const auto& [mark, file] : c.screenGoldens) {
    ASSERT_LE(mark, static_cast<int>(marks.size())) << "mark " << mark << " was not reached";
    testing_support::expectGolden("e2e/" + file, marks[static_cast<std::size_t>(mark - 1)]);
  }
  if (!c.printerGolden.empty())
    testing_support::expectGolden("e2e/" + c.printerGolden, session.backend().printerText());
}

INSTANTIATE_TEST_SUITE_P(Cases, WholeProgram, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

}  // namespace
