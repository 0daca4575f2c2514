// The pools of terminal bytes and keys (terminal_bytes.h).
#include "e2e/program_fuzz/terminal_bytes.h"

namespace program_fuzz {

// Supplies the pools of input samples that the fuzz user draws from. Each pool is built once, on
// the first call, and handed out by const reference, so indexing it again and again copies
// nothing. The first two hold raw bytes for User::bytes and the third holds script notation for
// User::keys; the forms must not be mixed. Draws are made by index, so adding, removing or moving
// an entry can change what a recorded seed replays.
const std::vector<std::string>& noKeyBytes() {
  static const std::vector<std::string> pool = {
      "\xFF",
      "\x80",
      "\xC3",
      "\xE2\x94",
      "\xC0\xAF",
      "\xED\xA0\x80",
      "\xF4\x90\x80\x80",
      std::string(1, '\0'),
      std::string("\0\0", 2),
      "\xE2\x99\xAA",  // U+266A, 13 in the code page
      "\xE2\x97\x98",  // U+25D8, 8
      "\xE2\x86\x90",  // U+2190, 27
      "\xE2\x82\xAC",
      "\xC2\x9B",
      "\x1B[1;5A",
      "\x1B[15;2~",
      "\x1B[200~",
      "\x1B[201~",
      "\x1B[?1;2c",
      "\x1B[<0;3;4M",
      "\x1B[M !!",  // an X10 mouse report: its three payload bytes are no keys either
      "\x1BO5P",
      "\x1BOz",
      "\x1B]0;12 title\x07",
      "\x1B]l34\x1B\\",
      "\x1BP1$r0m\x1B\\",
      "\x1B_5\x07",
      "\x1B(B",
      "\x1B[I",
      "\x1B[O",
      "\x1B[24~",
      "\x1B[23;5~",
      "\x1B[1;",  // cut by the pause
  };
  // The NUL samples carry an explicit length, because construction from a plain literal would stop
  // at the first NUL and leave an empty string.
  return pool;
}

// Esc plus a digit is written as two adjacent literals because a hex escape takes every hex digit
// that follows: "\x1B1" would be one oversized escape, while "\x1Bi" ends by itself.
const std::vector<std::string>& keySequences() {
  static const std::vector<std::string> pool = {
      "\x1BOP",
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
      "\x1B[H",
      "\x1B[F",
      "\x1BOH",
      "\x1BOF",
      "\x1B[1~",
      "\x1B[4~",
      "\x1B[2~",
      "\x1B[3~",
      "\x1B[5~",
      "\x1B[6~",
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
      "n",
      "\x1B[200~pasted\x1B[201~",  // a paste: its text is typed
  };
  return pool;
}

// User::typeBlind compares entries with the exact text "<F5>", so that spelling has to stay.
const std::vector<std::string>& anyKeyPool() {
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

}  // namespace program_fuzz
