// tests/e2e/program_fuzz.cpp: the reactive input of a whole-program run, the working directory
// it runs in, and the checks made after it. See program_fuzz.h.
#include "program_fuzz.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "base/catalog_format.h"
#include "base/matrix.h"
#include "base/matrix_file.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/dialogs.h"
#include "shell/program.h"

#if defined(__has_include)
#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
// Defined where the toolchain ships the sanitizer interface header. Without it setCrashNote still
// stores the note, but no code prints it.
#define PROGRAM_FUZZ_DEATH_CALLBACK 1
#endif
#endif

namespace program_fuzz {
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Choices

std::size_t Choices::weighted(std::initializer_list<unsigned> weights) {
  // The draw x lies in 0 to total-1 and is reduced by each weight in turn until it falls inside
  // one. With weights {30, 35, 28, 3, 4} a draw of 40 leaves 10 after the first weight, and 10 <
  // 35 gives index 1.
  unsigned total = 0;
  for (unsigned w : weights) total += w;
  unsigned x = below(total);
  std::size_t i = 0;
  for (unsigned w : weights) {
    if (x < w) return i;
    x -= w;
    ++i;
  }
  // With a positive total the loop has already returned. A list of zeros gets here and yields its
  // last index; the list must not be empty.
  return weights.size() - 1;
}

// One option or none gives 0 without touching the generator. The test also keeps n - 1 from
// wrapping for n = 0.
unsigned RandomChoices::below(unsigned n) {
  return n <= 1 ? 0 : std::uniform_int_distribution<unsigned>(0, n - 1)(gen_);
}

// Takes only as many input bytes as the range needs, high byte first: none for n <= 1, one for n
// up to 256, two for n up to 65536. Once the input is used up, v stays 0 and each further choice
// is option 0.
unsigned ByteChoices::below(unsigned n) {
  if (n <= 1) return 0;
  unsigned v = 0;
  for (unsigned span = 1; span < n && pos_ < size_; span <<= 8) v = v << 8 | data_[pos_++];
  // The remainder folds the bytes into 0 to n-1: byte 200 with n = 60 gives 20. One changed input
  // byte therefore changes one decision and leaves the later ones on the same bytes.
  return v % n;
}

// ---------------------------------------------------------------------------------------------
// Crash note: what a sanitizer report is followed by, so that a run that dies can be replayed.

namespace {
// Kept in a function-local static so that the death callback, which takes no argument, can reach
// the same string setCrashNote fills.
std::string& crashNote() {
  static std::string note;
  return note;
}

#ifdef PROGRAM_FUZZ_DEATH_CALLBACK
// Runs while the process is already dying from a sanitizer report, so it only hands the finished
// string to descriptor 2 and formats nothing.
void printCrashNote() {
  const std::string& note = crashNote();
  if (note.empty()) return;
  // The result is stored because write may be declared so that ignoring it draws a warning; there
  // is nothing left to do about a failed write here.
  const ssize_t ignored = ::write(2, note.data(), note.size());
  (void)ignored;
}
#endif
}  // namespace

// Call it before each run with what is needed to replay that run; the last note stored is the one
// printed after a report.
void setCrashNote(std::string note) {
#ifdef PROGRAM_FUZZ_DEATH_CALLBACK
  // The initializer of a static local runs once, so the callback is registered at the first call
  // and later calls only replace the note.
  static const bool installed = [] {
    __sanitizer_set_death_callback(printCrashNote);
    return true;
  }();
  (void)installed;
#endif
  crashNote() = std::move(note);
}

// ---------------------------------------------------------------------------------------------
// The presented screen

namespace {

// 25 rows of 80 code-page bytes, searched as plain text (every searched text is ASCII apart
// from the box characters written as escapes).
class Screen {
 public:
  // The buffer holds two bytes per cell with the character first, so cell i is byte 2 * i. Row 2
  // starts at text position 80, which is buffer byte 160.
  explicit Screen(const platform::ScreenBuffer& b) {
    text_.resize(2000);
    for (std::size_t i = 0; i < 2000; ++i) text_[i] = static_cast<char>(b[2 * i]);
  }
  // Rows count from 1: row 13 is positions 960 to 1039. The view points into text_, so it must not
  // outlive the Screen, and a row below 1 makes substr throw.
  std::string_view row(int r) const { return std::string_view(text_).substr((r - 1) * 80, 80); }
  // The rows are joined without a separator, so a match can in principle run from the end of one
  // row into the start of the next. rowHas rules that out.
  bool has(std::string_view t) const { return text_.find(t) != std::string::npos; }
  bool rowHas(int r, std::string_view t) const { return row(r).find(t) != std::string::npos; }
  // The text at the first place where it is not the title of a box (the asked-mode questions
  // are written at the cursor, the same words as a box title stand between rules).
  bool hasUnboxed(std::string_view t) const {
    // Looks two bytes back because a box title has a blank between the rule and its first word: in
    // "\xC4 Matrix name? " the rule byte stands at p - 2. A match at position 0 or 1 has no room
    // for a rule and counts as unboxed.
    for (std::size_t p = text_.find(t); p != std::string::npos; p = text_.find(t, p + 1))
      if (p < 2 || (text_[p - 1] != '\xC4' && text_[p - 2] != '\xC4')) return true;
    // Either the text is not there or each place it occurs is a box title.
    return false;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// What the key being read answers.
enum class Context {
  // Also what the driver holds before the first screen has been presented.
  unknown,
  title,
  defineM,
  defineP,
  orderPrompt,
  loadName,  // a name to load: dialog prompt, the prompt after the picker, or asked at the cursor
  saveName,  // a name to save under: prompt or asked at the cursor
  powerPrompt,
  picker,
  endConfirm,
  anyKey,  // an error box, a notice or a page pause: any key goes on
  // The rows of a matrix are being typed, for M or for P.
  entry,
  help,
  columnView,
  menu,
  result,
};

// Indexed by the enum value, so a new Context needs its name at the same position here. The names
// end up in waitingAt, slowestKeyScreen and the problem texts.
const char* contextName(Context c) {
  static const char* const names[] = {"unknown",     "title",      "defineM",  "defineP",
                                      "orderPrompt", "loadName",   "saveName", "powerPrompt",
                                      "picker",      "endConfirm", "anyKey",   "entry",
                                      "help",        "columnView", "menu",     "result"};
  return names[static_cast<int>(c)];
}

// The large layout keeps the menu's title on row 1, and only the F7 key on row 22 tells it from
// the menu. Code that looks for the menu therefore has to exclude this case.
bool largeResult(const Screen& s) {
  return s.rowHas(1, "Main menu") && s.rowHas(22, "F7: Back");
}

// The order of the tests is the logic here. Boxes and prompts are drawn over a screen whose title
// stays on row 1, so the overlays are tested first and the bare titles last.
Context contextOf(const Screen& s) {
  // Nothing is drawn over a help page, and its text names the keys of every other screen.
  if (s.rowHas(1, "Help") && s.rowHas(1, "/13")) return Context::help;
  // Comes before the screens it can cover: the menu below it still shows "Main menu" on row 1.
  if (s.has("Are you sure? (y/n)")) return Context::endConfirm;
  if (s.rowHas(22, "*** ")) return Context::anyKey;  // an error box on the status line
  if (s.has("Matrizes no disco")) return Context::picker;
  if (s.has("Next col")) return Context::columnView;  // its key bar also says "ESC: Back"
  // This key hint marks a prompt box; the title of the box then says which prompt it is.
  if (s.has("ESC: Back")) {
    if (s.has(" M's  order? ")) return Context::orderPrompt;
    if (s.has(" Value of n? ")) return Context::powerPrompt;
    // A name is one to load when the definition dialog is behind the box, or when the title has
    // the single-spaced wording right after a rule.
    if (s.rowHas(1, "Define the matrix") || s.has("\xC4 Matrix name? ")) return Context::loadName;
    // What is left among the prompt boxes is a name to save under, so a new kind of prompt box
    // needs its own test above this line.
    return Context::saveName;
  }
  // At the cursor the wording alone decides: "Nome da matrix? " loads and "Matrix name? " saves.
  if (s.hasUnboxed("Nome da matrix? ")) return Context::loadName;
  if (s.hasUnboxed("Matrix name? ")) return Context::saveName;
  // Before the any-key test, so that a welcome screen that also carries that line is still the
  // title.
  if (s.rowHas(1, "Welcome")) return Context::title;
  if (s.has("Press any key to continue")) return Context::anyKey;
  if (s.has("MATRIX WITHOUT INVERSE") || s.has("NO REAL EIGENVALUES") ||
      s.has("THERE ARE NOT REAL EIGENVALUES") || s.has("THE MATRIX P HAS NO INVERSE") ||
      s.has("RESULT OUT OF RANGE"))
    return Context::anyKey;
  if (s.rowHas(1, "Keyboard entry")) return Context::entry;
  // Both dialogs have the same title on row 1; only the heading inside names P.
  if (s.rowHas(1, "Define the matrix"))
    return s.has("SELECT THE WAY TO DEFINE THE MATRIX P") ? Context::defineP : Context::defineM;
  // Must precede the menu test, because a large result also has "Main menu" on row 1.
  if (s.rowHas(1, "Result") || largeResult(s)) return Context::result;
  if (s.rowHas(1, "Main menu")) return Context::menu;
  return Context::unknown;
}

// ---------------------------------------------------------------------------------------------
// Screen signatures

// A signature is looked for only on the screens of its contexts, which keeps the matching
// cheap enough to run at every key read.
using ContextSet = std::uint32_t;
// Packs contexts into one bit each: title has value 1 and gives 2, endConfirm has value 9 and
// gives 512. Testing a screen against a signature is then a single AND, and the enum must stay
// within 32 values.
constexpr ContextSet in(std::initializer_list<Context> contexts) {
  ContextSet set = 0;
  for (Context c : contexts) set |= 1u << static_cast<int>(c);
  return set;
}

// One screen or message whose appearance counts as reached. Its position in the list is its
// identity: RunResult::reached uses the same index.
struct Signature {
  std::string name;
  ContextSet contexts;
  // Called only when the current context is in the set above, so a test may lean on what contextOf
  // has already established.
  std::function<bool(const Screen&)> seen;
};

// The small result screens carry their title on row 13, the large ones their heading on row 2
// (matrix results) or in the page frame on row 11 (text results).
bool smallTitle(const Screen& s, std::string_view title) {
  return s.rowHas(1, "Result") && s.rowHas(13, title);
}
bool largeHeading(const Screen& s, std::string_view heading, int row) {
  return s.rowHas(1, "Main menu") && s.rowHas(row, heading);
}
// Needs a test of its own because this title contains " JORDAN FORM ", the title of operation 9.
bool smallBasis(const Screen& s) {
  return smallTitle(s, " BASIS RELATED TO JORDAN FORM OF M ");
}

// Builds the list in the order of the add calls. That order fixes the indexes shared by
// screenNames and the driver's reached flags.
std::vector<Signature> makeSignatures() {
  std::vector<Signature> v;
  ContextSet scope = 0;
  // Takes whatever scope holds at the moment of the call, so each assignment to scope below
  // applies to the entries after it, up to the next assignment.
  auto add = [&](std::string name, std::function<bool(const Screen&)> f) {
    v.push_back({std::move(name), scope, std::move(f)});
  };
  // The text is captured by value, since the signature outlives this function's parameters.
  auto text = [&](std::string name, std::string t) {
    add(std::move(name), [t](const Screen& s) { return s.has(t); });
  };
  scope = in({Context::title});
  add("title", [](const Screen& s) { return s.rowHas(1, "Welcome"); });
  // The prompts for the order and the name open over the definition dialog, whose heading can
  // still be read behind them, so these contexts count for it too.
  scope = in({Context::defineM, Context::defineP, Context::orderPrompt, Context::loadName});
  text("definition dialog of M", "SELECT THE WAY TO DEFINE THE MATRIX M");
  text("definition dialog of P", "SELECT THE WAY TO DEFINE THE MATRIX P");
  scope = in({Context::orderPrompt});
  text("prompt: order", " M's  order? ");
  scope = in({Context::loadName});
  add("prompt: name to load",
      [](const Screen& s) { return s.rowHas(1, "Define the matrix") && s.has(" Matrix  name? "); });
  text("prompt: name after the picker", "\xC4 Matrix name? \xC4");
  add("asked: name to load", [](const Screen& s) { return s.hasUnboxed("Nome da matrix? "); });
  scope = in({Context::saveName});
  // The box over the menu and the box over a large result both have "Main menu" on row 1, so the
  // large result is excluded here and gets its own entry below.
  add("prompt: name to save (menu)", [](const Screen& s) {
    return s.rowHas(1, "Main menu") && !largeResult(s) && s.has(" Matrix  name? ");
  });
  add("prompt: name to save (result)", [](const Screen& s) {
    return (s.rowHas(1, "Result") || largeResult(s)) && s.has(" Matrix  name? ");
  });
  // The rule bytes on both sides tie this to the box title. It arises in the save context because
  // contextOf treats a box with this title as a name to save.
  text("prompt: Nome da matrix (large similar)", "\xC4 Nome da matrix? \xC4");
  add("asked: name to save", [](const Screen& s) { return s.hasUnboxed("Matrix name? "); });
  scope = in({Context::powerPrompt});
  text("prompt: value of n", " Value of n? ");
  scope = in({Context::endConfirm});
  text("end confirmation", "Are you sure? (y/n)");
  scope = in({Context::entry});
  add("keyboard entry", [](const Screen& s) { return s.rowHas(1, "Keyboard entry"); });
  scope = in({Context::menu});
  // The two menu entries differ only in the F6 hint: without it M itself is on the screen.
  add("main menu, M shown", [](const Screen& s) {
    return s.rowHas(1, "Main menu") && !largeResult(s) && !s.has("PRESS [F6]");
  });
  add("main menu, F6 hint", [](const Screen& s) {
    return s.rowHas(1, "Main menu") && !largeResult(s) && s.has("PRESS [F6]");
  });
  text("main menu after F4", " F1: Help  F2: Save    F3: New matrix    F4: Rat.  F5: End");
  scope = in({Context::help});
  // The total after the slash makes the number unambiguous: "Page 1/13" is not part of "Page
  // 11/13".
  for (int page = 1; page <= 13; ++page) {
    const std::string t = "Page " + std::to_string(page) + "/13";
    add("help page " + std::to_string(page),
        [t](const Screen& s) { return s.rowHas(1, "Help") && s.rowHas(1, t); });
  }
  scope = in({Context::picker});
  text("picker", "Matrizes no disco");
  scope = in({Context::columnView});
  // Both column views show the same key bar, so this one is told apart by the menu title and the
  // missing F7 key on row 22.
  add("column view of M", [](const Screen& s) {
    return s.has("Next col") && s.rowHas(1, "Main menu") && !s.rowHas(22, "F7: Back") &&
           s.has("Column");
  });
  // Any one of three signs is enough: the small result title, the F7 key of the large layout, or a
  // second row that is not headed by M.
  add("column view in a result screen", [](const Screen& s) {
    return s.has("Next col") &&
           (s.rowHas(1, "Result") || s.rowHas(22, "F7: Back") || !s.rowHas(2, "Matrix M"));
  });
  scope = in({Context::anyKey});
  // The welcome screen is left out so that it cannot pass for a page pause.
  add("page pause", [](const Screen& s) {
    return s.has("Press any key to continue") && !s.rowHas(1, "Welcome");
  });

  scope = in({Context::result});
  // The result screens, small and large layout.
  add("result 0 small",
      [](const Screen& s) { return s.rowHas(1, "Result") && s.has("Rank of M = "); });
  // Operation 0 has no row in the table below; it is recognised by its rank line in both layouts.
  add("result 0 large", [](const Screen& s) { return largeResult(s) && s.has("Rank of M = "); });
  // One row per operation 1 to 9: its title in the small layout, its heading in the large one, and
  // the row where that heading stands.
  struct Op {
    int op;
    const char* small;
    const char* large;
    int largeRow;
  };
  static const Op ops[] = {
      {1, " INVERSE MATRIX OF M ", " INVERSE MATRIX OF M ", 2},
      {2, " TRIANGULAR FORM OF M ", " TRIANGULAR FORM OF M ", 2},
      {3, " EIGENVALUES ", " Eigenvalues ", 11},
      {4, " CHARACTERISTIC POLYNOMIAL ", " Characterist polynomial ", 11},
      {5, " M ^ ", " MATRIX M ^ ", 2},
      {6, " SIMILAR MATRIX TO M ", " MATRIX SIMILAR TO M ", 2},
      {7, " MINIMAL POLYNOMIAL ", " Minimal polynomial ", 11},
      {8, " EIGENVECTORS ", " Real eigenvectors ", 11},
      {9, " JORDAN FORM ", " JORDAN FORM OF M ", 2},
  };
  // Adds two entries per operation, so the nine rows of the table give 18.
  for (const Op& o : ops) {
    const std::string n = std::to_string(o.op);
    // Copied into strings that the lambdas capture by value, since the tests run long after this
    // loop has ended.
    const std::string small = o.small, large = o.large;
    const int row = o.largeRow;
    // Without the exclusion, the small basis view would also count as the Jordan form of operation
    // 9.
    add("result " + n + " small",
        [small](const Screen& s) { return smallTitle(s, small) && !smallBasis(s); });
    add("result " + n + " large",
        [large, row](const Screen& s) { return largeHeading(s, large, row) && largeResult(s); });
  }
  add("basis view small", smallBasis);
  // The heading sits on row 11, the row of the text results, although the Jordan form it belongs
  // to has its heading on row 2.
  add("basis view large",
      [](const Screen& s) { return largeHeading(s, " Basis related to Jordan form of M ", 11); });
  // "(x " with a blank occurs only in a factor: in the label "P(x) = " the x is followed by a
  // closing bracket.
  add("factored polynomial small", [](const Screen& s) {
    return smallTitle(s, " CHARACTERISTIC POLYNOMIAL ") && s.has("P(x) = ") && s.has("(x ");
  });
  add("factored polynomial large", [](const Screen& s) {
    return largeHeading(s, " Characterist polynomial ", 11) && s.has("P(x) = ") && s.has("(x ");
  });
  text("diagonalizable small", " THE MATRIX CAN BE DIAGONALIZED ");
  text("diagonalizable large", " M CAN BE DIAGONALIZED ");
  // The notices and error boxes are answered by any key, so contextOf files them under that
  // context and not under the screen behind them.
  scope = in({Context::anyKey});
  text("notice: no inverse", "MATRIX WITHOUT INVERSE");
  text("notice: P has no inverse", "THE MATRIX P HAS NO INVERSE");
  text("notice: no real eigenvalues small", "NO REAL EIGENVALUES ");
  text("notice: no real eigenvalues large", "THERE ARE NOT REAL EIGENVALUES");
  text("notice: result out of range", "RESULT OUT OF RANGE");
  for (int code = 1; code <= 11; ++code) {
    // The text comes from the program's own table, so a changed wording does not silently turn
    // these entries into ones that cannot be reached.
    const std::string t(screen::errorText(code));
    add("error " + std::to_string(code), [t](const Screen& s) { return s.rowHas(22, t); });
  }
  // Only the fixed start of the message is compared; what follows "in " varies with the entry.
  add("entry error: zero denominator",
      [](const Screen& s) { return s.rowHas(22, "*** ERROR: Zero denominator in "); });
  add("entry error: base not positive",
      [](const Screen& s) { return s.rowHas(22, "*** ERROR: Base not positive in "); });
  add("entry error: value out of range",
      [](const Screen& s) { return s.rowHas(22, "*** ERROR: Value out of range in "); });
  return v;
}

// Built at first use and not changed afterwards, so an index into it stays valid for the whole
// process.
const std::vector<Signature>& signatures() {
  static const std::vector<Signature> all = makeSignatures();
  return all;
}

// A number the program shows that is not one: "nan", "inf" as a word of its own, in rows 1 to
// `lastRow`. The rows below the results are left out: a long text typed into a prompt box
// there overflows the box while it is typed, and may say anything.
bool showsNonNumber(const Screen& s, int lastRow) {
  const std::string_view t =
      std::string_view(s.text()).substr(0, static_cast<std::size_t>(lastRow) * 80);
  const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  // The bound is written as i + 3 <= size so that it cannot wrap when the examined part is empty,
  // as with lastRow 0.
  for (std::size_t i = 0; i + 3 <= t.size(); ++i) {
    std::string w;
    for (std::size_t k = 0; k < 3; ++k)
      w += static_cast<char>(std::tolower(static_cast<unsigned char>(t[i + k])));
    if (w != "nan" && w != "inf") continue;
    // A letter on either side makes it part of a longer word: "INFO" is passed over, while "-Inf"
    // and a NaN between blanks are caught. At a row end the neighbour is the first character of
    // the next row.
    if ((i > 0 && letter(t[i - 1])) || (i + 3 < t.size() && letter(t[i + 3]))) continue;
    return true;
  }
  return false;
}

}  // namespace

// Parallel to RunResult::reached: entry i names the screen that flag i stands for, so a caller can
// merge the flags of many runs and list what was missed.
const std::vector<std::string>& screenNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const Signature& s : signatures()) n.push_back(s.name);
    return n;
  }();
  return names;
}

