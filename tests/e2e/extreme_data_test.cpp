// Extreme data files through the whole program: every tolerance record at 0, negative, NaN,
// infinite, denormal, huge and at the x87 patterns the hardware refuses as operands, and the
// bytes of ZOR.DTA at their extremes. The values are used as read; whatever they do to the
// results, every session visits all ten operations and the basis view with F4, printing,
// F10 and the report files, and the program never shows or prints a text that is not a number
// ("NaN", "Inf"), never crashes (the sanitizers watch), never stalls and ends through the End
// confirmation.
//
// The short form (part of the suite) puts each value into every record of the three tolerance
// files at once, and into each file alone (there without the 20 x 20 matrix);
// MCALC_EXTREME_FULL=1 in the environment adds each record alone with every value and runs
// every case on every matrix (about 900 sessions). MCALC_EXTREME_REPORT=1 writes one line per
// session (time, pauses answered, printer text, notices by operation) to stderr,
// MCALC_EXTREME_DUMP=1 every screen the program waited on, MCALC_EXTREME_PRINTER=CASE the
// printer text of that case.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/real.h"
#include "e2e/run_support.h"
#include "platform/headless.h"
#include "shell/operations.h"
#include "shell/result_screens.h"
#include "test_support.h"

namespace {

using testing_support::ScratchDir;
using Bytes = std::vector<std::uint8_t>;

std::array<std::uint8_t, base::kRealBytes> realBytes(Real x) {
  std::array<std::uint8_t, base::kRealBytes> b{};
  base::realToBytes(x, b);
  return b;
}

// A raw 10-byte pattern: the 64-bit significand (integer bit 63 explicit) and the sign and
// biased exponent.
std::array<std::uint8_t, base::kRealBytes> pattern(std::uint64_t significand,
                                                   std::uint16_t signExp) {
  std::array<std::uint8_t, base::kRealBytes> b{};
  for (int i = 0; i < 8; ++i) b[static_cast<std::size_t>(i)] = (significand >> (8 * i)) & 0xFF;
  b[8] = signExp & 0xFF;
  b[9] = signExp >> 8;
  return b;
}

struct Value {
  const char* name;
  std::array<std::uint8_t, base::kRealBytes> bytes;
};

const std::vector<Value>& values() {
  static const std::vector<Value> v = {
      {"zero", realBytes(0)},
      {"one", realBytes(1)},
      {"negative", realBytes(-1)},
      {"nan", realBytes(std::numeric_limits<Real>::quiet_NaN())},
      {"inf", realBytes(std::numeric_limits<Real>::infinity())},
      {"minus_inf", realBytes(-std::numeric_limits<Real>::infinity())},
      {"denormal", realBytes(std::numeric_limits<Real>::denorm_min())},
      {"huge", realBytes(1e4000L)},
      // Exponent 0 with the integer bit set: the hardware reads it as a denormal.
      {"pseudo_denormal", pattern(0x8000000000000001ULL, 0x0000)},
      // A normal exponent without the integer bit: an invalid operand.
      {"unnormal", pattern(0x4000000000000000ULL, 0x3FFF)},
      {"pseudo_inf", pattern(0x0000000000000000ULL, 0x7FFF)},
      {"pseudo_nan", pattern(0x4000000000000001ULL, 0x7FFF)},
  };
  return v;
}

struct ToleranceFile {
  const char* name;
  std::vector<Real> defaults;
};

const std::vector<ToleranceFile>& toleranceFiles() {
  static const std::vector<ToleranceFile> f = {
      {"MATRICES.ERR", {1e-10L, 1e-10L, 1e-10L, 1e-10L, 1e-8L}},
      {"LINALG.ERR", {1e-8L, 1e-4L, 1e-6L}},
      {"EQUATION.ERR", {1e-10L, 1e-10L, 1e-10L, 1e-6L, 1e-16L, 1e-10L}},
  };
  return f;
}

// The data files of one case: name and bytes.
struct DataCase {
  std::string name;
  std::vector<std::pair<std::string, Bytes>> files;
  bool smallMatricesOnly = false;  // a file alone in the short form: the 20 x 20 is left out
};

// The file's records at their defaults, with `record` (0-based; -1 for every one) set to v.
Bytes toleranceBytes(const ToleranceFile& f, int record, const Value& v) {
  Bytes out;
  for (std::size_t k = 0; k < f.defaults.size(); ++k) {
    const auto b =
        record < 0 || static_cast<std::size_t>(record) == k ? v.bytes : realBytes(f.defaults[k]);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

std::vector<DataCase> dataCases(bool full) {
  std::vector<DataCase> cases = {{"defaults", {}}};
  for (const Value& v : values()) {
    DataCase all{std::string("all_") + v.name, {}};
    for (const ToleranceFile& f : toleranceFiles()) {
      all.files.emplace_back(f.name, toleranceBytes(f, -1, v));
      std::string file = f.name;
      file = file.substr(0, file.find('.'));
      for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      cases.push_back({file + "_" + v.name, {{f.name, toleranceBytes(f, -1, v)}}, !full});
      if (!full) continue;
      for (std::size_t k = 0; k < f.defaults.size(); ++k)
        cases.push_back({file + std::to_string(k + 1) + "_" + v.name,
                         {{f.name, toleranceBytes(f, static_cast<int>(k), v)}}});
    }
    cases.push_back(all);
  }
  struct Zor {
    const char* name;
    Bytes bytes;
  };
  const Zor zor[] = {
      {"decimals_0", {0, 1, 80, 200}},         {"decimals_255", {255, 1, 80, 200}},
      {"printer_width_0", {4, 1, 0, 200}},     {"printer_width_1", {4, 1, 1, 200}},
      {"printer_width_255", {4, 1, 255, 200}}, {"max_denominator_0", {4, 1, 80, 0}},
      {"max_denominator_1", {4, 1, 80, 1}},    {"max_denominator_255", {4, 1, 80, 255}},
      {"zor_all_extreme", {255, 0, 1, 255}},   {"zor_all_zero", {0, 0, 0, 0}},
  };
  for (const Zor& z : zor) cases.push_back({z.name, {{"ZOR.DTA", z.bytes}}});
  return cases;
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A text that stands for no number: NaN, Inf, -Inf (any case), as a word of its own.
bool holdsNonNumber(const std::string& text) {
  const std::string low = lowered(text);
  const auto letter = [&](std::size_t i) {
    return std::isalpha(static_cast<unsigned char>(low[i])) != 0;
  };
  for (const char* w : {"nan", "inf"})
    for (std::size_t i = low.find(w); i != std::string::npos; i = low.find(w, i + 1))
      if (!(i > 0 && letter(i - 1)) && !(i + 3 < low.size() && letter(i + 3))) return true;
  return false;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// What shows that a block's screen was there: its title (searched in the lowered screen).
bool showsScreen(const std::string& low, int op) {
  if (op == 0) return low.find("determinant of m") != std::string::npos;
  const shell::Operation& info = shell::operation(op);
  for (std::string_view t : {info.smallTitle, info.largeHeading})
    if (!trimmed(t).empty() && low.find(lowered(trimmed(t))) != std::string::npos) return true;
  return false;
}

// A notice in place of a result.
bool showsNotice(const std::string& low) {
  static const char* const notices[] = {
      "result out of range",     "matrix without inverse",
      "no real eigenvalue",      "there are not real",
      "no eigenvalue was found", "minimal polynomial is not known",
      "matrix p has no inverse", "*** error",
  };
  for (const char* n : notices)
    if (low.find(n) != std::string::npos) return true;
  return false;
}

// A script in blocks, one per operation visit; the block of a key read is known from the
// keys left.
struct Script {
  std::string keys;
  std::vector<std::size_t> blockEnds;  // key counts at the end of each block
  std::vector<int> blockOp;            // -1: no operation
  void add(int op, const std::string& k) {
    keys += k;
    blockEnds.push_back(platform::HeadlessBackend::parseKeys(keys).size());
    blockOp.push_back(op);
  }
};

// The headless backend that looks at every screen the program waits on, and answers the
// pauses itself ("Press any key"), so the script holds only the keys that mean something.
class WatchingBackend : public platform::HeadlessBackend {
 public:
  explicit WatchingBackend(const Script& s)
      : HeadlessBackend(s.keys), script_(s), total_(parseKeys(s.keys).size()) {
    titled.assign(s.blockOp.size(), false);
    noticed.assign(s.blockOp.size(), false);
  }
  int readKey() override {
    // Most keys leave the screen as it was: only a changed one is looked at again.
    if (presented() != checked_) {
      checked_ = presented();
      look();
    }
    if (std::getenv("MCALC_EXTREME_DUMP") != nullptr)
      std::fprintf(stderr, "=== key %zu\n%s", keysLeft(), screenText().c_str());
    const std::size_t at = total_ - keysLeft();
    while (block_ + 1 < script_.blockEnds.size() && at >= script_.blockEnds[block_]) {
      ++block_;
      lookForScreen();
    }
    // A prompt that stays on the screen after its pause has been answered is no pause: an x
    // that changes nothing shows it, and the script goes on.
    if (!midKey_ && checked_ != lastAnswered_ && low_.find("press any key") != std::string::npos &&
        pausesAnswered < kMaxPauses) {
      ++pausesAnswered;
      lastAnswered_ = checked_;
      return 'x';
    }
    const int key = HeadlessBackend::readKey();
    midKey_ = key == 0;
    return key;
  }
  static constexpr int kMaxPauses = 2000;
  std::string firstBadScreen;
  std::vector<bool> titled, noticed;  // per block
  int pausesAnswered = 0;

 private:
  // The characters as the code page holds them, lowered, one line of 80 each: every text
  // searched for is ASCII.
  void look() {
    low_.assign(platform::kScreenRows * (platform::kScreenCols + 1), '\n');
    std::size_t i = 0;
    for (int row = 1; row <= platform::kScreenRows; ++row, ++i)
      for (int col = 1; col <= platform::kScreenCols; ++col)
        low_[i++] = static_cast<char>(std::tolower(charAt(col, row)));
    if (firstBadScreen.empty() && holdsNonNumber(low_)) firstBadScreen = screenText();
    lookForScreen();
  }
  void lookForScreen() {
    if (block_ >= titled.size()) return;
    if (showsScreen(low_, script_.blockOp[block_])) titled[block_] = true;
    if (showsNotice(low_)) noticed[block_] = true;
  }

  const Script& script_;
  std::size_t total_;
  std::size_t block_ = 0;
  bool midKey_ = false;
  platform::ScreenBuffer checked_{};
  platform::ScreenBuffer lastAnswered_{};
  std::string low_;
};

// Every operation with its keys. A screen that closes early leaves the rest of its keys to the
// menu, where they are harmless (F2 there saves M under the name typed after it).
Script sessionScript(const std::string& rows) {
  Script s;
  s.add(-1, rows);
  const std::string keys =
      "<F4><Alt-P><F10><F4><F10><Alt-P><F10>x<F2>HX<Enter><F9><Esc><F6><Esc><Alt-L><F7>";
  for (int k = 0; k <= 8; ++k) {
    if (k == 5)
      s.add(k, "5-2<Enter>" + keys);
    else if (k == 6)
      s.add(k, "63" + keys);
    else
      s.add(k, std::to_string(k) + keys);
  }
  // The Jordan form, then its basis view: each F10 opens it for one key.
  s.add(9, "9<F4><Alt-P><F2>HX<Enter><F9><Esc><F6><Esc>");
  s.add(shell::kOpBasis, "<F10><F4><F10><Alt-P><F10><F2>HX<Enter><F10>x<F7>");
  s.add(5, "52<Enter>" + keys);
  // The inverse as the new M (refused where it is not finite), then its determinant.
  s.add(-1, "1<F8>0<F7><F5>y");
  return s;
}

struct MatrixCase {
  const char* name;
  std::vector<std::string> args;
  std::string rows;  // typed rows for way 1
  bool small = true;
};

const std::vector<MatrixCase>& matrixCases() {
  static const std::vector<MatrixCase> m = {
      // A defective eigenvalue 5/2 and -5/4, fractions for the rational texts.
      {"3x3_defective", {"1", "3"}, "5/2 1 0<Enter>0 5/2 0<Enter>1/2 1/3 -5/4<Enter>"},
      // A rotation block, a double eigenvalue and decimals: the large layout.
      {"7x7_mixed",
       {"1", "7"},
       "0.5 -2<Enter>1 0.5<Enter>0 0 3 1<Enter>0 0 0 3<Enter>0 0 0 0 -1.25<Enter>"
       "0 0 0 0 0 7/3<Enter>0 0 0 0 0 0 1e-3<Enter>"},
      // Singular and derogatory: 0 twice in one block, 3 twice in two.
      {"4x4_singular", {"1", "4"}, "0 1 0 0<Enter>0 0 0 0<Enter>1 2 3 0<Enter>0 0 0 3<Enter>"},
      {"20x20_random", {"3", "20"}, "", false},
  };
  return m;
}

void runCase(const DataCase& data, const MatrixCase& mc) {
  SCOPED_TRACE(data.name + " / " + mc.name);
  const auto t0 = std::chrono::steady_clock::now();
  ScratchDir dir(true);
  for (const auto& [file, bytes] : data.files) ScratchDir::writeBytes(file, bytes);
  const Script script = sessionScript(mc.rows);
  WatchingBackend backend(script);
  const e2e::McalcRun out = e2e::runMcalc(mc.args, backend);

  std::size_t longestLine = 0;
  {
    std::istringstream lines(backend.printerText());
    for (std::string line; std::getline(lines, line);)
      longestLine = std::max(longestLine, line.size());
  }
  if (const char* dump = std::getenv("MCALC_EXTREME_PRINTER"))
    if (data.name == dump)
      std::fprintf(stderr, "=== printer %s\n%s", mc.name, backend.printerText().c_str());
  if (std::getenv("MCALC_EXTREME_REPORT") != nullptr) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - t0);
    std::string notices;
    for (std::size_t b = 0; b < script.blockOp.size(); ++b)
      if (script.blockOp[b] >= 0 && backend.noticed[b])
        notices += " " + std::to_string(script.blockOp[b]);
    std::fprintf(stderr,
                 "report %-28s %-14s %5lld ms  pauses %4d  printer %6zu bytes, longest line %4zu  "
                 "saved %d  notices:%s\n",
                 data.name.c_str(), mc.name, static_cast<long long>(ms.count()),
                 backend.pausesAnswered, backend.printerText().size(), longestLine,
                 static_cast<int>(std::filesystem::exists("HX.MAT")), notices.c_str());
  }
  EXPECT_EQ(out.outcome, "0") << out.failure << out.stderrText;
  EXPECT_EQ(out.stderrText, "");
  EXPECT_LT(backend.pausesAnswered, WatchingBackend::kMaxPauses) << "a pause that never ends";
  EXPECT_EQ(backend.firstBadScreen, "") << "a screen shows a value that is not a number";
  EXPECT_FALSE(holdsNonNumber(backend.printerText())) << backend.printerText();
  for (const char* report : {"POLYNOM.CAR", "EIGENVAL.UES"}) {
    const Bytes b = ScratchDir::readBytes(report);
    EXPECT_FALSE(holdsNonNumber(std::string(b.begin(), b.end()))) << report;
  }
  // F2 saved M or a result as HX.MAT: one whole record, its cells numbers.
  const Bytes saved = ScratchDir::readBytes("HX.MAT");
  if (!saved.empty()) {
    ASSERT_EQ(saved.size(), 4202u);
    EXPECT_LE(saved[0], 20);
    EXPECT_LE(saved[1], 21);
    for (int i = 0; i < saved[0] && i < 20; ++i)
      for (int j = 0; j < saved[1] && j < 21; ++j) {
        const std::size_t at = 2 + static_cast<std::size_t>(i * 210 + j * 10);
        EXPECT_TRUE(std::isfinite(base::realFromBytes(
            std::span<const std::uint8_t, base::kRealBytes>(saved.data() + at, base::kRealBytes))))
            << "HX.MAT cell " << i + 1 << "," << j + 1;
      }
  }
  // Every block shows its screen or a notice in its place; the basis view is asked for only
  // where the Jordan form was shown.
  for (std::size_t b = 0; b < script.blockOp.size(); ++b) {
    const int op = script.blockOp[b];
    if (op < 0) continue;
    if (op == shell::kOpBasis && !(backend.titled[b - 1] && !backend.noticed[b - 1])) continue;
    EXPECT_TRUE(backend.titled[b] || backend.noticed[b])
        << "operation " << op << " (block " << b << ") was not shown";
  }
}

class ExtremeData : public ::testing::TestWithParam<DataCase> {};

TEST_P(ExtremeData, EveryOperationStaysDefined) {
  for (const MatrixCase& mc : matrixCases())
    if (!GetParam().smallMatricesOnly || mc.small) runCase(GetParam(), mc);
}

void PrintTo(const DataCase& c, std::ostream* os) {
  *os << c.name;
}

bool fullSweep() {
  const char* v = std::getenv("MCALC_EXTREME_FULL");
  return v != nullptr && *v != '\0' && *v != '0';
}

INSTANTIATE_TEST_SUITE_P(Files, ExtremeData, ::testing::ValuesIn(dataCases(fullSweep())),
                         [](const ::testing::TestParamInfo<DataCase>& info) {
                           return info.param.name;
                         });

}  // namespace
