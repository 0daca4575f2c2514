// shell/operations.h: the table of the result screens' operations 0..9 and the basis view 10,
// the one place that knows each operation's titles, key bars, status texts, format texts, cache
// slot and the screen it opens. The views are handed the texts they draw; no other module knows
// the numbers.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace shell {

struct ScreenContext;  // result_screens.h
// Runs the result screen of one operation.
using ScreenRun = void (*)(const ScreenContext&);

// The texts written on the status line while a result is computed.
enum class StatusText {
  Determinant,
  Rank,
  Inverse,
  Triangular,
  CharPolynomial,
  Eigenvalues,
  Minimal,
  Jordan,
  JordanBasis,
  Similar,  // large layout only
  None,
};
std::string_view statusText(StatusText which, bool large);

enum class ResultKind { Text, Matrix };

struct Operation {
  int slot;  // ResultCache slot
  ResultKind kind;
  std::string_view smallTitle;       // over the small result area; empty: none
  std::string_view largeHeading;     // in a page frame, or as the top line of a green panel
  std::string_view printTitle;       // heads the printed result
  bool takesPower;                   // M^n: the menu asks n first; n follows each title (and
                                     // a blank the small one)
  StatusText status;                 // while the operation's own slot is computed
  std::string_view smallKeyBar;      // 61 characters (60 for the basis view)
  std::string_view largeKeyBar;      // 58 characters
  std::string_view smallFormatting;  // F4 status text in the small layout; empty: none
  bool smallF4Clears;                // rational reset after the small F4 redraw
  bool f6Clears;                     // rational reset after F6 in the large layout
  bool f9Clears;                     // rational reset after F9 in the large layout
  std::string_view largeSaveTitle;   // F2 name prompt in the large layout
  bool pageFrame;                    // large layout: page frame and grey result area
  bool framesItself;                 // small layout: the screen draws its own frame, once its
                                     // second matrix is known
  ScreenRun run;                     // the screen the main menu opens; null for the basis view,
                                     // which the Jordan screen opens
};

constexpr int kOperationCount = 11;  // menu digits 0..9, and 10: the basis of the Jordan form
constexpr int kOpBasis = 10;

// Entry op, or that of operation 0 for a number outside 0..10.
const Operation& operation(int op);
// The entry of menu digit op, or null when op opens no screen from the menu.
const Operation* menuOperation(int op);

// The titles with n (the `power` of the settings) filled in where the operation carries it.
std::string smallTitle(int op, int power);
std::string largeHeading(int op, int power);
std::string printTitle(int op, int power);
std::string_view keyBar(int op, bool large);

}  // namespace shell