// ---------------------------------------------------------------------------------------------
// Matrices: random ones of every order and the kinds that are hard for the algorithms

namespace {

using Grid = std::vector<std::vector<Real>>;

Grid zeros(int n) {
  return Grid(static_cast<std::size_t>(n), std::vector<Real>(static_cast<std::size_t>(n), 0));
}

// Both factors must be square and of the same order, since only the size of a is looked at.
Grid multiply(const Grid& a, const Grid& b) {
  const std::size_t n = a.size();
  Grid c = zeros(static_cast<int>(n));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < n; ++k)
      for (std::size_t j = 0; j < n; ++j) c[i][j] += a[i][k] * b[k][j];
  return c;
}

// A Jordan-type matrix: real blocks J_k(λ) and, with `complexBlocks`, rotation-scaling blocks
// [a -b; b a] (repeated ones chained by identities), on the diagonal.
Grid jordanLike(int n, Choices& c, bool complexBlocks) {
  // Fills the diagonal from the top left: each turn places one block at i and moves i past it,
  // until the blocks cover all n rows.
  Grid j = zeros(n);
  // The first three values are the ones drawn alone half of the time below, which makes several
  // blocks with the same eigenvalue likely.
  static const int values[] = {0, 1, -1, 2, -2, 3, 5};
  int i = 0;
  while (i < n) {
    // A rotation block needs two free rows and a chained pair needs four, hence the i + 1 < n here
    // and the i + 3 < n for pairs.
    if (complexBlocks && i + 1 < n && c.percent(40)) {
      // b is at least 1, so the eigenvalues a + bi and a - bi are truly complex and not a repeated
      // real one.
      const Real a = values[c.below(7)], b = static_cast<Real>(c.between(1, 3));
      const int pairs = (i + 3 < n && c.percent(30)) ? 2 : 1;
      for (int p = 0; p < pairs; ++p) {
        const auto k = static_cast<std::size_t>(i + 2 * p);
        j[k][k] = a, j[k][k + 1] = -b, j[k + 1][k] = b, j[k + 1][k + 1] = a;
        // Links the second block to the first with an identity above it. From i = 0 the second
        // block starts at 2, and the ones go to (0, 2) and (1, 3), counted from 0.
        if (p > 0) j[k - 2][k] = 1, j[k - 1][k + 1] = 1;
      }
      i += 2 * pairs;
      continue;
    }
    // Limited to 0, 1 and -1 half of the time, so that one eigenvalue often gets more than one
    // block.
    const Real lambda = values[c.below(c.percent(50) ? 3 : 7)];
    // Sizes 1 to 4, cut to the rows that are left: with n = 5 and i = 3 a drawn 4 becomes 2.
    const int size = std::min(n - i, c.between(1, 4));
    for (int k = 0; k < size; ++k) {
      const auto d = static_cast<std::size_t>(i + k);
      j[d][d] = lambda;
      // The ones above the diagonal join the rows of a block into one chain; a block of size 1
      // gets none.
      if (k > 0) j[d - 1][d] = 1;
    }
    i += size;
  }
  return j;
}

