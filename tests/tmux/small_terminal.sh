#!/usr/bin/env bash
# A terminal smaller than 80x25: the notice says what is needed and fits down to 20x5; keys
# typed meanwhile do nothing until the terminal is large enough again, and then act in order.
source "$(dirname "$0")/lib.bash"
start_mcalc 3 3
wait_for "0  Determinant and rank"
tmux resize-window -t "$SESSION" -x 60 -y 20
wait_for "needs 80x25, now 60x20"
keys M-p  # would print M at once
sleep 1
[ ! -e "$WORK/PRINTER.TXT" ] || fail "a key acted while the terminal was too small"
keys F5 y
sleep 0.5
running || fail "F5 y ended the program while the terminal was too small"
screen_text | grep -qF "needs 80x25, now 60x20" || fail "the notice went away"
tmux resize-window -t "$SESSION" -x 20 -y 5
wait_for "now 20x5"
screen_text | grep -qF "needs 80x25," || fail "the notice does not fit in 20x5"
tmux resize-window -t "$SESSION" -x 80 -y 25
[ "$(wait_exit)" = 0 ] || fail "the keys typed while small did not end the program"
grep -qF "MATRIX M" "$WORK/PRINTER.TXT" || fail "Alt+P typed while small did not print M"
echo "ok: keys wait while the terminal is too small; the notice fits in 20x5"
