// platform/keys.h: the keys the program reads, named once. The keyboard delivers an ordinary
// key as its character and an extended key as 0 followed by its scan code; readWholeKey reads
// either kind in one call, so no caller splits an extended key.
#pragma once

namespace platform {

namespace keys {
// Ordinary keys.
constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kEsc = 27;
// Scan codes of extended keys.
constexpr int kAltR = 19;
constexpr int kAltT = 20;
constexpr int kAltI = 23;
constexpr int kAltP = 25;
constexpr int kAltL = 38;
constexpr int kF1 = 59;
constexpr int kF2 = 60;
constexpr int kF3 = 61;
constexpr int kF4 = 62;
constexpr int kF5 = 63;
constexpr int kF6 = 64;
constexpr int kF7 = 65;
constexpr int kF8 = 66;
constexpr int kF9 = 67;
constexpr int kF10 = 68;
constexpr int kHome = 71;
constexpr int kUp = 72;
constexpr int kPageUp = 73;
constexpr int kLeft = 75;
constexpr int kRight = 77;
constexpr int kEnd = 79;
constexpr int kDown = 80;
constexpr int kPageDown = 81;
constexpr int kInsert = 82;
constexpr int kDelete = 83;
}  // namespace keys

// One key: `code` is the character of an ordinary key, or the scan code when `extended`.
struct Key {
  bool extended = false;
  int code = 0;

  bool isScan(int scan) const { return extended && code == scan; }
  bool isChar(int ch) const { return !extended && code == ch; }
  bool operator==(const Key&) const = default;
};

// Presents the screen, then blocks for one whole key.
Key readWholeKey();
// Waits for any key and forgets it (an extended key is read whole).
void waitForAnyKey();

}  // namespace platform