// S J S^-1 with S unimodular (a product of elementary integer row operations), so that the
// result is an integer matrix with exactly the Jordan structure of J.
Grid similarInteger(const Grid& j, Choices& c) {
  const int n = static_cast<int>(j.size());
  // s and si start as the identity and are updated together, so si is the exact inverse of s after
  // each step and no matrix has to be inverted.
  Grid s = zeros(n), si = zeros(n);
  for (int i = 0; i < n; ++i) s[i][i] = si[i][i] = 1;
  // The number of steps grows with the order, enough to hide the blocks while the integers stay
  // moderate.
  const int steps = c.between(n, 2 * n);
  for (int t = 0; t < steps; ++t) {
    const int a = c.between(0, n - 1), b = c.between(0, n - 1);
    // A row added to itself would be doubled or wiped out, which has determinant 2 or 0 and no
    // integer inverse. Such a step is skipped.
    if (a == b) continue;
    const Real f = c.percent(50) ? 1 : -1;
    // s := E s with E = I + f e_a e_b^T; s^-1 := s^-1 E^-1.
    for (int k = 0; k < n; ++k) s[a][k] += f * s[b][k];
    // Undoing "row a plus f times row b" on the right side means subtracting f times column a from
    // column b. For n = 2, a = 0, b = 1, f = 1 this gives s = [1 1; 0 1] and si = [1 -1; 0 1],
    // whose product is the identity.
    for (int k = 0; k < n; ++k) si[k][b] -= f * si[k][a];
  }
  // With the s and si of that example, J = diag(0, 1) becomes [0 1; 0 1]: still the eigenvalues 0
  // and 1, but no longer diagonal.
  return multiply(multiply(s, j), si);
}

Real randomReal(Choices& c) {
  // Four decimals between -9.9999 and 9.9999: a drawn 12345 becomes 1.2345. Most such values have
  // no exact binary form, which gives the algorithms ordinary rounding errors.
  const Real mant = static_cast<Real>(c.between(-99999, 99999)) / 10000;
  return mant;
}

// ±10^k or ±10^-k for k in lo..hi. Every choice is drawn in a statement of its own: operands of
// one expression are evaluated in an order the compiler picks, and a run must be the same run
// whichever compiler built it.
Real powerOfTen(Choices& c, int lo, int hi, bool small) {
  const int k = c.between(lo, hi);
  const bool negative = c.percent(50);
  // k is a positive count of decades and `small` turns it into a negative exponent. With k = 4940
  // the result 1e-4940 lies below LDBL_MIN and is subnormal in the 80-bit format.
  const Real x = std::pow(10.0L, static_cast<Real>(small ? -k : k));
  return negative ? -x : x;
}

Real extremeReal(Choices& c) {
  // The weights add up to 14, so powers of ten make up 6 in 14 of the values and each single-value
  // case at the end 1 in 14.
  switch (c.weighted({3, 3, 2, 2, 1, 1, 1, 1})) {
    case 0:
      return powerOfTen(c, 100, 4900, false);
    case 1:
      return powerOfTen(c, 100, 4900, true);
    case 2:
      return randomReal(c);
    case 3:
      return 0;
    case 4:
      // Doubling this value, or multiplying it by anything above 1 in magnitude, overflows to
      // infinity.
      return LDBL_MAX * (c.percent(50) ? -1 : 1);
    case 5:
      return LDBL_MIN;
    case 6:
      return LDBL_TRUE_MIN * static_cast<Real>(c.between(1, 1000));  // subnormal
    default:
      // Negative zero compares equal to 0 but keeps its sign, and typedNumber writes it as "-0".
      return -0.0L;
  }
}

// The order has no meaning, but `count` must stay last: chooseKind uses it as the exclusive bound.
enum class Kind {
  smallIntegers,
  sparse,
  scalar,
  zero,
  repeatedDiagonal,
  defective,
  complexPairs,
  triangularRepeated,
  nilpotent,
  rankOne,
  hilbert,
  permutation,
  decimals,
  huge,
  tiny,
  mixedMagnitudes,
  count
};

// Returns an n x n grid of the wanted kind, for n of at least 1. The structured kinds are first
// built in a form whose eigenvalues can be read off, then mixed by similarInteger.
Grid makeMatrix(Kind kind, int n, Choices& c) {
  Grid g = zeros(n);
  const auto N = static_cast<std::size_t>(n);
  switch (kind) {
    case Kind::smallIntegers:
      for (auto& r : g)
        for (Real& x : r) x = c.between(-9, 9);
      break;
    case Kind::sparse:
      // About four cells in five are zero, which leaves zero rows, zero columns and zero pivots.
      for (auto& r : g)
        for (Real& x : r) x = c.percent(20) ? c.between(-5, 5) : 0;
      break;
    case Kind::scalar: {
      const Real v = c.between(-3, 3);
      for (std::size_t i = 0; i < N; ++i) g[i][i] = v;
      break;
    }
    case Kind::zero:
      break;
    case Kind::repeatedDiagonal:
      // Only -1, 0 and 1 occur, so from order 4 on at least one eigenvalue is repeated; the matrix
      // can still be diagonalized.
      for (std::size_t i = 0; i < N; ++i) g[i][i] = c.between(-1, 1);
      g = similarInteger(g, c);
      break;
    case Kind::defective:
      g = similarInteger(jordanLike(n, c, false), c);
      break;
    case Kind::complexPairs:
      g = similarInteger(jordanLike(n, c, true), c);
      break;
    case Kind::triangularRepeated:
      // The diagonal is all 2, so 2 is the only eigenvalue, with multiplicity n. The random cells
      // above decide how many independent eigenvectors it has.
      for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i; j < N; ++j) g[i][j] = i == j ? 2 : c.between(-3, 3);
      break;
    case Kind::nilpotent:
      // Strictly upper triangular, so all eigenvalues are 0 and the n-th power is the zero matrix.
      for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j) g[i][j] = c.between(-2, 2);
      g = similarInteger(g, c);
      break;
    case Kind::rankOne: {
      std::vector<Real> u(N), w(N);
      // The comma operator fixes the order of the two draws, which keeps a run the same under each
      // compiler.
      for (std::size_t i = 0; i < N; ++i) u[i] = c.between(-3, 3), w[i] = c.between(-3, 3);
      for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j) g[i][j] = u[i] * w[j];
      break;
    }
    case Kind::hilbert:
      // i and j count from 0, so the first cell is 1 and the next 1/2. The matrix can be inverted
      // at each order, but its condition grows so fast that rounding soon dominates.
      for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j) g[i][j] = 1.0L / static_cast<Real>(i + j + 1);
      break;
    case Kind::permutation: {
      std::vector<std::size_t> p(N);
      for (std::size_t i = 0; i < N; ++i) p[i] = i;
      // Shuffles from the back: position i swaps with one of 0 to i, itself included, so each
      // permutation can come up.
      for (std::size_t i = N - 1; i > 0; --i)
        std::swap(p[i], p[c.below(static_cast<unsigned>(i + 1))]);
      // One 1 in each row and column. The eigenvalues are roots of unity, many of them complex.
      for (std::size_t i = 0; i < N; ++i) g[i][p[i]] = 1;
      break;
    }
    case Kind::decimals:
      for (auto& r : g)
        for (Real& x : r) x = randomReal(c);
      break;
    // Products of two of these cells can leave the range of the type: 1e4900 squared is far above
    // LDBL_MAX.
    case Kind::huge:
      for (auto& r : g)
        for (Real& x : r) x = c.percent(70) ? powerOfTen(c, 300, 4900, false) : c.between(-9, 9);
      break;
    // The mirror image of huge: products underflow to zero, and exponents past -4931 are already
    // subnormal.
    case Kind::tiny:
      for (auto& r : g)
        for (Real& x : r) x = c.percent(70) ? powerOfTen(c, 300, 4940, true) : c.between(-9, 9);
      break;
    // `count` shares this branch only to complete the switch; chooseKind does not draw it.
    case Kind::mixedMagnitudes:
    case Kind::count:
      for (auto& r : g)
        for (Real& x : r) x = extremeReal(c);
      break;
  }
  return g;
}

Kind chooseKind(Choices& c) {
  // There are 16 kinds, so the draw is 0 to 15, and each kind is equally likely.
  return static_cast<Kind>(c.below(static_cast<unsigned>(Kind::count)));
}

// How a value is typed: integers as they are, other values with six significant digits.
std::string typedNumber(Real x) {
  char buf[64];
  // The bound of 1e15 keeps the written form short: -7 becomes "-7", while 1e300 goes to the other
  // branch and becomes "1e+300". 1/3 is typed as 0.333333, so a typed Hilbert matrix is only close
  // to the true one.
  if (x == std::floor(x) && std::fabs(x) < 1e15L)
    std::snprintf(buf, sizeof buf, "%.0Lf", x);
  else
    std::snprintf(buf, sizeof buf, "%.6Lg", x);
  return buf;
}

