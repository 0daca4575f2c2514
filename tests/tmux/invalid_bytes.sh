#!/usr/bin/env bash
# Bytes that are no key, in a real terminal: invalid UTF-8, Ctrl+@ (NUL), glyphs that sit in
# control positions of the code page, escape sequences the terminal description does not know,
# non-ASCII bytes in a locale that is not UTF-8, and the reports of a terminal left in a mouse
# mode. None of them acts; the next key works. The keypad's own sequences still give its digits.
source "$(dirname "$0")/lib.bash"

# The main menu is shown and nothing else: M is kept and no operation has started.
menu_unchanged() {
  sleep 0.5
  local now
  now=$(screen_text)
  [ "$now" = "$menu" ] || fail "$1 changed the main menu"
}

# '0' opens the determinant screen and F7 comes back.
determinant_works() {
  keys 0
  wait_for "Determinant of M" 10 || fail "'0' after $1"
  keys F7
  wait_for "0  Determinant and rank"
}

start_mcalc 3 3
wait_for "0  Determinant and rank"
sleep 0.3
menu=$(screen_text)

bytes ff
determinant_works "a lone 0xFF"
bytes 80 e2 94 c0 af
determinant_works "invalid UTF-8"

keys C-@ =  # NUL and '=' would be F3, a new matrix
menu_unchanged "Ctrl+@ ="
determinant_works "Ctrl+@"

keys C-Up S-F5 M-Up  # CSI with modifiers: digits 1 and 5 would start operations
bytes 1b 5d 6c 31 32 33 1b 5c  # a title report, Esc ] l 123 ST
bytes 1b 5d 30 3b 34 07        # a title, Esc ] 0 ; 4 BEL
bytes 1b 5b 33 32 7e 1b 4f 32 50 1b 50 31 24 72 1b 5c  # CSI 32 ~, SS3 2 P, a DCS string
menu_unchanged "unknown escape sequences"
determinant_works "unknown escape sequences"

# A terminal left in a mouse mode: a click at column 21 ('5'), row 6 in every report encoding,
# wheel turns, focus in and out. As keys, the X10 payload's '5' would ask for the power's n.
bytes 1b 5b 4d 20 35 26 1b 5b 4d 23 35 26   # X10 press and release
bytes 1b 5b 4d 60 35 26                     # X10 wheel up
bytes 1b 5b 4d 20 c3 8a c2 a5               # UTF-8 extended, column 170, row 133
bytes 1b 5b 3c 30 3b 32 31 3b 36 4d 1b 5b 3c 30 3b 32 31 3b 36 6d  # SGR press and release
bytes 1b 5b 33 32 3b 32 31 3b 36 4d         # urxvt
bytes 1b 5b 49 1b 5b 4f                     # focus in, focus out
menu_unchanged "mouse and focus reports"
determinant_works "mouse and focus reports"

# The keypad in application mode (Esc O p for its 0) still gives its digits.
keys KP0
wait_for "Determinant of M" 10
keys F7
wait_for "0  Determinant and rank"
end_mcalc

# Glyphs in control positions: U+266A is 13 in the code page, U+25D8 is 8, U+2190 is 27.
start_mcalc 1 2
wait_for "[ 1]"
keys '1 2'
keys -l '♪◘←'
keys Enter '3 4' Enter
wait_for "│    3    4  │"
screen_text | grep -qF "│    1    2  │" || fail "a glyph acted as Enter, Backspace or Esc"
end_mcalc

# UTF-8 typed into a program whose locale is plain ASCII.
MCALC_ENV="LC_ALL=C"
start_mcalc 3 3
wait_for "0  Determinant and rank"
bytes c3 a9
determinant_works "é in the C locale"
echo "ok: invalid bytes, NUL, control glyphs, unknown sequences and mouse reports do nothing; the next key works"
