// screen/dialogs.cpp: the boxes, prompts and messages that every screen shares, in fixed
// places and colours, and the numbered error texts.
#include "screen/dialogs.h"

#include <array>
#include <memory>

#include "platform/keys.h"
#include "platform/platform.h"
#include "screen/glyphs.h"

namespace screen {
namespace {

using namespace screen::glyph;

using platform::Key;
namespace keys = platform::keys;

constexpr char kBell = 7;

// Texts are length-prefixed strings of at most 255 characters; the prompt stops growing there.
constexpr std::size_t kMaxText = 255;

// The position is the error number: code n is entry n - 1, so a new text goes at the end, and
// kPrinterNotReady must keep pointing at its entry.
constexpr std::array<std::string_view, 11> kErrors = {
    "*** WRITING ERROR *** ",
    "*** READING ERROR *** ",
    "*** ERROR: File not found (MAT) ***",
    "*** ERROR: Integer number espected ***",
    "*** ERROR: Invalid value ***",
    "*** ERROR: Invalid character in file name ***",
    "*** ERROR: Different matrices orders ***",
    "*** ERROR: I can't calculate Jordan form in this case ***",
    "*** ERROR: I can't calculate the basis in this case ***",
    "*** ERROR: The P matrix has no inverse ***",
    "*** ERROR: Printer not ready ***",
};

// This title and the three options are 50 characters each; written from column 2, they cover
// columns 2-51 of the dialog's 53-column window.
constexpr std::string_view kPTitle = "       SELECT THE WAY TO DEFINE THE MATRIX P      ";
constexpr std::string_view kOption1 = "   [1] The matrix will be entered by keyboard     ";
constexpr std::string_view kOption2 = "   [2] The matrix will be loaded from disk        ";
constexpr std::string_view kOption3 = "   [3] The matrix will be generated ramdomly      ";

// Coordinates count from the corner of the current window, so setWindow has to come first.
void writeAt(int col, int row, std::string_view text) {
  platform::gotoXY(col, row);
  platform::write(text);
}

// The 27-column frame of the End confirmation, the notice and the prompt: rows 1-3 of a window
// 29 columns wide, with `top` as the first row (the caller builds the titled top edges).
void drawSmallBox(std::string_view top, std::string_view bottom) {
  writeAt(1, 1, top);
  writeAt(1, 2, std::string(1, kVertical) + blanks(25) + kVertical);
  writeAt(1, 3, bottom);
}

std::string plainBottom() {
  return std::string(1, kBottomLeft) + repeatChar(25, kHorizontal) + kBottomRight;
}

// The blanks go first so that a character just deleted disappears; writing the text last leaves
// the cursor behind it for the next key.
void redrawField(const std::string& text) {
  writeAt(10, 2, blanks(9));
  writeAt(10, 2, text);
}

}  // namespace

std::string repeatChar(int n, char ch) {
  // Paddings computed from a title that is too long come out negative and give an empty string
  // here.
  if (n <= 0) return {};
  return std::string(static_cast<std::size_t>(n > 100 ? 100 : n), ch);
}

std::string blanks(int n) {
  return repeatChar(n, ' ');
}

std::string_view errorText(int code) {
  // An unknown code gives an empty text, which showError turns into a blank bar that still waits
  // for a key.
  if (code < 1 || code > static_cast<int>(kErrors.size())) return {};
  return kErrors[static_cast<std::size_t>(code - 1)];
}

void confirmEnd(int x, int y, int background, int startRow, const ScreenImage& restoreImage,
                const CellOrder& order, const ScreenImage& finalImage) {
  platform::setWindow(x, y, x + 28, y + 2);
  platform::setColours(background, 0);
  const std::string rule = repeatChar(10, kHorizontal);
  drawSmallBox(std::string(1, kTopLeft) + rule + " END " + rule + kTopRight, plainBottom());
  writeAt(4, 2, "Are you sure? (y/n) ");
  Key key;
  do {
    key = platform::readWholeKey();  // an extended key is not an answer
  } while (!key.isChar('y') && !key.isChar('Y') && !key.isChar('n') && !key.isChar('N'));
  platform::write(static_cast<char>(key.code));
  if (key.isChar('n') || key.isChar('N')) {
    // Only the cells come back: the window stays on the small box and the colours stay changed, so
    // the caller sets its own again.
    showImage(restoreImage);
    return;
  }
  dissolveInOrder(finalImage, order);
  // The window is still the small box; it must be the whole screen before startRow - 1 can be used
  // as a screen row. A startRow of 1 has no row above it, and the cursor is then not moved.
  platform::setWindow(1, 1, platform::kScreenCols, platform::kScreenRows);
  if (startRow - 1 >= 1) platform::gotoXY(1, startRow - 1);
  platform::endProgram(0);
}

void showStatusMessage(std::string_view message, int layout) {
  platform::write(kBell);
  // One column less than the window (59 or 62 columns), so that a full bar never reaches the last
  // column. Any layout other than 1 counts as 2.
  const int width = layout == 1 ? 58 : 61;
  if (layout == 1) {
    platform::setWindow(11, 22, 69, 22);
  } else {
    platform::setWindow(10, 22, 71, 22);
  }
  platform::setColours(7, 128);
  // A longer text would wrap in the one-row window and scroll itself away.
  if (message.size() > static_cast<std::size_t>(width)) message = message.substr(0, width);
  const int length = static_cast<int>(message.size());
  // An odd remainder goes to the right: 28 characters in layout 2 get (61 - 28) / 2 = 16 blanks
  // before and 17 after, which together overwrite the whole bar.
  const int lead = (width - length) / 2;
  platform::gotoXY(1, 1);
  platform::write(blanks(lead));
  platform::write(message);
  platform::write(blanks(width - lead - length));
  platform::waitForAnyKey();
}

// Sets failed but never clears it, so a caller can run several steps and test the flag once at the
// end.
void showError(int code, int layout, bool& failed) {
  failed = true;
  showStatusMessage(errorText(code), layout);
}

bool showPrinterFailure(int layout) {
  if (!platform::takePrinterFailure()) return false;
  // Needed only as showError's argument; the caller learns of the failure from the return value.
  bool failed = false;
  showError(kPrinterNotReady, layout, failed);
  return true;
}

// The text is not clipped: from column 10 there is room for 17 characters before the right side of
// the frame at column 27.
void showNotice(int x, int y, std::string_view text) {
  platform::setWindow(x, y, x + 28, y + 2);
  platform::setColours(7, 0);
  drawSmallBox(std::string(1, kTopLeft) + repeatChar(25, kHorizontal) + kTopRight, plainBottom());
  writeAt(10, 2, text);
}

std::string promptText(int x, int y, std::string_view title) {
  platform::setWindow(x, y, x + 28, y + 2);
  platform::setColours(7, 0);
  // The top edge closes at 27 columns only for a title of odd length up to 25: 13 characters get 6
  // + 13 + 6 = 25 between the corners, while 14 would give 26.
  const int pad = (26 - static_cast<int>(title.size())) / 2;
  const std::string side = repeatChar(pad, kHorizontal);
  const std::string edge = repeatChar(6, kHorizontal);
  drawSmallBox(std::string(1, kTopLeft) + side + std::string(title) + side + kTopRight,
               std::string(1, kBottomLeft) + edge + "  ESC: Back  " + edge + kBottomRight);
  platform::gotoXY(10, 2);
  std::string text;
  for (;;) {
    const Key key = platform::readWholeKey();
    if (key.isChar(keys::kEnter)) break;
    // Esc leaves before anything is appended, so a typed text cannot be mistaken for kEscText.
    // Enter on an empty field returns an empty text, which the caller has to handle.
    if (key.isChar(keys::kEsc)) return kEscText;
    // Left deletes like Backspace, since there is no cursor movement inside the field; the other
    // extended keys are ignored.
    if (key.isChar(keys::kBackspace) || key.isScan(keys::kLeft)) {
      if (!text.empty()) text.pop_back();
    } else if (key.extended) {
      continue;
    } else {
      if (text.size() >= kMaxText) continue;
      text.push_back(static_cast<char>(key.code));
    }
    redrawField(text);
  }
  writeAt(10, 2, blanks(9));
  platform::gotoXY(6, 2);
  return text;
}

void drawPageFrame(std::string_view title) {
  platform::setColours(7, 0);
  platform::setWindow(11, 11, 70, 20);
  const int length = static_cast<int>(title.size());
  // Taking 61 rather than the inner width of 57 sets the title about two columns right of centre;
  // the right side takes what is left. With 17 characters that is 22 + 17 + 18 = 57. Titles over
  // 54 characters push the corner out of line.
  const int pad = (61 - length) / 2;
  writeAt(1, 1,
          std::string(1, kTopLeft) + repeatChar(pad, kHorizontal) + std::string(title) +
              repeatChar(57 - length - pad, kHorizontal) + kTopRight);
  const std::string middle = std::string(1, kVertical) + blanks(57) + kVertical;
  for (int row = 2; row <= 9; ++row) writeAt(1, row, middle);
  writeAt(1, 10, std::string(1, kBottomLeft) + repeatChar(57, kHorizontal) + kBottomRight);
}

void nextPage(std::string_view title) {
  // The listing writes in the inner window, so the frame's window is set again to reach its bottom
  // edge, where the prompt goes; redrawing the frame then removes the prompt.
  platform::setWindow(11, 11, 70, 20);
  writeAt(17, 10, " Press any key to continue ");
  platform::waitForAnyKey();
  drawPageFrame(title);
  platform::setWindow(12, 13, 68, 19);
}

void clearPanel() {
  platform::setWindow(11, 11, 69, 20);
  platform::setColours(2, 7);
  platform::clearWindow();
}

void writeTitleRule(std::string_view title, const DisplaySettings& settings) {
  const int width = settings.lineWidth;
  const int length = static_cast<int>(title.size());
  // The two blanks around the title are counted here, and the right side takes the odd dash: width
  // 57 and a 10-character title give 22 dashes, 12 columns of title and 23 dashes. A title longer
  // than the width less 2 gets no dashes and overruns the line.
  const int pad = (width - length - 2) / 2;
  std::string line = repeatChar(pad, '-');
  line += ' ';
  line += title;
  line += ' ';
  line += repeatChar(width - pad - 2 - length, '-');
  platform::emit(settings.toScreen, line);
  platform::emitLineEnd(settings.toScreen);
}

void defineDialog(char& way, std::string& text, int startRow, const ScreenImage& startImage,
                  const CellOrder& endOrder) {
  const auto scratch = std::make_unique<ScreenImage>();
  platform::setWindow(15, 8, 67, 18);
  // Decided once on entry, because text is overwritten by the prompts below.
  const bool pMode = !text.empty();
  if (pMode) {
    platform::setColours(7, 128);
    writeAt(2, 2, kPTitle);
  }
  do {
    const Key key = platform::readWholeKey();
    way = static_cast<char>(key.code);  // an extended key's scan code, as the dialog reads it
    if (key.isScan(keys::kF5)) {
      // Saved before the confirmation box is drawn, so that a "no" brings back the dialog as it
      // stood; the loop then waits for another key.
      saveScreen(*scratch);
      confirmEnd(42, 17, 7, startRow, *scratch, endOrder, startImage);
      platform::setWindow(15, 8, 67, 18);
    }
  } while (way != '1' && way != '2' && way != '3');
  // 135 is light grey (7) plus the blink bit (128): the chosen option is written again over its
  // own line, blinking on green, before promptText moves the window away.
  platform::setColours(2, 135);
  switch (way) {
    case '1':
      // In P mode choices 1 and 3 return at once with text unchanged; only choice 2 asks for a
      // name. After any prompt text may be kEscText while way still holds the choice, so the
      // caller must test text first.
      if (pMode) return;
      writeAt(2, 5, kOption1);
      text = promptText(42, 17, " M's  order? ");
      break;
    case '2':
      writeAt(2, 7, kOption2);
      text = promptText(42, 17, " Matrix  name? ");
      break;
    default:
      if (pMode) return;
      writeAt(2, 9, kOption3);
      text = promptText(42, 17, " M's  order? ");
      break;
  }
}

}  // namespace screen