// Tokens the row reader takes besides plain numbers, and some it refuses.
std::string oddToken(Choices& c) {
  static const char* const good[] = {"1/3",    "-2/7",  "2^10", "2^-1",  "-2^3",  "2,5",     "1e-3",
                                     "+4",     ".5",    "5.",   "3/4",   "1e300", "-1e-300", "0.0",
                                     "1e4932", "2^0.5", "1E2",  "00012", "-0"};
  static const char* const bad[] = {"1/0",   "0^2",    "-0^2",   "1e99999",   "1e-99999x", "abc",
                                    "--3",   "1/2/3",  "2^^3",   "1e",        ".",         "-",
                                    "1,5,5", "1e4933", "9^9999", "1/1e-4940", "*",         "1..2"};
  // Three in four tokens come from the first list, so most rows with an odd token can still be
  // read and the run goes on.
  if (c.percent(75)) return good[c.below(sizeof good / sizeof *good)];
  return bad[c.below(sizeof bad / sizeof *bad)];
}

// ---------------------------------------------------------------------------------------------
// The working directory

const char* const kSampleNames[] = {"CPAIR6",  "DEFECT3", "EIGEN3",  "HILBERT6",
                                    "JBLOCK4", "JORDAN5", "REPEAT6", "ROT60",
                                    "ROTATE2", "SIM12",   "SINGULAR"};

