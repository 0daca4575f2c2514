// The operation table: every text and number that tells the result screens apart, for the ten
// operations of the main menu and the basis view reached from the Jordan screen.
#include "shell/operations.h"

#include "shell/result_cache.h"
#include "shell/result_screens.h"

namespace shell {
namespace {

// An operation number is the index of a row in one constant table, and the functions at the end
// turn that number into a row, a title or a key bar. Status texts have a table of their own,
// indexed by StatusText, whose order differs from that of the operations: eigenvalues are
// operation 3 but status 5. Titles are built as new strings because one operation carries an
// exponent; the other texts are views of literals, so nobody has to free or copy them.
constexpr std::string_view kFormatInverse =
    " Formating matrix elements...        "
    "                        ";
constexpr std::string_view kFormatTriangular =
    " Formating the elements of the matrix..."
    "                    ";
constexpr std::string_view kFormatElements =
    " Formating the elements of the matrix..."
    "                     ";
constexpr std::string_view kFormatCoefficients =
    " Formating the coefficients... "
    "                              ";
constexpr std::string_view kFormatEigenvalues =
    " Formating the eigenvalues...  "
    "                              ";

// The literals are split in two, so their width is hard to see; these checks stop the build when a
// new wording is not padded again. The triangular text is one blank shorter than kFormatElements,
// so the two are not interchangeable.
static_assert(kFormatInverse.size() == 61 && kFormatTriangular.size() == 60);
static_assert(kFormatElements.size() == 61 && kFormatCoefficients.size() == 61);
static_assert(kFormatEigenvalues.size() == 61);

constexpr std::string_view kSaveTitle = " Matrix  name? ";
// Only the similar matrix row uses this prompt; the other rows carry kSaveTitle.
constexpr std::string_view kSaveTitleSimilar = " Nome da matrix? ";

// Shared by the determinant, minimal polynomial and eigenvector rows, so a key added for one of
// them appears on all three.
constexpr std::string_view kSmallBarDeterminant =
    "    F3: New matrix     F4: Rat.     F7: Back      F5: End    ";
constexpr std::string_view kSmallBarSave =
    " F2: Save   F3: New matrix   F4: Rat.  F7: Back   F8: Switch ";
constexpr std::string_view kLargeBarSave =
    " F2: Save  F3: New matrix  F4: Rat.  F7: Back  F8: Switch ";
constexpr std::string_view kLargeBarText =
    "   F3: New matrix     F4: Rat.    F7: Back      F5: End   ";
// Serves both the Jordan form and its basis view in the large layout.
constexpr std::string_view kLargeBarJordan =
    " F3: New matrix  F4: Rat. F7: Back  F8: Switch F10: Basis ";

using K = ResultKind;
using S = StatusText;

// The position of a row is its operation number: menu key 5 runs the sixth row, M^n. Fields are
// filled by position, and swapping two neighbouring flags still compiles, so check a changed row
// against the order in Operation. A row left out at the end would be filled with empty texts and a
// null run, without an error.
const std::array<Operation, kOperationCount> kOperations = {{
    {kSlotDetRank, K::Text, "", "", " DETERMINANT/RANK ", false, S::Determinant,
     kSmallBarDeterminant, kLargeBarText, "", false, true, false, kSaveTitle, true, false,
     runDeterminantScreen},
    {kSlotInverse, K::Matrix, " INVERSE MATRIX OF M ", " INVERSE MATRIX OF M ",
     " INVERSE MATRIX OF M ", false, S::Inverse, kSmallBarSave,
     " F2: Save  F3: New matrix   F4: Rat. F7: Back  F8: Switch ", kFormatInverse, false, true,
     true, kSaveTitle, false, false, runInverseScreen},
    {kSlotTriangular, K::Matrix, " TRIANGULAR FORM OF M ", " TRIANGULAR FORM OF M ",
     " TRIANGULAR FORM OF M ", false, S::Triangular, kSmallBarSave, kLargeBarSave,
     kFormatTriangular, false, true, false, kSaveTitle, false, false, runTriangularScreen},
    {kSlotEigenvalues, K::Text, " EIGENVALUES ", " Eigenvalues ", " EIGENVALUES ", false,
     S::Eigenvalues, "  F2: Save   F3: New matrix    F4: Rat.  F5: End   F7: Back  ",
     " F2: Save  F3: New matrix  F4: Rat. F7: Back  F10: Again  ", "", false, false, false,
     kSaveTitle, true, false, runEigenvalueScreen},
    {kSlotCharPolynomial, K::Text, " CHARACTERISTIC POLYNOMIAL ", " Characterist polynomial ",
     " CHARACTERISTIC POLYNOMIAL ", false, S::CharPolynomial,
     " F2: Save   F3: New matrix   F4: Rat.  F7: Back  F10: Factor ",
     " F2: Save  F3: New matrix  F4: Rat. F7: Back  F10: Factor ", kFormatCoefficients, false,
     false, false, kSaveTitle, true, false, runCharPolynomialScreen},
    {kSlotPower, K::Matrix, " M ^ ", " MATRIX M ^ ", " MATRIX M ^ ", true, S::None,
     " F2: Save   F3: New matrix  F4: Rat.  F7: Back    F8: Switch ", kLargeBarSave,
     kFormatElements, false, false, false, kSaveTitle, false, false, runPowerScreen},
    {kSlotSimilar, K::Matrix, " SIMILAR MATRIX TO M ", " MATRIX SIMILAR TO M ",
     " MATRIX SIMILAR TO M ", false, S::Similar, kSmallBarSave, kLargeBarSave, kFormatElements,
     true, false, false, kSaveTitleSimilar, false, true, runSimilarScreen},
    {kSlotMinimal, K::Text, " MINIMAL POLYNOMIAL ", " Minimal polynomial ", " MINIMAL POLYNOMIAL ",
     false, S::Minimal, kSmallBarDeterminant,
     " F3: New matrix  F4: Rat.  F7: Back  F5: End  F10: Again  ", kFormatEigenvalues, false, false,
     false, kSaveTitle, true, false, runMinimalScreen},
    {kSlotEigenvectors, K::Text, " EIGENVECTORS ", " Real eigenvectors ", " EIGENVECTORS ", false,
     S::None, kSmallBarDeterminant, kLargeBarText, "", false, false, false, kSaveTitle, true, false,
     runEigenvectorScreen},
    {kSlotJordan, K::Matrix, " JORDAN FORM ", " JORDAN FORM OF M ", " JORDAN FORM OF M ", false,
     S::Jordan, " F3: New matrix  F4: Rat.  F7: Back   F8: Switch  F10: Basis ", kLargeBarJordan,
     kFormatElements, true, false, false, kSaveTitle, false, false, runJordanScreen},
    {kSlotJordanBasis, K::Matrix, " BASIS RELATED TO JORDAN FORM OF M ",
     " Basis related to Jordan form of M ", " BASIS RELATED TO JORDAN FORM ", false, S::JordanBasis,
     " F3: New matrix   F4: Rat.  F7: Back  F8: Switch  F5: End   ", kLargeBarJordan, "", false,
     false, false, kSaveTitle, true, false, nullptr},
}};

struct StatusPair {
  std::string_view small, large;
};

// Rows follow the order of StatusText, which nothing checks: Minimal has the value 6 and must find
// its text in row 6. None comes last in the enumeration and has no row.
const std::array<StatusPair, 10> kStatus = {{
    {" Calculating the determinant...                              ",
     " Calculating the determinant...                           "},
    {" Calculating the rank...                                     ",
     " Calculating the rank...                                  "},
    {" Calculating the inverse matrix...                           ",
     " Calculating the inverse matrix...                        "},
    {" Calculating a triangular form...                            ",
     " Calculating a triangular form...                        "},
    {" Calculating the characteristic polynomial...                ",
     " Calculating the characteristic polynomial...             "},
    {" Calculating the eigenvalues...                              ",
     " Calculating the eigenvalues...                           "},
    {" Calculating the minimal polynomial...                       ",
     " Calculating the minimal polynomial...                    "},
    {" Calculating the Jordan form...                              ",
     " Calculating the Jordan form...                           "},
    {" Calculating Jordan form's basis...                          ",
     " Calculating the basis related to Jordan form...          "},
    {" Calculating a similar matrix to M...                     ",
     " Calculating a similar matrix to M...                     "},
}};

// Adds the exponent and the closing text only where the row takes a power; elsewhere both are
// ignored, so the Jordan screen can pass 0 for its basis titles. With n = -2 the small title " M ^
// " becomes " M ^ -2 ".
std::string withPower(int op, std::string_view title, int power, std::string_view after) {
  std::string text(title);
  if (operation(op).takesPower) text += std::to_string(power) + std::string(after);
  return text;
}

}  // namespace

// A number outside the table, such as -1 or 11, yields row 0, so the reference is valid for every
// argument.
const Operation& operation(int op) {
  return kOperations[static_cast<std::size_t>(op < 0 || op >= kOperationCount ? 0 : op)];
}

// Unlike operation(), gives null rather than row 0 for a number outside the table, so that a wrong
// number opens no screen. The basis view, 10, is inside the table but has a null run and gives
// null as well; a caller that gets a row can therefore call its run unchecked.
const Operation* menuOperation(int op) {
  if (op < 0 || op >= kOperationCount) return nullptr;
  const Operation& entry = kOperations[static_cast<std::size_t>(op)];
  return entry.run != nullptr ? &entry : nullptr;
}

// None has the value 10, one past the last row, so it must return its empty view before the table
// is indexed.
std::string_view statusText(StatusText which, bool large) {
  if (which == StatusText::None) return {};
  const StatusPair& p = kStatus[static_cast<std::size_t>(which)];
  return large ? p.large : p.small;
}

// The blank after the exponent matches the blank that ends the other small titles in the table. It
// counts in the width when a screen centres the title: the basis title has 35 characters, so the
// Jordan screen starts it at column (62 - 35) / 2 = 13.
std::string smallTitle(int op, int power) {
  return withPower(op, operation(op).smallTitle, power, " ");
}

// No blank follows the exponent here: n = 3 gives " MATRIX M ^ 3".
std::string largeHeading(int op, int power) {
  return withPower(op, operation(op).largeHeading, power, "");
}

// Kept apart from largeHeading because the wording can differ, as in " EIGENVALUES " on paper and
// " Eigenvalues " on the screen.
std::string printTitle(int op, int power) {
  return withPower(op, operation(op).printTitle, power, "");
}

// Goes through operation(), so a number outside the table gets the key bar of operation 0.
std::string_view keyBar(int op, bool large) {
  return large ? operation(op).largeKeyBar : operation(op).smallKeyBar;
}

}  // namespace shell
