// The screens of a run: the context of each key read and the signatures of the screens reached.
// The titles of the result screens and the error texts come from the program's own tables
// (shell/operations.h, screen/dialogs.h), so that a changed title changes the signature too.
#include "e2e/program_fuzz/screens.h"

#include <cctype>

#include "screen/dialogs.h"
#include "shell/operations.h"

namespace program_fuzz {

// Screen cells are two bytes wide here: the character is taken from the even offsets and the byte
// after it is skipped. Cell i comes from b[2 * i], so cell 80, the first of the second 80-column
// row, is read from offset 160. The text is one run of 2000 characters, 25 rows of 80, with no
// line breaks.
Screen::Screen(const platform::ScreenBuffer& b) {
  text_.resize(2000);
  for (std::size_t i = 0; i < 2000; ++i) text_[i] = static_cast<char>(b[2 * i]);
}

// True when t appears somewhere without the box line character 0xC4 one or two places before it.
// In "\xC4 Matrix name? " the line stands two places before the M, so that occurrence is passed
// over. The search resumes at p + 1, so a boxed occurrence doesn't hide an unboxed one further on.
bool Screen::hasUnboxed(std::string_view t) const {
  // The p < 2 test has to come first: it keeps p - 1 and p - 2 from going below zero at the start
  // of the text.
  for (std::size_t p = text_.find(t); p != std::string::npos; p = text_.find(t, p + 1))
    if (p < 2 || (text_[p - 1] != '\xC4' && text_[p - 2] != '\xC4')) return true;
  return false;
}

// The enumerator's value is the index, without a range check, so the table has to keep the order
// of Context and grow with it.
const char* contextName(Context c) {
  static const char* const names[] = {"unknown",     "title",      "defineM",  "defineP",
                                      "orderPrompt", "loadName",   "saveName", "powerPrompt",
                                      "picker",      "endConfirm", "anyKey",   "entry",
                                      "help",        "columnView", "menu",     "result"};
  return names[static_cast<int>(c)];
}

namespace {

// Large results share "Main menu" on row 1 with the menu itself, and the F7 key on row 22 tells
// them apart. Tests for the plain menu therefore have to exclude this case.
bool largeResult(const Screen& s) {
  return s.rowHas(1, "Main menu") && s.rowHas(22, "F7: Back");
}

// The small result screens carry their title on row 13, the large ones their heading on row 2
// (matrix results) or in the page frame on row 11 (text results).
int headingRow(const shell::Operation& o) {
  return o.pageFrame ? 11 : 2;
}
bool smallTitle(const Screen& s, std::string_view title) {
  return s.rowHas(1, "Result") && s.rowHas(13, title);
}
bool largeHeading(const Screen& s, std::string_view heading, int row) {
  return s.rowHas(1, "Main menu") && s.rowHas(row, heading);
}
// The basis view's small title holds that of the Jordan form.
bool smallBasis(const Screen& s) {
  // Looked up once, on the first call, and kept for the later ones.
  static const std::string title(shell::operation(shell::kOpBasis).smallTitle);
  return smallTitle(s, title);
}

// Builds the list in a fixed order, which also gives the indexes of screenNames() and Reached.
// Signatures may overlap: a factored polynomial in the small layout also satisfies the plain
// signature of operation 4.
std::vector<Signature> makeSignatures() {
  std::vector<Signature> v;
  // add reads this by reference, so an assignment to scope holds for all signatures added after
  // it, until the next assignment. Moving an add or text line to another group changes its
  // contexts.
  ContextSet scope = 0;
  auto add = [&](std::string name, std::function<bool(const Screen&)> f) {
    v.push_back({std::move(name), scope, std::move(f)});
  };
  auto text = [&](std::string name, std::string t) {
    // t is captured by value because the predicate outlives this call.
    add(std::move(name), [t](const Screen& s) { return s.has(t); });
  };
  scope = in({Context::title});
  add("title", [](const Screen& s) { return s.rowHas(1, "Welcome"); });
  // The prompts for the order and the name are included because the dialog's text may still be on
  // the screen while one of them is the context.
  scope = in({Context::defineM, Context::defineP, Context::orderPrompt, Context::loadName});
  text("definition dialog of M", "SELECT THE WAY TO DEFINE THE MATRIX M");
  text("definition dialog of P", "SELECT THE WAY TO DEFINE THE MATRIX P");
  scope = in({Context::orderPrompt});
  text("prompt: order", " M's  order? ");
  scope = in({Context::loadName});
  // Spacing and frame matter in the name prompts: this one has two blanks between the words, the
  // one after the picker has a single blank and box lines on both sides, and the asked form has no
  // box line before it.
  add("prompt: name to load",
      [](const Screen& s) { return s.rowHas(1, "Define the matrix") && s.has(" Matrix  name? "); });
  text("prompt: name after the picker", "\xC4 Matrix name? \xC4");
  add("asked: name to load", [](const Screen& s) { return s.hasUnboxed("Nome da matrix? "); });
  scope = in({Context::saveName});
  add("prompt: name to save (menu)", [](const Screen& s) {
    return s.rowHas(1, "Main menu") && !largeResult(s) && s.has(" Matrix  name? ");
  });
  add("prompt: name to save (result)", [](const Screen& s) {
    return (s.rowHas(1, "Result") || largeResult(s)) && s.has(" Matrix  name? ");
  });
  text("prompt: Nome da matrix (large similar)", "\xC4 Nome da matrix? \xC4");
  add("asked: name to save", [](const Screen& s) { return s.hasUnboxed("Matrix name? "); });
  scope = in({Context::powerPrompt});
  text("prompt: value of n", " Value of n? ");
  scope = in({Context::endConfirm});
  text("end confirmation", "Are you sure? (y/n)");
  scope = in({Context::entry});
  add("keyboard entry", [](const Screen& s) { return s.rowHas(1, "Keyboard entry"); });
  scope = in({Context::menu});
  add("main menu, M shown", [](const Screen& s) {
    return s.rowHas(1, "Main menu") && !largeResult(s) && !s.has("PRESS [F6]");
  });
  add("main menu, F6 hint", [](const Screen& s) {
    return s.rowHas(1, "Main menu") && !largeResult(s) && s.has("PRESS [F6]");
  });
  text("main menu after F4", " F1: Help  F2: Save    F3: New matrix    F4: Rat.  F5: End");
  scope = in({Context::help});
  for (int page = 1; page <= 13; ++page) {
    // The slash ends the page number, so "Page 1/13" is not found in "Page 11/13".
    const std::string t = "Page " + std::to_string(page) + "/13";
    add("help page " + std::to_string(page),
        [t](const Screen& s) { return s.rowHas(1, "Help") && s.rowHas(1, t); });
  }
  scope = in({Context::picker});
  text("picker", "Matrizes no disco");
  scope = in({Context::columnView});
  add("column view of M", [](const Screen& s) {
    return s.has("Next col") && s.rowHas(1, "Main menu") && !s.rowHas(22, "F7: Back") &&
           s.has("Column");
  });
  add("column view in a result screen", [](const Screen& s) {
    return s.has("Next col") &&
           (s.rowHas(1, "Result") || s.rowHas(22, "F7: Back") || !s.rowHas(2, "Matrix M"));
  });
  scope = in({Context::anyKey});
  add("page pause", [](const Screen& s) {
    // The title screen is kept out here, as contextOf also tests for "Welcome" before the any-key
    // text.
    return s.has("Press any key to continue") && !s.rowHas(1, "Welcome");
  });

  scope = in({Context::result});
  // The result screens, small and large layout.
  add("result 0 small",
      [](const Screen& s) { return s.rowHas(1, "Result") && s.has("Rank of M = "); });
  add("result 0 large", [](const Screen& s) { return largeResult(s) && s.has("Rank of M = "); });
  // Operations 1 to 9 by the titles of the operation table.
  for (int op = 1; op <= 9; ++op) {
    const shell::Operation& o = shell::operation(op);
    const std::string n = std::to_string(op);
    const std::string small(o.smallTitle), large(o.largeHeading);
    const int row = headingRow(o);
    // Without the smallBasis test, the basis view would also count as the Jordan form's result,
    // since its title contains that one.
    add("result " + n + " small",
        [small](const Screen& s) { return smallTitle(s, small) && !smallBasis(s); });
    add("result " + n + " large",
        [large, row](const Screen& s) { return largeHeading(s, large, row) && largeResult(s); });
  }
  add("basis view small", smallBasis);
  const shell::Operation& basis = shell::operation(shell::kOpBasis);
  add("basis view large", [heading = std::string(basis.largeHeading), row = headingRow(basis)](
                              const Screen& s) { return largeHeading(s, heading, row); });
  // Operation 4, the characteristic polynomial, after F10 has factored it.
  const shell::Operation& polynomial = shell::operation(4);
  // The opening "(x " of a factor is what separates the factored form from the plain polynomial
  // under the same title.
  add("factored polynomial small", [title = std::string(polynomial.smallTitle)](const Screen& s) {
    return smallTitle(s, title) && s.has("P(x) = ") && s.has("(x ");
  });
  add("factored polynomial large", [heading = std::string(polynomial.largeHeading),
                                    row = headingRow(polynomial)](const Screen& s) {
    return largeHeading(s, heading, row) && s.has("P(x) = ") && s.has("(x ");
  });
  text("diagonalizable small", " THE MATRIX CAN BE DIAGONALIZED ");
  text("diagonalizable large", " M CAN BE DIAGONALIZED ");
  // contextOf has to recognise these notices too, by the same words, or they would be looked for
  // under another context.
  scope = in({Context::anyKey});
  text("notice: no inverse", "MATRIX WITHOUT INVERSE");
  text("notice: P has no inverse", "THE MATRIX P HAS NO INVERSE");
  text("notice: no real eigenvalues small", "NO REAL EIGENVALUES ");
  text("notice: no real eigenvalues large", "THERE ARE NOT REAL EIGENVALUES");
  text("notice: result out of range", "RESULT OUT OF RANGE");
  for (int code = 1; code <= 11; ++code) {
    const std::string t(screen::errorText(code));
    add("error " + std::to_string(code), [t](const Screen& s) { return s.rowHas(22, t); });
  }
  // The match stops after "in " because what follows names the entry at fault and varies.
  add("entry error: zero denominator",
      [](const Screen& s) { return s.rowHas(22, "*** ERROR: Zero denominator in "); });
  add("entry error: base not positive",
      [](const Screen& s) { return s.rowHas(22, "*** ERROR: Base not positive in "); });
  add("entry error: value out of range",
      [](const Screen& s) { return s.rowHas(22, "*** ERROR: Value out of range in "); });
  return v;
}

}  // namespace

// The first match wins, so the order of the tests matters: prompts and boxes come before the
// screens they are drawn over. With the end question open over the main menu, both texts are
// present and endConfirm is returned.
Context contextOf(const Screen& s) {
  // Nothing is drawn over a help page, and its text names the keys of every other screen.
  if (s.rowHas(1, "Help") && s.rowHas(1, "/13")) return Context::help;
  if (s.has("Are you sure? (y/n)")) return Context::endConfirm;
  if (s.rowHas(22, "*** ")) return Context::anyKey;  // an error box on the status line
  if (s.has("Matrizes no disco")) return Context::picker;
  if (s.has("Next col")) return Context::columnView;  // its key bar also says "ESC: Back"
  if (s.has("ESC: Back")) {
    if (s.has(" M's  order? ")) return Context::orderPrompt;
    if (s.has(" Value of n? ")) return Context::powerPrompt;
    if (s.rowHas(1, "Define the matrix") || s.has("\xC4 Matrix name? ")) return Context::loadName;
    // What is left with an ESC key is a save prompt, including the boxed "Nome da matrix?", which
    // hasUnboxed would reject below.
    return Context::saveName;
  }
  if (s.hasUnboxed("Nome da matrix? ")) return Context::loadName;
  if (s.hasUnboxed("Matrix name? ")) return Context::saveName;
  if (s.rowHas(1, "Welcome")) return Context::title;
  if (s.has("Press any key to continue")) return Context::anyKey;
  if (s.has("MATRIX WITHOUT INVERSE") || s.has("NO REAL EIGENVALUES") ||
      s.has("THERE ARE NOT REAL EIGENVALUES") || s.has("THE MATRIX P HAS NO INVERSE") ||
      s.has("RESULT OUT OF RANGE"))
    return Context::anyKey;
  if (s.rowHas(1, "Keyboard entry")) return Context::entry;
  // Both dialogs have the same row 1, so the P text decides and anything else counts as M.
  if (s.rowHas(1, "Define the matrix"))
    return s.has("SELECT THE WAY TO DEFINE THE MATRIX P") ? Context::defineP : Context::defineM;
  // Must stay ahead of the menu test, which a large result would also pass.
  if (s.rowHas(1, "Result") || largeResult(s)) return Context::result;
  if (s.rowHas(1, "Main menu")) return Context::menu;
  return Context::unknown;
}

// Built on the first call and unchanged afterwards, so references and indexes into it stay valid.
const std::vector<Signature>& signatures() {
  static const std::vector<Signature> all = makeSignatures();
  return all;
}

// The rows below the results are left out: a long text typed into a prompt box
// there overflows the box while it is typed, and may say anything.
bool showsNonNumber(const Screen& s, int lastRow) {
  // Takes rows 1 to lastRow: 21 gives the first 1680 characters.
  const std::string_view t =
      std::string_view(s.text()).substr(0, static_cast<std::size_t>(lastRow) * 80);
  // The cast is needed because isalpha is undefined for negative values, which box characters can
  // have where char is signed.
  const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t i = 0; i + 3 <= t.size(); ++i) {
    std::string w;
    for (std::size_t k = 0; k < 3; ++k)
      w += static_cast<char>(std::tolower(static_cast<unsigned char>(t[i + k])));
    if (w != "nan" && w != "inf") continue;
    // A letter on either side makes it part of a word: "information" is skipped, while "-inf" and
    // "NaN" between blanks are reported.
    if ((i > 0 && letter(t[i - 1])) || (i + 3 < t.size() && letter(t[i + 3]))) continue;
    return true;
  }
  return false;
}

// Names follow the order of signatures(), so entry i here, and in a Reached vector, belongs to
// signature i.
const std::vector<std::string>& screenNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const Signature& s : signatures()) n.push_back(s.name);
    return n;
  }();
  return names;
}

}  // namespace program_fuzz