// Binary mode writes the bytes as they are, and trunc replaces an earlier file of that name.
void writeFile(const fs::path& p, std::string_view bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty string, the same as an empty file. Callers check the
// size before they index into it.
std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string recordBytes(const Matrix& m) {
  base::MatrixBytes b{};
  base::matrixToBytes(m, b);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

Matrix fromGrid(const Grid& g) {
  Matrix m;
  // The grid must be square and of order 20 at most; its indexes from 0 become the cells counted
  // from 1.
  m.rows = m.cols = static_cast<std::uint8_t>(g.size());
  for (std::size_t i = 0; i < g.size(); ++i)
    for (std::size_t j = 0; j < g.size(); ++j)
      m.cell(static_cast<int>(i + 1), static_cast<int>(j + 1)) = g[i][j];
  return m;
}

// Cells outside rows x cols hold anything: the loader must not look at them.
void fillOutside(Matrix& m, Choices& c) {
  // Walks the whole record and draws only for cells outside the matrix. For order 19 that is row
  // 20 and the columns from 20 on.
  for (int i = 1; i <= kMaxOrder; ++i)
    for (int j = 1; j <= kMaxCols; ++j)
      if (i > m.rows || j > m.cols)
        m.cell(i, j) = c.percent(50) ? std::numeric_limits<Real>::quiet_NaN()
                                     : std::numeric_limits<Real>::infinity();
}

// An x87 encoding at (i, j) of the record: unnormal (no integer bit, exponent not zero) or
// pseudo-denormal (integer bit, exponent zero), written over the bytes.
void patchCell(std::string& record, int i, int j, bool unnormal) {
  // Two bytes of header, then rows of kMaxCols cells of 10 bytes each. With 21 columns cell (2, 2)
  // starts at 2 + 22 * 10 = 222.
  const std::size_t at = 2 + static_cast<std::size_t>(((i - 1) * kMaxCols + (j - 1)) * 10);
  // Clears the old value first, so only the bytes set below differ from zero.
  std::memset(&record[at], 0, 10);
  if (unnormal) {
    // Byte 7 is the top byte of the little-endian significand: 0x40 is bit 62, and the integer bit
    // 63 stays clear.
    record[at + 7] = 0x40;                     // fraction, integer bit clear
    record[at + 8] = static_cast<char>(0xff);  // exponent 0x3fff
    record[at + 9] = 0x3f;
  } else {
    // 0x80 in the top byte is bit 63; the exponent bytes 8 and 9 stay zero from the memset.
    record[at + 7] = static_cast<char>(0x80);  // integer bit, exponent 0
  }
}

struct Snapshot {
  struct Entry {
    char type;  // 'f' regular, 'p' FIFO, 'd' directory, 'l' symbolic link, '?' other
    // The bytes of a regular file or the target of a link; empty for the other types, which are
    // compared by type and mode alone.
    std::string content;
    unsigned mode = 0;
  };
  std::map<std::string, Entry> entries;
};

// Lists the top level of the directory only. It is taken once after the directory is prepared and
// once after the run, and checkDirectory compares the two.
Snapshot takeSnapshot(const fs::path& dir) {
  Snapshot s;
  for (const auto& e : fs::directory_iterator(dir)) {
    struct stat st {};
    // lstat looks at a link itself. Following LINKZ.MAT would lead to /dev/zero, whose content has
    // no end, and DANGLE.MAT would not be found at all.
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    Snapshot::Entry entry;
    if (S_ISLNK(st.st_mode)) {
      entry.type = 'l';
      entry.content = fs::read_symlink(e.path()).string();
    } else if (S_ISREG(st.st_mode)) {
      entry.type = 'f';
      entry.content = readFile(e.path());
    } else if (S_ISFIFO(st.st_mode)) {
      // A FIFO is recorded without opening it, because opening one for reading waits for a writer.
      entry.type = 'p';
    } else if (S_ISDIR(st.st_mode)) {
      entry.type = 'd';
    } else {
      entry.type = '?';
    }
    // Keeps the permission bits and drops the file type, which the entry already holds as a
    // letter.
    entry.mode = st.st_mode & 07777;
    s.entries[e.path().filename().string()] = std::move(entry);
  }
  return s;
}

bool endsWith(std::string_view s, std::string_view t) {
  // The size test comes first, so the subtraction cannot wrap.
  return s.size() >= t.size() && s.substr(s.size() - t.size()) == t;
}

bool validRecord(const std::string& bytes) {
  // A prepared file with extra bytes at its end fails this test. That does no harm as long as the
  // run leaves it unchanged, since unchanged files are not judged.
  if (bytes.size() != static_cast<std::size_t>(kMatrixFileBytes)) return false;
  base::MatrixBytes b{};
  std::memcpy(b.data(), bytes.data(), b.size());
  Matrix m;
  base::matrixFromBytes(b, m);
  return base::isWorkingMatrix(m);
}

// A report written whole: it opens and closes with its rule.
bool validReport(const std::string& name, const std::string& text) {
  // The rule is 43 dashes in POLYNOM.CAR and 65 in the other report, with a line end on both
  // sides.
  const std::string rule = "\r\n" + std::string(name == "POLYNOM.CAR" ? 43 : 65, '-') + "\r\n";
  // Room for two rules is required, so that a file cut off after its first rule does not pass with
  // that one rule as both start and end: POLYNOM.CAR needs at least 2 * 47 = 94 bytes.
  return text.size() >= 2 * rule.size() && text.compare(0, rule.size(), rule) == 0 &&
         endsWith(text, rule);
}

// What became of the directory: nothing lost, nothing half-written, no temporary file left.
void checkDirectory(const Snapshot& before, const Snapshot& after,
                    std::vector<std::string>& problems, std::vector<std::string>& newFiles) {
  // The first pass takes the names from before the run: each must still exist and be either
  // untouched or replaced by a complete file.
  for (const auto& [name, was] : before.entries) {
    auto it = after.entries.find(name);
    if (it == after.entries.end()) {
      problems.push_back("file lost: " + name);
      continue;
    }
    const Snapshot::Entry& now = it->second;
    // Type, content and permissions must all agree; a file with the same bytes but other
    // permissions counts as changed.
    if (now.type == was.type && now.content == was.content && now.mode == was.mode) continue;
    const bool matrixFile = endsWith(name, ".MAT");
    // A save may replace a regular file or a link by a regular file with a full record. For other
    // names, such as ZOR.DTA or the catalog, no change is accepted.
    const bool replacedWhole =
        now.type == 'f' && (was.type == 'f' || was.type == 'l') &&
        ((matrixFile && validRecord(now.content)) ||
         ((name == "POLYNOM.CAR" || name == "EIGENVAL.UES") && validReport(name, now.content)));
    // Tested before replacedWhole, because even a perfect record must not end up in RO.MAT. Write
    // permission is missing when none of the three bits in 0222 is set.
    if (was.type == 'f' && (was.mode & 0222) == 0)
      problems.push_back("read-only file changed: " + name);
    else if (!replacedWhole)
      problems.push_back("file changed and not a whole record: " + name + " (type " +
                         std::string(1, was.type) + " -> " + std::string(1, now.type) + ", " +
                         std::to_string(now.content.size()) + " bytes)");
  }
  // The second pass takes the names that appeared during the run. Each goes into newFiles, and
  // each must be a whole record or report, so a temporary file left behind is reported here.
  for (const auto& [name, now] : after.entries) {
    if (before.entries.count(name) != 0) continue;
    newFiles.push_back(name);
    const bool ok =
        now.type == 'f' &&
        ((endsWith(name, ".MAT") && validRecord(now.content)) ||
         ((name == "POLYNOM.CAR" || name == "EIGENVAL.UES") && validReport(name, now.content)));
    if (!ok)
      problems.push_back("unexpected file left: " + name + " (" +
                         std::to_string(now.content.size()) + " bytes)");
  }
}

}  // namespace

// The draws stay in this order, because the same choices must lead to the same plan. Most runs get
// an ordinary directory, and each oddity has a small chance of its own.
DirectoryPlan choosePlan(Choices& c) {
  DirectoryPlan p;
  p.monochrome = c.percent(12);
  p.oddConfig = c.percent(10);
  p.noTolerances = c.percent(5);
  // 0 is the regular catalog at 85 in 100; 1 removes it, 2 fills it with random bytes and 3 makes
  // it very long, as prepareDirectory carries out.
  p.catalog = static_cast<int>(c.weighted({85, 5, 5, 5}));
  p.specialReports = c.percent(5);
  // A whole matrix record is 4202 bytes, so most drawn limits cut a save short and a few let it
  // through. A drawn 0 sets no limit, see FileSizeLimit.
  if (c.percent(5)) p.fileSizeLimit = c.between(0, 5000);
  return p;
}

std::vector<MatrixName> prepareDirectory(const fs::path& runDir, const fs::path& workDir,
                                         const DirectoryPlan& plan, Choices& c) {
  // What the user will know of the files: the name without its extension and the order, with 0 for
  // a file that is to be refused.
  std::vector<MatrixName> names;
  // copy_file fails on an existing target, so the working directory must not hold files of these
  // names yet.
  for (const auto& e : fs::directory_iterator(runDir))
    if (e.is_regular_file()) fs::copy_file(e.path(), workDir / e.path().filename());
  // The order comes from the file itself, and a sample that is absent or does not load is left out
  // of the names.
  for (const char* s : kSampleNames) {
    Matrix m;
    if (base::readMatrixFile((workDir / (std::string(s) + ".MAT")).string(), m) ==
        base::MatrixFileStatus::ok)
      names.push_back({s, m.rows});
  }
  std::string zor = readFile(workDir / "ZOR.DTA");
  // Bytes 0 to 3 are changed below, so a missing or shorter ZOR.DTA is left as it is.
  if (zor.size() >= 4) {
    if (plan.monochrome) zor[1] = 0;
    if (plan.oddConfig) {
      zor[0] = static_cast<char>(c.between(0, 12));
      zor[2] = static_cast<char>(c.between(20, 255));
      zor[3] = static_cast<char>(c.between(1, 255));
    }
    writeFile(workDir / "ZOR.DTA", zor);
  }
  if (plan.noTolerances)
    for (const char* f : {"MATRICES.ERR", "LINALG.ERR", "EQUATION.ERR"}) fs::remove(workDir / f);

  // Matrix files the loader accepts: every order, every kind, odd cells outside, longer files.
  const int accepted = c.between(4, 9);
  for (int k = 1; k <= accepted; ++k) {
    // Small orders get extra weight because their results take the small screens; the rest spread
    // over 2 to 20.
    const int n = c.percent(30) ? c.between(2, 5) : c.between(2, 20);
    Matrix m = fromGrid(makeMatrix(chooseKind(c), n, c));
    if (c.percent(30)) fillOutside(m, c);
    std::string record = recordBytes(m);
    // Puts a pseudo-denormal inside the matrix, where the loader has to read it. The row is drawn
    // in a statement of its own, which fixes the order of the two draws.
    if (c.percent(15)) {
      const int i = c.between(1, n);
      patchCell(record, i, c.between(1, n), false);
    }
    if (c.percent(10)) record += std::string(static_cast<std::size_t>(c.between(1, 300)), 'x');
    const std::string name = "G" + std::to_string(k);
    writeFile(workDir / (name + ".MAT"), record);
    names.push_back({name, n});
  }
  // Files it must refuse, and special files in place of matrix files.
  {
    // A sound matrix of order 3 from which the refused files are derived, each wrong in one
    // respect.
    Matrix m = base::identity(3);
    std::string rec = recordBytes(m);
    // One byte less than a full record, the closest a file can come to the right size from below.
    writeFile(workDir / "SHORT.MAT", rec.substr(0, rec.size() - 1));
    writeFile(workDir / "EMPTY.MAT", "");
    Matrix wide = base::identity(3);
    wide.cols = 4;
    writeFile(workDir / "NONSQ.MAT", recordBytes(wide));
    Matrix big = base::identity(20);
    // Only the two header bytes say 21; the cells are those of the identity of order 20 and the
    // file has the normal length.
    big.rows = big.cols = 21;
    writeFile(workDir / "ORDER21.MAT", recordBytes(big));
    Matrix one = base::identity(2);
    one.rows = one.cols = 1;
    writeFile(workDir / "ORDER1.MAT", recordBytes(one));
    Matrix nan = base::identity(4);
    nan.cell(2, 3) = std::numeric_limits<Real>::quiet_NaN();
    writeFile(workDir / "NANCELL.MAT", recordBytes(nan));
    Matrix inf = base::identity(4);
    inf.cell(4, 4) = -std::numeric_limits<Real>::infinity();
    writeFile(workDir / "INFCELL.MAT", recordBytes(inf));
    std::string un = recordBytes(base::identity(3));
    // Sits on the diagonal inside the matrix, so the loader cannot pass it over as an outside
    // cell.
    patchCell(un, 2, 2, true);
    writeFile(workDir / "UNNORM.MAT", un);
    ::mkfifo((workDir / "FIFO.MAT").c_str(), 0644);
    // A directory under a matrix name: it exists and can be listed, but not read or replaced as a
    // file.
    fs::create_directory(workDir / "DIRM.MAT");
    // A link whose target supplies bytes without end, so a reader that waits for the end of the
    // file would not stop.
    fs::create_symlink("/dev/zero", workDir / "LINKZ.MAT");
    fs::create_symlink("NOWHERE.MAT", workDir / "DANGLE.MAT");
    // A link to a good file, which loads like any other; a save under this name may replace the
    // link.
    fs::create_symlink("ROTATE2.MAT", workDir / "LINKR.MAT");
    writeFile(workDir / "RO.MAT", recordBytes(base::identity(2)));
    ::chmod((workDir / "RO.MAT").c_str(), 0444);
    // Order 0 tells the user that the name will not load, so his idea of the order of M stays as
    // it was.
    for (const char* s : {"SHORT", "EMPTY", "NONSQ", "ORDER21", "ORDER1", "NANCELL", "INFCELL",
                          "UNNORM", "FIFO", "DIRM", "LINKZ", "DANGLE"})
      names.push_back({s, 0});
    names.push_back({"LINKR", 2});
    names.push_back({"RO", 2});
  }
  // Puts a FIFO and a directory where the program writes its two reports, so each report has to
  // fail without blocking the run.
  if (plan.specialReports) {
    ::mkfifo((workDir / "POLYNOM.CAR").c_str(), 0644);
    fs::create_directory(workDir / "EIGENVAL.UES");
  }

  // The catalog the picker reads.
  std::string mat;
  for (const MatrixName& n : names) {
    Matrix m;
    // Asks the program's own loader about each name, the FIFO and the link to /dev/zero included.
    // Refused files are listed as 0 x 0.
    const bool ok = base::readMatrixFile((workDir / (n.name + ".MAT")).string(), m) ==
                    base::MatrixFileStatus::ok;
    mat += base::catalogLine(n.name, ok ? m.rows : 0, ok ? m.cols : 0);
  }
  switch (plan.catalog) {
    case 1:
      fs::remove(workDir / "MAT");
      break;
    case 2: {
      std::string junk;
      // The length is drawn once, 0 to 600, so an empty catalog is possible too.
      for (int i = c.between(0, 600); i > 0; --i) junk += static_cast<char>(c.below(256));
      writeFile(workDir / "MAT", junk);
      break;
    }
    case 3:
      // Adds 130 entries with no file behind them, so the picker has to scroll, and choosing one
      // of them names a missing file.
      for (int i = 0; i < 130; ++i) mat += base::catalogLine("L" + std::to_string(i), 3, 3);
      writeFile(workDir / "MAT", mat);
      break;
    default:
      writeFile(workDir / "MAT", mat);
  }
  return names;
}

// ---------------------------------------------------------------------------------------------
// The reactive input

namespace {

double nowMs(clockid_t clock) {
  timespec ts{};
  ::clock_gettime(clock, &ts);
  // Seconds and nanoseconds become one number of milliseconds: 2 s and 500000000 ns give 2500.
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Bytes that decode to no key, and sequences and bursts a terminal sends.
const std::vector<std::string>& junkBytes() {
  // The NUL entry is built from a count and a character, because a string made from a literal
  // would stop at the NUL and be empty.
  static const std::vector<std::string> pool = {"\xFF",
                                                "\x80",
                                                "\xC3",
                                                "\xE2\x94",
                                                "\xC0\xAF",
                                                "\xED\xA0\x80",
                                                "\xF4\x90\x80\x80",
                                                std::string(1, '\0'),
                                                "\xE2\x99\xAA",
                                                "\xE2\x97\x98",
                                                "\xE2\x86\x90",
                                                "\xE2\x82\xAC",
                                                "\xC2\x9B",
                                                "\x1B[1;5A",
                                                "\x1B[15;2~",
                                                "\x1B[200~pasted\x1B[201~",
                                                "\x1B[?1;2c",
                                                "\x1B[<0;3;4M",
                                                "\x1BO5P",
                                                "\x1BOz",
                                                "\x1B]0;12 title\x07",
                                                "\x1B]l34\x1B\\",
                                                "\x1BP1$r0m\x1B\\",
                                                "\x1B_5\x07",
                                                "\x1B(B",
                                                "\x1B[1;",
                                                "\x1B[M !!",
                                                "\x1B[I",
                                                "\x1B[O",
                                                "\x1B[24~",
                                                "\x1B[23;5~",
                                                "\x1B[3~",
                                                "\x1B[2~",
                                                "\x1B[1~",
                                                "\x1B[4~",
                                                "\x1B[H",
                                                "\x1B[F",
                                                "\x1BOH",
                                                "\x1BOF",
                                                "\x1B[5~",
                                                "\x1B[6~"};
  return pool;
}

const std::vector<std::string>& knownSequences() {
  // The split literals are needed: a hex escape takes in all hex digits that follow, so "\x1B" and
  // "3" written together would be one escape and not two characters.
  static const std::vector<std::string> pool = {"\x1BOP",
                                                "\x1BOQ",
                                                "\x1BOR",
                                                "\x1BOS",
                                                "\x1B[15~",
                                                "\x1B[17~",
                                                "\x1B[18~",
                                                "\x1B[19~",
                                                "\x1B[20~",
                                                "\x1B[21~",
                                                "\x1B[[A",
                                                "\x1B[[E",
                                                "\x1B[11~",
                                                "\x1B[A",
                                                "\x1B[B",
                                                "\x1B[C",
                                                "\x1B[D",
                                                "\x1BOA",
                                                "\x1BOD",
                                                "\x1BOM",
                                                "\x1BOp",
                                                "\x1BOq",
                                                "\x1BOy",
                                                "\x1Bi",
                                                "\x1Bp",
                                                "\x1BI",
                                                "\x1Bl",
                                                "\x1Bt",
                                                "\x1BT",
                                                "\x1B"
                                                "1",
                                                "\x1B"
                                                "0",
                                                "\x1B"
                                                "5",
                                                "\x1B"
                                                "3",
                                                "\x1B"
                                                "9",
                                                "\x1Bn",
                                                "\x1B",
                                                "\r",
                                                "\n",
                                                "\x7F",
                                                "\x08",
                                                "\t",
                                                "\xC3\xA9",
                                                "\xE2\x96\x91",
                                                "\xC2\xA0",
                                                "y",
                                                "n"};
  return pool;
}

// Every key the program reads, in the headless script notation.
const std::vector<std::string>& anyKeyPool() {
  // "y" is in the pool, so a random key can also confirm the End question and finish a run early.
  static const std::vector<std::string> pool = {
      "0",       "1",       "2",       "3",       "4",      "5",     "6",      "7",
      "8",       "9",       "<Enter>", "<Esc>",   "<BS>",   "<Tab>", "<F1>",   "<F2>",
      "<F3>",    "<F4>",    "<F5>",    "<F6>",    "<F7>",   "<F8>",  "<F9>",   "<F10>",
      "<Left>",  "<Right>", "<Up>",    "<Down>",  "<Home>", "<End>", "<PgUp>", "<PgDn>",
      "<Alt-I>", "<Alt-P>", "<Alt-L>", "<Alt-T>", "<Sp>",   "-",     "/",      "^",
      ",",       ".",       "e",       "x",       "*",      "?",     "+",      "n",
      "N",       "y",       "<255>",   "<128>",   "<1>",    "<127>", "a",      "Z"};
  return pool;
}

// The user at the keyboard: what to send when the program waits in a given context.
class User {
 public:
  // Decisions come from c, the bulk of typed and generated data (matrix cells, long texts,
  // long bursts) from d, so that a fuzzer's input bytes go into choices, not into numbers.
  User(Choices& c, Choices& d, platform::HeadlessBackend& b, std::vector<MatrixName> names,
       RunResult& r)
      : c_(c), d_(d), b_(b), names_(std::move(names)), r_(r) {}

  // A belief and not a fact: the user does not see why an answer was refused. A wrong value only
  // makes the typed rows too long or too short.
  int mOrder = 0;      // the order of M as far as the user knows it
  // 0 means unknown; rowText then types rows of three numbers.
  int entryOrder = 0;  // the order of the matrix being typed
  Kind entryKind = Kind::smallIntegers;
  // Set by the driver. It switches off noise and makes each handler take the shortest way out.
  bool ending = false;  // the run's budget is spent: head for the End confirmation

  // Queues the keys and logs them in the same notation, so the logged input can be played again.
  void keys(const std::string& k) {
    b_.addKeys(k);
    r_.input += k;
  }
  // One call is one burst for the terminal decoder. The log shows it in hex between square
  // brackets, apart from the keys.
  void bytes(const std::string& raw) {
    b_.addBytes(raw);
    r_.bytesSent += static_cast<long>(raw.size());
    r_.input += "[";
    char buf[4];
    for (char ch : raw) {
      // The cast keeps bytes from 0x80 up at two digits; a negative char would be widened and not
      // fit the buffer.
      std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(ch));
      r_.input += buf;
    }
    r_.input += "]";
  }
  // Text typed key by key; '<' is sent as its byte value so that it never reads as a key name.
  void type(const std::string& text) {
    std::string k;
    for (char ch : text) k += ch == '<' ? std::string("<60>") : std::string(1, ch);
    keys(k);
  }

  void act(Context ctx, const Screen& s) {
    // Noise replaces the proper answer and is not added to it, so the same screen is still waiting
    // when the user is asked next.
    if (!ending && c_.percent(noise_)) {
      noise();
      return;
    }
    switch (ctx) {
      case Context::title:
        keys(anyKey());
        break;
      case Context::defineM:
      case Context::defineP:
        define(ctx == Context::defineP);
        break;
      case Context::orderPrompt:
        order();
        break;
      case Context::loadName:
        loadName();
        break;
      case Context::saveName:
        saveName();
        break;
      case Context::powerPrompt:
        power();
        break;
      case Context::picker:
        picker();
        break;
      case Context::endConfirm:
        endConfirm();
        break;
      case Context::anyKey:
        // Mostly Enter, at times a random key, because these screens are meant to go on with any
        // key.
        keys(c_.percent(70) ? "<Enter>" : anyKey());
        break;
      case Context::entry:
        entry(s);
        break;
      case Context::help:
        // Right is listed six times among ten options, so runs get through the thirteen pages
        // before Esc closes the help.
        keys(ending ? "<Esc>"
                    : pick({"<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>",
                            "<Left>", "<Esc>", "x", "<Right><Right><Right><Right>"}));
        break;
      case Context::columnView:
        keys(ending ? "<Esc>"
                    : pick({"<Right>", "<Right>", "<Right>", "<Left>", "<Esc>", "<Esc>", "x"}));
        break;
      case Context::menu:
        menu();
        break;
      case Context::result:
        result();
        break;
      case Context::unknown:
        // A screen that contextOf does not know gets random keys, so the run goes on without a
        // rule for it.
        keys(anyKey());
        break;
    }
  }

  void setNoise(unsigned percent) { noise_ = percent; }

 private:
  std::string pick(std::initializer_list<const char*> options) {
    // All entries are equally likely; repeating an entry in the list is how a caller gives it more
    // weight.
    return *(options.begin() + c_.below(static_cast<unsigned>(options.size())));
  }
  std::string anyKey() {
    const auto& pool = anyKeyPool();
    return pool[c_.below(static_cast<unsigned>(pool.size()))];
  }
  // Most answers end with Enter; some with Esc, or after corrections with Backspace.
  void answer(const std::string& text) {
    // Leaves the box after typing, so a half-finished answer has to be dropped without effect.
    if (c_.percent(8)) {
      type(text);
      keys("<Esc>");
      return;
    }
    if (c_.percent(10) && !text.empty()) {
      // Types two characters too many and erases them again, so what is entered is the intended
      // text, reached through the editing code.
      type(text + "x9");
      keys("<BS><BS>");
      if (c_.percent(30))
        keys("<Left>");  // Left erases in the boxes; a no-key in line input
      else
        keys("");
    } else {
      type(text);
    }
    keys("<Enter>");
  }

  void define(bool pVariant) {
    if (ending) {
      // The dialog for M can go straight to the End confirmation; the one for P takes way 3
      // instead, and the user ends from a later screen.
      keys(pVariant ? "3" : "<F5>");
      return;
    }
    switch (c_.weighted({30, 35, 28, 3, 4})) {
      case 0:
        keys("1");
        // P must have the order of M, so no order is asked for and the user goes by what he knows
        // of M.
        if (pVariant) entryOrder = mOrder;
        break;
      case 1:
        keys("2");
        break;
      case 2:
        keys("3");
        break;
      case 3:
        keys("<F5>");
        break;
      default:
        keys(anyKey());
    }
  }

  void order() {
    if (ending) {
      // Order 2 is the smallest accepted, so a matrix that still has to be typed costs the fewest
      // of the remaining steps.
      answer("2");
      mOrder = entryOrder = 2;
      return;
    }
    if (c_.percent(85)) {
      const int n = c_.percent(40) ? c_.between(2, 5) : c_.between(2, 20);
      // The same number in different spellings: for n = 14 "14", " 14", "+14", "014" and "$E", the
      // last one hexadecimal.
      static const char* const forms[] = {"%d", " %d", "+%d", "0%d", "$%X"};
      char buf[32];
      std::snprintf(buf, sizeof buf, forms[c_.weighted({80, 5, 5, 5, 5})], n);
      answer(buf);
      // Assumes the answer is accepted, although answer may have ended it with Esc.
      mOrder = entryOrder = n;
      entryKind = chooseKind(c_);
      return;
    }
    // Values just outside the range, values around the limits of a signed byte, numbers too long
    // for an integer, and texts that are not whole numbers.
    static const char* const bad[] = {
        "21", "1",   "0",   "-3",  "x", "",    "300", "128", "-129", "99999999999999999999",
        "$",  "$FF", "2.5", "1e1", " ", "5 5", "\xFE"};
    answer(c_.percent(10) ? longText() : bad[c_.below(sizeof bad / sizeof *bad)]);
  }

  std::string longText() {
    std::string t;
    // The length is a decision and comes from c_; the characters are bulk and come from d_.
    for (int i = c_.between(30, 400); i > 0; --i) t += static_cast<char>(d_.between(32, 126));
    return t;
  }

  std::string knownName() {
    const MatrixName& n = names_[c_.below(static_cast<unsigned>(names_.size()))];
    // An order of 0 is not stored, so after a refused name nameOrder_ keeps the 0 its caller set.
    if (n.order > 0) nameOrder_ = n.order;
    return n.name;
  }

  std::string nameToLoad() {
    // Cleared first, so that loadName can tell whether this answer named a loadable file.
    nameOrder_ = 0;
    switch (c_.weighted({60, 8, 4, 4, 4, 3, 3, 3, 3, 3, 2})) {
      case 0:
        return knownName();
      case 1:
        return "*";
      case 2:
        return "?";
      case 3:
        return "R*";
      case 4:
        return "";
      case 5: {
        std::string n = knownName();
        // The names were written in capitals, so this asks for the same file in lower case.
        for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return n;
      }
      case 6:
        return pick({"a/b", "../SCREEN0", "/etc/passwd", "a+b", "NO.PE", "MISSING", "X Y"});
      case 7:
        return knownName() + ".TXT";
      case 8:
        return "ROTATE2.MAT.TOO.LONG.NAME";
      case 9:
        return longText();
      default:
        return std::string(1, static_cast<char>(c_.between(128, 255)));
    }
  }

  void loadName() {
    if (ending) {  // Esc backs out of a box; line input at the cursor knows no Esc
      keys("ROTATE2<Enter>");
      // This answer fits the box and the line input at the cursor alike, so the handler need not
      // know which one it faces.
      return;
    }
    answer(nameToLoad());
    // A loaded M has the file's order; a P of another order than M is refused (error 7).
    if (nameOrder_ > 0 && !inP_) mOrder = nameOrder_;
  }

  void saveName() {
    if (ending) {
      // Esc closes a box, and the Enter after it answers line input at the cursor with an empty
      // name.
      keys("<Esc><Enter>");
      return;
    }
    switch (c_.weighted({40, 15, 10, 8, 8, 5, 5, 5, 4})) {
      case 0:
        // Only six names, so a long run soon saves over its own files.
        answer("S" + std::to_string(c_.between(1, 6)));
        break;
      case 1:
        answer(knownName());  // replaces an existing file, a special file, or is refused
        break;
      case 2:
        answer("");
        break;
      case 3:
        // Saving onto the special files: checkDirectory afterwards accepts a replaced link, but
        // not a changed FIFO, directory or read-only file.
        answer(pick({"RO", "FIFO", "DIRM", "LINKZ", "DANGLE", "LINKR"}));
        break;
      case 4:
        answer(pick({"a+b", "m*", "?", "a/b", "x.y", "  ", "."}));
        break;
      case 5:
        answer(longText());
        break;
      case 6:
        // Several of these are the stems of files already in the directory, so a save that lost
        // its extension would be noticed as a damaged file.
        answer(pick({"POLYNOM", "EIGENVAL", "ZOR", "MAT", "INDICE", "SCREEN0", "INFO1"}));
        break;
      case 7:
        keys("<Esc>");
        break;
      default:
        answer("S1.MAT");
    }
  }

  void power() {
    if (ending) {
      keys("<Esc>");
      return;
    }
    if (c_.percent(85)) {
      // Mostly small exponents, whose results stay readable; one in five covers the whole signed
      // byte, where results overflow easily.
      answer(std::to_string(c_.percent(80) ? c_.between(-6, 12) : c_.between(-128, 127)));
      return;
    }
    answer(pick({"128", "-129", "2.5", "x", "", "$7F", "-$80", "200", "99999999999"}));
  }

  void picker() {
    if (ending) {
      keys("<Esc>");
      return;
    }
    std::string k;
    // The moves and the closing key are queued together, so the list has to handle them without a
    // pause.
    for (int i = c_.between(0, 30); i > 0; --i)
      k += pick({"<Down>", "<Down>", "<Down>", "<Up>", "<PgDn>", "<Home>", "x"});
    k += c_.percent(75) ? "<Enter>" : "<Esc>";
    keys(k);
    // The user does not track which entry was picked, so no order is taken over from it.
    nameOrder_ = 0;
  }

  void endConfirm() {
    if (ending) {
      keys("y");
      return;
    }
    switch (c_.weighted({85, 3, 6, 3, 3})) {
      case 0:
        // Refusing is by far the most frequent answer, otherwise most runs would be over after
        // their first F5.
        keys(c_.percent(50) ? "n" : "N");
        break;
      case 1:
        keys(c_.percent(50) ? "y" : "Y");
        break;
      case 2:
        keys(anyKey() + "n");
        break;
      case 3:
        bytes("\x1Bn");  // Alt+N: an extended key, no answer
        break;
      default:
        keys("<F5><Esc><Enter>N");
    }
  }

  std::string rowText(int row) {
    std::string line;
    const int n = entryOrder > 0 ? entryOrder : 3;
    // A new matrix is made for the first row or when the order has changed. The later rows come
    // from the same grid, so what is typed keeps the structure of its kind.
    if (grid_.size() != static_cast<std::size_t>(n) || row == 1)
      grid_ = makeMatrix(entryKind, n, d_);
    // Once in a while the whole row is a single odd token or a long text in place of n numbers.
    if (c_.percent(8)) return c_.percent(50) ? oddToken(c_) : longText();
    for (int j = 0; j < n; ++j) {
      if (!line.empty()) line += ' ';
      // The row number is read from the screen and may exceed the order the user believes in, so
      // it is kept inside the grid.
      const std::size_t r = static_cast<std::size_t>(std::clamp(row, 1, n) - 1);
      line += d_.percent(5) ? oddToken(d_) : typedNumber(grid_[r][static_cast<std::size_t>(j)]);
    }
    if (c_.percent(5)) line += "   ";
    if (c_.percent(5)) line = "  " + line;
    return line;
  }

  void entry(const Screen& s) {
    // The row being asked for: the highest "[ i] ►" prompt in the entry window.
    int row = 1;
    for (int r = 8; r <= 22; ++r) {
      const std::string_view line = s.row(r);
      // The two characters before the bracket are the row number, so a match closer to the edge
      // than that cannot be a prompt.
      const std::size_t p = line.find("] \x10");
      if (p == std::string_view::npos || p < 2) continue;
      // atoi skips the blank of a one-digit row: "[ 3]" gives " 3" and so 3.
      const int v = std::atoi(std::string(line.substr(p - 2, 2)).c_str());
      row = std::max(row, v);
    }
    if (ending) {
      keys("0<Enter>");
      return;
    }
    if (c_.percent(3)) {
      keys(pick({"<Enter>", "<BS><BS><Enter>", "<F1><Enter>", "<Esc>1<Enter>"}));
      return;
    }
    type(rowText(row));
    // Removes the last character typed, so the last number of the row may change or vanish.
    if (c_.percent(10)) keys("<BS>");
    keys("<Enter>");
  }

  void menu() {
    // Back at the menu no P is being defined any more, so a name loaded from here on is M's again.
    inP_ = false;
    if (ending) {
      keys("<F5>");
      return;
    }
    switch (c_.weighted({62, 4, 5, 4, 5, 3, 6, 4, 1, 4, 2})) {
      case 0: {
        const int op = c_.between(0, 9);
        keys(std::to_string(op));
        // Operation 6 asks for P. Until the menu returns, loadName must not take the order of a
        // loaded file for that of M.
        if (op == 6) inP_ = true;
        break;
      }
      case 1:
        keys("<F1>");
        break;
      case 2:
        keys("<F2>");
        break;
      case 3:
        keys("<F3>");
        break;
      case 4:
        keys("<F4>");
        break;
      case 5:
        keys("<F5>");
        break;
      case 6:
        keys("<F6>");
        break;
      case 7:
        keys(c_.percent(50) ? "<Alt-P>" : "<Alt-I>");
        break;
      case 8:
        keys("<Alt-L>");
        break;
      case 9:
        keys("<Alt-T>");
        break;
      default:
        keys(pick({"<F7>", "<F8>", "<F9>", "<F10>", "x", "<Enter>", "<Esc>"}));
    }
  }

  void result() {
    if (ending) {
      keys("<F5>");
      return;
    }
    // F7, the way back to the menu, has the greatest weight, followed by F10, F4 and F9, so a run
    // visits many operations and does not linger on one result.
    switch (c_.weighted({7, 4, 12, 3, 8, 18, 6, 12, 14, 5, 2, 5})) {
      case 0:
        keys("<F2>");
        break;
      case 1:
        keys("<F3>");
        break;
      case 2:
        keys("<F4>");
        break;
      case 3:
        keys("<F5>");
        break;
      case 4:
        keys("<F6>");
        break;
      case 5:
        keys("<F7>");
        break;
      case 6:
        keys("<F8>");
        break;
      case 7:
        keys("<F9>");
        break;
      case 8:
        keys("<F10>");
        break;
      case 9:
        keys(c_.percent(50) ? "<Alt-P>" : "<Alt-I>");
        break;
      case 10:
        keys("<Alt-L>");
        break;
      default:
        keys(anyKey());
    }
  }

  // What no screen asked for: random keys and bytes, storms, long texts, typeahead.
  void noise() {
    // The weights add up to 100, so each is a percentage of the noise, which itself takes noise_
    // percent of the actions.
    switch (c_.weighted({20, 12, 10, 10, 6, 6, 6, 5, 5, 8, 6, 6})) {
      case 0:
        keys(anyKey());
        break;
      case 1: {  // raw bytes
        std::string b;
        for (int i = c_.between(1, 24); i > 0; --i) b += static_cast<char>(c_.below(256));
        bytes(b);
        break;
      }
      case 2:
        bytes(junkBytes()[c_.below(static_cast<unsigned>(junkBytes().size()))]);
        break;
      case 3: {
        std::string b;
        for (int i = c_.between(1, 6); i > 0; --i)
          b += knownSequences()[c_.below(static_cast<unsigned>(knownSequences().size()))];
        bytes(b);
        break;
      }
      case 4:
        type(longText());
        break;
      case 5: {  // Esc storm, as keys or as bytes (a burst of ESC bytes decodes as it may)
        const int n = c_.between(5, 60);
        if (c_.percent(50)) {
          std::string k;
          for (int i = 0; i < n; ++i) k += "<Esc>";
          keys(k);
        } else {
          // Sent as one burst of equal bytes, unlike the keys above, so the decoder has to sort
          // out where one Esc ends.
          bytes(std::string(static_cast<std::size_t>(n), '\x1B'));
        }
        break;
      }
      case 6: {  // Enter storm
        const int n = c_.between(5, 60);
        std::string k;
        // A few Esc among the Enters let the storm pass screens on which Enter alone does not
        // help.
        for (int i = 0; i < n; ++i) k += c_.percent(90) ? "<Enter>" : "<Esc>";
        keys(k);
        break;
      }
      case 7: {  // one key again and again
        // Drawn once before the loop, so it is the same key each time.
        const std::string k = anyKey();
        std::string all;
        for (int i = c_.between(5, 40); i > 0; --i) all += k;
        keys(all);
        break;
      }
      case 8: {  // a parameterised sequence of any final byte
        const unsigned first = c_.below(300);
        const unsigned second = c_.below(16);
        // The final byte runs from 0x40 to 0x7E, the range that ends such a sequence. With 15, 2
        // and a last draw of 62 the burst is ESC [ 15 ; 2 ~.
        const char final = static_cast<char>(0x40 + c_.below(63));
        std::string b = "\x1B[" + std::to_string(first) + ";" + std::to_string(second) + final;
        bytes(b);
        break;
      }
      case 9: {  // typeahead: several keys of the pool at once
        std::string k;
        for (int i = c_.between(2, 12); i > 0; --i) k += anyKey();
        keys(k);
        break;
      }
      case 10: {  // an Alt or function key as a terminal sends it, with junk around
        // Junk directly before a real key shows whether the decoder finds its way back to the
        // start of the next sequence.
        std::string b = junkBytes()[c_.below(static_cast<unsigned>(junkBytes().size()))];
        b += knownSequences()[c_.below(static_cast<unsigned>(knownSequences().size()))];
        bytes(b);
        break;
      }
      default: {  // a long burst of random bytes with escape sequences inside
        std::string b;
        for (int i = c_.between(50, 1500); i > 0; --i)
          b += d_.percent(5) ? '\x1B' : static_cast<char>(d_.below(256));
        bytes(b);
      }
    }
  }

  Choices& c_;
  Choices& d_;
  platform::HeadlessBackend& b_;
  std::vector<MatrixName> names_;
  RunResult& r_;
  // Only a default; runOnce sets a share for each run.
  unsigned noise_ = 12;
  // The order of the file named last, or 0 when the name was not that of a loadable file.
  int nameOrder_ = 0;
  bool inP_ = false;
  Grid grid_;
};

// The headless backend with the user behind it: each key read that finds nothing queued asks
// the user, every presented screen is matched against the signatures, and the wall time
// between two key reads is measured.
class Driver : public platform::HeadlessBackend {
 public:
  Driver(RunResult& r, int maxActions, bool reactive)
      : r_(r), maxActions_(maxActions), reactive_(reactive) {
    // One flag per signature, set up here because observe indexes it without a check.
    r_.reached.assign(signatures().size(), false);
  }

  int readKey() override {
    // The clocks are read before anything else, so the time spent below on matching screens and
    // choosing keys is not charged to the program.
    const double wall = nowMs(CLOCK_MONOTONIC), cpu = nowMs(CLOCK_THREAD_CPUTIME_ID);
    if (lastWall_ >= 0) {
      // From the end of the previous read to the start of this one: the time the program took to
      // handle one key.
      const double gap = wall - lastWall_;
      if (gap > r_.slowestKeyMs) {
        r_.slowestKeyMs = gap;
        r_.slowestKeyCpuMs = cpu - lastCpu_;
        // observe has not run yet, so context_ is still the screen on which the slow key was read.
        r_.slowestKeyScreen = contextName(context_);
      }
    }
    // Only a newly presented screen is matched again; the program reads many keys without
    // presenting anything new.
    if (presents() != seenPresents_) {
      seenPresents_ = presents();
      observe();
    }
    // Bytes that decode to no key leave the queue empty: the user then acts again.
    while (reactive_ && keysLeft() == 0) {
      // The normal budget: a limit on actions and, for a fuzzer's input, the end of its bytes.
      if (!user_->ending && r_.actions < maxActions_ && !choicesDone()) {
        ++r_.actions;
        user_->act(context_, *screen_);
      } else if (endingSteps_ > 0) {
        // Out of budget: a few more answers that head for the End confirmation.
        user_->ending = true;
        // Counted down here, so a program that does not react to the way out cannot keep the loop
        // going for ever.
        --endingSteps_;
        user_->act(context_, *screen_);
      } else {
        // Leaves the queue empty on purpose: the read below then ends the run as one that waits
        // for keys.
        break;
      }
    }
    // Stored before the read, so that it is also right when the read throws and runOnce asks where
    // the program was waiting.
    contextAtRead_ = context_;
    const int k = HeadlessBackend::readKey();  // throws ScriptExhausted when nothing is left
    lastKey_ = k;
    ++r_.keysRead;
    // Taken after the read, which starts the measurement of the next key.
    lastWall_ = nowMs(CLOCK_MONOTONIC);
    lastCpu_ = nowMs(CLOCK_THREAD_CPUTIME_ID);
    return k;
  }

  // Needed before the first read of a reactive run. Driver and User refer to each other, so one of
  // them has to be handed over later.
  void setUser(User* user) { user_ = user; }
  void setChoicesDone(std::function<bool()> f) { choicesDone = std::move(f); }
  void setEnding(int steps) { endingSteps_ = steps; }
  Context contextAtLastRead() const { return contextAtRead_; }
  int lastKey() const { return lastKey_; }

 private:
  void observe() {
    screen_ = std::make_unique<Screen>(presented());
    context_ = contextOf(*screen_);
    const auto& sigs = signatures();
    const ContextSet here = in({context_});
    // Screens seen once are skipped, so matching gets cheaper as a run goes on.
    for (std::size_t i = 0; i < sigs.size(); ++i)
      if (!r_.reached[i] && (sigs[i].contexts & here) != 0 && sigs[i].seen(*screen_))
        r_.reached[i] = true;
    // Only where results are shown: prompts, error boxes and the entry echo what was typed.
    // The menu shows M in rows 3-9 (below them the value-of-n and name boxes may overflow);
    // the result screens, column views and page pauses show results in rows 1-20.
    const bool results = context_ == Context::result || context_ == Context::columnView ||
                         (context_ == Context::anyKey && !screen_->rowHas(22, "*** "));
    // 0 turns the check off for the contexts where what was typed is echoed.
    const int lastRow = context_ == Context::menu ? 10 : results ? 20 : 0;
    if (!nonNumberReported_ && lastRow > 0 && showsNonNumber(*screen_, lastRow)) {
      // One report per run is enough; the same screen would otherwise be reported at each new
      // presentation.
      nonNumberReported_ = true;
      r_.problems.push_back("a number that is not one on the screen (" +
                            std::string(contextName(context_)) + "):\n" + screenText());
    }
  }

  User* user_ = nullptr;
  RunResult& r_;
  int maxActions_;
  bool reactive_;
  std::function<bool()> choicesDone = [] { return false; };
  int endingSteps_ = 0;
  int seenPresents_ = -1;
  // Starts as a screen of zero bytes, so that act can be given a screen before the first one is
  // presented.
  std::unique_ptr<Screen> screen_ = std::make_unique<Screen>(platform::ScreenBuffer{});
  Context context_ = Context::unknown;
  Context contextAtRead_ = Context::unknown;
  int lastKey_ = -1;
  // A negative time means that no key has been read yet, so there is no gap to measure.
  double lastWall_ = -1, lastCpu_ = 0;
  bool nonNumberReported_ = false;
};

// The command line of a run, and what the user then knows of M.
std::vector<std::string> chooseCommandLine(Choices& c, const std::vector<MatrixName>& names,
                                           User& user) {
  switch (c.weighted({45, 14, 14, 15, 12})) {
    case 0:
      return {};
    case 1:
    case 2: {
      const int n = c.percent(40) ? c.between(2, 5) : c.between(2, 20);
      // Noted before the program starts, because with these arguments the order prompt, where the
      // user would otherwise learn the order, may not appear.
      user.mOrder = user.entryOrder = n;
      user.entryKind = chooseKind(c);
      return {c.percent(50) ? "1" : "3", std::to_string(n)};
    }
    case 3: {
      const MatrixName& n = names[c.below(static_cast<unsigned>(names.size()))];
      // 0 for a file that will be refused, which leaves the order unknown.
      user.mOrder = n.order;
      return {"2", n.name};
    }
    default: {
      static const std::vector<std::vector<std::string>> odd = {
          {"1", "21"}, {"13", "5"},  {"4", "5"},  {"1", "x"},   {"1"},
          {"2"},       {"3", "$14"}, {"3", " 7"}, {"1", "300"}, {"2", "../SCREEN0"},
          {"2", "*"},  {"2", ""},    {"32", "2"}, {"1", "-3"},  {"3", "20", "extra"},
          {"", ""},    {"2", "R?"},  {"1", "$2"}};
      auto args = odd[c.below(static_cast<unsigned>(odd.size()))];
      // "$14" is hexadecimal for 20, the one odd command line here that gives a usable order.
      if (args.size() >= 2 && (args[0][0] == '1' || args[0][0] == '3') && args[1] == "$14")
        user.mOrder = user.entryOrder = 20;
      return args;
    }
  }
}

// A file-size limit for the time of the run: writes beyond it fail as on a full disk (with
// SIGXFSZ ignored, as the terminal program ignores it, so that a write fails instead).
class FileSizeLimit {
 public:
  // A limit of 0 means none, and the destructor then changes nothing either.
  explicit FileSizeLimit(long bytes) : active_(bytes > 0) {
    if (!active_) return;
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lim = old_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
    // one again without privileges.
    lim.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &lim);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    if (!active_) return;
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  // A copy would restore the limit and the handler a second time, possibly in the middle of a run.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  bool active_;
  rlimit old_{};
  void (*oldHandler_)(int) = SIG_DFL;
};

// The program works with bare file names, so the run needs the working directory as the current
// one. It belongs to the whole process and is put back even when an exception passes.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const fs::path& p) : old_(fs::current_path()) { fs::current_path(p); }
  ~CurrentDirectory() { fs::current_path(old_); }

 private:
  fs::path old_;
};

}  // namespace

