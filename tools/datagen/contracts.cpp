// datagen/contracts.cpp: the checks of what the program writes over its pictures: fixed
// texts, windows in given colours, the cells the shading reaches, help page numbers.
#include "datagen/contracts.h"

#include <string>

#include "platform/cp437.h"

namespace datagen {
namespace {

constexpr std::uint8_t kShadeBlock = 178;  // the block the title's shading looks for

// `col` and `row` count from 1 and give the cell where the text begins. Because the text is ASCII,
// its bytes can be compared directly with the code page 437 bytes of the picture.
struct TextRule {
  std::string_view picture;
  int col, row;
  std::string_view text;  // ASCII
};

// Areas the program clears or writes in fixed colours: the picture must already show them so,
// blank where `blank` is set, or the screen changes colour under the user's eyes.
struct AreaRule {
  std::string_view picture;
  // All four bounds are inclusive.
  int left, top, right, bottom;
  std::uint8_t attr;
  bool blank;
  std::string_view role;
};

// Blanks and spelling are compared byte for byte, so a text here and the one in its picture must
// be changed together.
constexpr TextRule kTexts[] = {
    {"SCREEN1", 11, 22, kMenuKeyBar},
    {"SCREEN3", 16, 9, "       SELECT THE WAY TO DEFINE THE MATRIX M      "},
    {"SCREEN3", 16, 12, "   [1] The matrix will be entered by keyboard     "},
    {"SCREEN3", 16, 14, "   [2] The matrix will be loaded from disk        "},
    {"SCREEN3", 16, 16, "   [3] The matrix will be generated ramdomly      "},
};

// Bars and title rows have `blank` false because they already hold text; only their colours are
// fixed.
constexpr AreaRule kAreas[] = {
    {"SCREEN1", 11, 3, 69, 9, attribute(1, 7), true, "the matrix window"},
    {"SCREEN1", 11, 22, 69, 22, attribute(7, 0), false, "the key bar"},
    {"SCREEN2", 11, 6, 69, 12, attribute(2, 0), true, "the matrix area"},
    {"SCREEN2", 10, 13, 71, 13, attribute(1, 7), false, "the title row"},
    {"SCREEN2", 11, 14, 69, 20, attribute(2, 7), true, "the result area"},
    {"SCREEN2", 10, 22, 71, 22, attribute(7, 0), false, "the status line"},
    {"SCREEN3", 11, 22, 69, 22, attribute(7, 0), false, "the status line"},
    {"SCREEN4", 5, 8, 70, 22, attribute(1, 7), true, "the entry window"},
};

// Searches one row at a time, so a phrase broken over two rows is not found.
bool contains(const Image& image, std::string_view text) {
  for (int row = 1; row <= kRows; ++row)
    if (textAt(image, 1, row, kCols).find(text) != std::string::npos) return true;
  return false;
}

std::string cell(int col, int row) {
  return "column " + std::to_string(col) + ", row " + std::to_string(row);
}

void checkShading(std::string_view name, const Image& image, Diagnostics& diag) {
  // The shading scans the bytes 0..3836 of the screen, attribute bytes too, and darkens the
  // cell one row down and one column right of each block.
  int blocks = 0;
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= kCols; ++col) {
      // The attribute is tested before the character and on its own, so one cell can yield two
      // errors.
      if (attrAt(image, col, row) == kShadeBlock)
        diag.error(name, "attribute 178 at " + cell(col, row) +
                             " would be taken for a shaded block; use other colours there");
      if (charAt(image, col, row) != kShadeBlock) continue;
      ++blocks;
      // The last scanned byte, 3836, is the cell at column 79, row 24: (23 * 80 + 78) * 2. Column
      // 80 of that row lies at 3838, out of reach, so it must be caught here before the general
      // test for column 80.
      if (row == kRows || (row == kRows - 1 && col == kCols))
        diag.error(name, "a block at " + cell(col, row) + " is never shaded");
      else if (col == kCols)
        diag.error(name, "a block at " + cell(col, row) +
                             " would cast its shadow onto column 1 two rows down");
    }
  if (blocks == 0) diag.error(name, "the title has no blocks (character 178) to shade");
}

}  // namespace

bool checkPictureContract(std::string_view name, const Picture& picture, Diagnostics& diag) {
  // `diag` may already hold errors of other pictures, so the verdict rests on whether the count
  // has grown. A name that matches no rule passes.
  std::size_t errorsBefore = diag.errors.size();
  const Image& image = picture.colour;
  for (const TextRule& r : kTexts) {
    if (r.picture != name) continue;
    // textAt stops at column 80, so a text running over the edge comes back shorter and counts as
    // different.
    std::string found = textAt(image, r.col, r.row, static_cast<int>(r.text.size()));
    if (found != r.text)
      diag.error(name, "at " + cell(r.col, r.row) + " the program expects \"" +
                           std::string(r.text) + "\", the picture has \"" +
                           platform::cp437ToUtf8(found) + "\"");
  }
  for (const AreaRule& a : kAreas) {
    if (a.picture != name) continue;
    // One error per area is enough: a wrongly coloured matrix window on SCREEN1 would otherwise
    // report 59 * 7 = 413 cells.
    bool reported = false;
    for (int row = a.top; row <= a.bottom && !reported; ++row)
      for (int col = a.left; col <= a.right && !reported; ++col) {
        // The whole attribute byte is compared, including bit 7, although the message below shows
        // only background and foreground: 0x17 reads as background 1, foreground 7.
        bool wrongAttr = attrAt(image, col, row) != a.attr;
        bool notBlank = a.blank && charAt(image, col, row) != ' ';
        if (!wrongAttr && !notBlank) continue;
        char want[64];
        std::snprintf(want, sizeof want, "background %d, foreground %d%s", (a.attr >> 4) & 7,
                      a.attr & 15, a.blank ? ", blank" : "");
        diag.error(name, std::string(a.role) + " (columns " + std::to_string(a.left) + "-" +
                             std::to_string(a.right) + ", rows " + std::to_string(a.top) + "-" +
                             std::to_string(a.bottom) + ") must be " + want + "; " +
                             cell(col, row) + " is not");
        reported = true;
      }
  }
  if (name == "SCREEN0") checkShading(name, image, diag);
  if (name == "SCREEN5" && !contains(image, "Press any key"))
    diag.error(name, "the second title waits for a key: it must say \"Press any key\"");
  if (name.substr(0, 4) == "INFO") {
    // The number is taken from the file name: INFO4 must show "Page 4/13".
    std::string page = "Page " + std::string(name.substr(4)) + "/13";
    if (!contains(image, page))
      diag.error(name, "a help page names its number: \"" + page + "\" is missing");
    if (!contains(image, "Esc")) diag.error(name, "a help page names its keys: \"Esc\" is missing");
  }
  return diag.errors.size() == errorsBefore;
}

}  // namespace datagen
