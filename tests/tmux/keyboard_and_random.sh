#!/usr/bin/env bash
# The first runs a user makes, in a real terminal: typing a 2x2 matrix (fraction, power,
# decimal comma) and seeing it in decimal and rational text; a random 20x20 browsed by columns.
source "$(dirname "$0")/lib.bash"
start_mcalc 1 2
wait_for "[ 1]"
keys '1 2/3' Enter '-2^3 2,5' Enter
wait_for "│  -8.0000   2.5000  │"
screen_text | grep -qF "│   1.0000   0.6667  │" || fail "row 1 in decimal"
keys F4
wait_for "│   -8  5/2  │"
screen_text | grep -qF "│    1  2/3  │" || fail "row 1 in rational"
keys F5
wait_for "Are you sure? (y/n)"
keys y
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit code $status after F5 y"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "the alternate screen was not left"
tmux kill-session -t "$SESSION"

start_mcalc 3 20
wait_for "PRESS [F6] TO SEE THE MATRIX COLUMN BY COLUMN"
keys F6
wait_for "Column  1"
for i in $(seq 19); do keys Right; done
wait_for "Column 20"
keys Escape
sleep 0.3
keys F5
wait_for "Are you sure? (y/n)"
keys y
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit code $status after F5 y"
echo "ok: typed 2x2 in decimal and rational, random 20x20 by columns, F5 y ends with 0"