// Prepares the directory, plays one run and judges it. The order of the draws from c and bulk is
// part of the result: a draw added or moved changes the run that a given seed or input stands for.
RunResult runOnce(const RunOptions& options, Choices& c, Choices& bulk) {
  RunResult r;
  const DirectoryPlan plan = choosePlan(c);
  const std::vector<MatrixName> names =
      prepareDirectory(options.runDir, options.workDir, plan, bulk);
  // Taken after all files are prepared and before the program starts, so each difference found
  // later is the program's work.
  const Snapshot before = takeSnapshot(options.workDir);

  Driver driver(r, options.maxActions, !options.rawBytes);
  User user(c, bulk, driver, names, r);
  driver.setUser(&user);
  const std::vector<std::string> args = chooseCommandLine(c, names, user);
  // Assigned and not appended, so this has to come before anything the user logs.
  r.input = "args:";
  for (const std::string& a : args) r.input += " [" + a + "]";
  r.input += "\ninput: " + std::string(options.rawBytes ? "(raw) " : "");
  driver.setPrinterFails(c.percent(8));
  // The day has 86400000 ms. The time is drawn and not taken from the clock, so a repeated run
  // gets the same one.
  driver.setTimeOfDayMs(bulk.below(86400000u));
  // One run in five is mostly disturbance; the others stay on course long enough to get deep into
  // the program.
  user.setNoise(c.percent(20) ? static_cast<unsigned>(c.between(30, 70))
                              : static_cast<unsigned>(c.between(3, 15)));
  // With 0 steps the run stops at whatever screen the budget ran out on, which tests being left
  // waiting there.
  driver.setEnding(c.percent(85) ? 60 : 0);
  // Only choices taken from input bytes can run out; a generator has no end, and its runs are
  // bounded by maxActions alone.
  if (auto* bc = dynamic_cast<ByteChoices*>(&c); bc != nullptr) {
    driver.setChoicesDone([bc] { return bc->exhausted(); });
    // Raw mode: the rest of the fuzzer's input is the terminal's byte stream, cut into bursts
    // at every byte 0xFE (where the terminal pauses).
    if (options.rawBytes) {
      std::string burst;
      // rest() is taken after the plan, the command line and the settings above have drawn theirs,
      // so those bytes are not sent to the terminal as well.
      for (char ch : bc->rest()) {
        if (ch != '\xFE') {
          burst += ch;
          continue;
        }
        user.bytes(burst);
        burst.clear();
      }
      // The part after the last separator, or all of it when there is none.
      user.bytes(burst);
    }
  }

  {
    // The inner block ends the directory change and the size limit before the results are checked.
    const CurrentDirectory cd(options.workDir);
    const FileSizeLimit limit(plan.fileSizeLimit);
    platform::Backend* previous = &platform::backend();
    platform::installBackend(&driver);
    platform::resetConsole();
    // Copied right after the console was reset, to compare with what is on the screen once the
    // program has ended.
    const platform::ScreenBuffer startScreen = platform::screenBuffer();
    try {
      shell::runProgram(args);
      // The program leaves by an exception, so a plain return is itself a fault of the run.
      r.problems.push_back("runProgram returned");
    } catch (const platform::ProgramEnded& e) {
      if (e.code != 0 || !e.stderrText.empty() || !e.stdoutText.empty())
        r.problems.push_back("ended with code " + std::to_string(e.code) + ": " + e.stdoutText +
                             e.stderrText);
      else if (driver.contextAtLastRead() != Context::endConfirm ||
               (driver.lastKey() != 'y' && driver.lastKey() != 'Y'))
        r.problems.push_back(std::string("ended with 0 but not through the End confirmation (") +
                             contextName(driver.contextAtLastRead()) + ", last key " +
                             std::to_string(driver.lastKey()) + ")");
      else if (driver.presented() != startScreen)
        r.problems.push_back("ended without the start-up screen restored");
      else
        r.end = RunResult::End::confirmed;
    } catch (const platform::ScriptExhausted&) {
      // Running out of keys is a proper end: the program was waiting for input and had not
      // stopped.
      r.end = RunResult::End::waiting;
      r.waitingAt = contextName(driver.contextAtLastRead());
    } catch (const std::exception& e) {
      r.problems.push_back(std::string("exception: ") + e.what());
    } catch (...) {
      r.problems.push_back("unknown exception");
    }
    // driver is a local object, so it must not stay installed after this function returns.
    platform::installBackend(previous);
  }
  // The printer gets plain text: printable characters and line ends.
  for (const char ch : driver.printerText())
    if ((static_cast<unsigned char>(ch) < 32 && ch != '\n') || ch == 127) {
      r.problems.push_back("control character " + std::to_string(static_cast<unsigned char>(ch)) +
                           " sent to the printer");
      // The first offending character is enough; a binary text would otherwise fill the report.
      break;
    }
  checkDirectory(before, takeSnapshot(options.workDir), r.problems, r.newFiles);
  // Comes last because a problem found in the printer text or the directory overrides an end that
  // looked right.
  if (!r.problems.empty()) r.end = RunResult::End::failed;
  return r;
}

