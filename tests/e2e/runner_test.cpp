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
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_fuzz/terminal_bytes.h"
#include "e2e/run_support.h"
#include "platform/headless.h"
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
  const e2e::McalcRun r = e2e::runMcalc(c.args, c.keys);
  EXPECT_EQ(r.outcome, c.exit) << r.failure;
  EXPECT_EQ(r.stderrText, "");
  for (const Check& k : c.checks) {
    ASSERT_LE(k.mark, static_cast<int>(r.marks.size())) << "mark " << k.mark << " was not reached";
    const std::string& screen = r.marks[static_cast<std::size_t>(k.mark - 1)];
    EXPECT_EQ(screen.find(k.text) != std::string::npos, k.present)
        << "mark " << k.mark << (k.present ? " lacks " : " holds ") << "[" << k.text << "]\n"
        << screen;
  }
  for (const auto& [mark, file] : c.screenGoldens) {
    ASSERT_LE(mark, static_cast<int>(r.marks.size())) << "mark " << mark << " was not reached";
    testing_support::expectGolden("e2e/" + file, r.marks[static_cast<std::size_t>(mark - 1)]);
  }
  if (!c.printerGolden.empty())
    testing_support::expectGolden("e2e/" + c.printerGolden, r.printerText);
}

// The case's keys with bursts of bytes that are no key (program_fuzz/terminal_bytes.h) before
// every key: the screens at every mark, the printer text and the end are those of the keys
// alone.
e2e::McalcRun runWithJunk(const Case& c, std::mt19937& gen) {
  testing_support::ScratchDir dir(true);
  platform::HeadlessBackend input;
  const std::vector<int> stream = platform::HeadlessBackend::parseKeys(c.keys);
  const auto& pool = program_fuzz::noKeyBytes();
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  std::uniform_int_distribution<int> bursts(0, 3);
  for (std::size_t i = 0; i < stream.size(); ++i) {
    for (int n = bursts(gen); n > 0; --n) input.addBytes(pool[pick(gen)]);
    const auto key = [](int k) {
      return "<" +
             (k == platform::HeadlessBackend::kMark ? std::string("mark") : std::to_string(k)) +
             ">";
    };
    input.addKeys(key(stream[i]));
    if (stream[i] == 0 && i + 1 < stream.size()) input.addKeys(key(stream[++i]));  // kept whole
  }
  return e2e::runMcalc(c.args, input);
}

TEST_P(WholeProgram, BytesThatAreNoKeyChangeNothing) {
  const Case& c = GetParam();
  std::mt19937 gen(5);
  const e2e::McalcRun typed = [&] {
    testing_support::ScratchDir dir(true);
    return e2e::runMcalc(c.args, c.keys);
  }();
  const e2e::McalcRun withJunk = runWithJunk(c, gen);
  EXPECT_EQ(withJunk.outcome, typed.outcome) << withJunk.failure;
  EXPECT_EQ(withJunk.stderrText, typed.stderrText);
  ASSERT_EQ(withJunk.marks.size(), typed.marks.size());
  for (std::size_t i = 0; i < typed.marks.size(); ++i)
    EXPECT_EQ(withJunk.marks[i], typed.marks[i]) << "mark " << i + 1;
  EXPECT_EQ(withJunk.printerText, typed.printerText);
}

INSTANTIATE_TEST_SUITE_P(Cases, WholeProgram, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

}  // namespace
