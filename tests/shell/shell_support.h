// tests/shell/shell_support.h: what the menu and result-screen tests share: the pictures of the
// built working directory, a headless backend that also records the status line of every
// presented screen, golden-file comparison and small matrix builders.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/matrix.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/images.h"
#include "shell/main_menu.h"
#include "shell/pictures.h"
#include "shell/program.h"
#include "test_support.h"

namespace shell_test {

// The pictures as start-up loads them, read once from the built working directory.
inline const shell::Pictures& pictures() {
  static const std::unique_ptr<shell::Pictures> loaded = [] {
    auto p = std::make_unique<shell::Pictures>();
    const std::string dir = std::string(MCALC_RUN_DIR) + "/";
    const char* const names[] = {"SCREEN0", "SCREEN1", "SCREEN2", "SCREEN3", "SCREEN4", "SCREEN5"};
    for (std::size_t i = 0; i < p->screen.size(); ++i)
      screen::loadScreenImage((dir + names[i]).c_str(), p->screen[i]);
    screen::loadCellOrder((dir + "ESFARELA").c_str(), p->esfarela);
    screen::loadCellOrder((dir + "EXPLODE").c_str(), p->explode);
    screen::loadCellOrder((dir + "IMPLODE").c_str(), p->implode);
    p->startupRow = 5;
    return p;
  }();
  return *loaded;
}

// The headless backend that also keeps row 22 of every presented screen: status texts are
// presented while a result is computed and replaced by the key bar before the next key.
class RecordingBackend : public platform::HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  void present(const platform::ScreenBuffer& cells, int col, int row) override {
    HeadlessBackend::present(cells, col, row);
    statusLines.push_back(screenLine(22));
  }
  // How many presented screens showed `text` on the status line.
  int statusCount(const std::string& text) const {
    int n = 0;
    for (const std::string& line : statusLines)
      if (line.find(text) != std::string::npos) ++n;
    return n;
  }
  std::vector<std::string> statusLines;
};

class Session {
 public:
  explicit Session(std::string_view keys) : backend_(keys) {
    platform::installBackend(&backend_);
    platform::setColourEnabled(true);
    platform::resetConsole();
  }
  ~Session() { platform::installBackend(nullptr); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  RecordingBackend& backend() { return backend_; }
  const std::string& mark(std::size_t i) const { return backend_.marks().at(i); }

 private:
  RecordingBackend backend_;
};

// Every module as a fresh start leaves it (built-in defaults, the random generator's first
// state): the program's own start-up steps, run in a directory without data files. That scratch
// directory stays the working directory for the whole test, so whatever a key writes (a saved
// matrix, a report file) lands there.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override { shell::startModules(); }

 private:
  const testing_support::ScratchDir scratch_;
};

enum class Outcome { Returned, KeysRanOut, Ended };

// Runs the main menu on m until it returns (F3), the keys run out or the program ends.
inline Outcome runMenu(Matrix& m, int* exitCode = nullptr) {
  try {
    shell::mainMenu(m, pictures());
  } catch (const platform::ScriptExhausted&) {
    return Outcome::KeysRanOut;
  } catch (const platform::ProgramEnded& e) {
    if (exitCode != nullptr) *exitCode = e.code;
    return Outcome::Ended;
  }
  return Outcome::Returned;
}

inline Matrix square(int n, std::initializer_list<Real> cells) {
  Matrix m;
  m.rows = m.cols = static_cast<std::uint8_t>(n);
  auto it = cells.begin();
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m.cell(i, j) = it != cells.end() ? *it++ : 0;
  return m;
}

// Order n with d on the diagonal and s just below it.
inline Matrix lowerBidiagonal(int n, Real d, Real s) {
  Matrix m;
  m.rows = m.cols = static_cast<std::uint8_t>(n);
  for (int i = 1; i <= n; ++i) {
    m.cell(i, i) = d;
    if (i > 1) m.cell(i, i - 1) = s;
  }
  return m;
}

// A matrix with no eigenvalue found: 5000 I of order 16 with a corner cell of 1e-300. The
// corner puts it beyond the exact analysis's size budget, and the numeric path cannot
// separate the cluster of its roots.
inline Matrix unsolvable() {
  Matrix m = lowerBidiagonal(16, 5000, 0);
  m.cell(1, 16) = 1e-300L;
  return m;
}

// Block diagonal of 2x2 rotations by 90 degrees: only the eigenvalues +-i.
inline Matrix rotations(int n) {
  Matrix m;
  m.rows = m.cols = static_cast<std::uint8_t>(n);
  for (int i = 1; i + 1 <= n; i += 2) {
    m.cell(i, i + 1) = -1;
    m.cell(i + 1, i) = 1;
  }
  return m;
}

// The rows of m typed at the keyboard, one line each.
inline std::string typedRows(const Matrix& m) {
  std::string keys;
  for (int i = 1; i <= m.rows; ++i) {
    for (int j = 1; j <= m.cols; ++j) {
      std::ostringstream v;
      v << static_cast<double>(m.cell(i, j));
      keys += (j > 1 ? " " : "") + v.str();
    }
    keys += "<Enter>";
  }
  return keys;
}

// Compares with tests/golden/shell/<name> exactly.
inline void expectGolden(const std::string& name, const std::string& actual) {
  testing_support::expectGolden("shell/" + name, actual);
}

}  // namespace shell_test