RunResult runFuzzInput(const std::uint8_t* data, std::size_t size, const fs::path& runDir,
                       const fs::path& workDir) {
  // Byte 0 selects the mode and the rest are choices. For an empty input the pointer is left
  // alone, since there is nothing to step over.
  ByteChoices choices(size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);
  RunOptions options;
  options.runDir = runDir;
  options.workDir = workDir;
  options.maxActions = 2000;  // the input's length is the bound
  // An odd first byte selects raw mode. The input 01 12 34 is a raw run whose seed, drawn below
  // from the next two bytes, is 0x1234.
  options.rawBytes = size > 0 && (data[0] & 1) != 0;
  // Files, matrix cells and long texts come from a generator seeded by the input, so that the
  // rest of its bytes are the user's decisions.
  std::seed_seq seed{choices.below(1u << 16)};
  RandomChoices bulk(seed);
  RunResult r = runOnce(options, choices, bulk);
  // Both clocks must agree that the key was slow: 3000 ms of wall time with 20 ms of CPU time only
  // means that the machine was busy with something else.
  if (r.slowestKeyMs > 1000 && r.slowestKeyCpuMs > 500) {
    r.problems.push_back("a key waited " + std::to_string(r.slowestKeyMs) + " ms at " +
                         r.slowestKeyScreen);
    // runOnce has already settled the end of the run, so a problem added afterwards has to set it
    // again.
    r.end = RunResult::End::failed;
  }
  return r;
}

}  // namespace program_fuzz
