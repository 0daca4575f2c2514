#!/usr/bin/env bash
# A fast typist: everything typed while the title dissolves, pauses and wipes stays in the
# keyboard buffer and acts in order once the program reads keys:
# the key for the welcome screen, the way, the order and the three rows.
source "$(dirname "$0")/lib.bash"
start_mcalc
sleep 0.5  # in the middle of the title dissolve
keys x 1 3 Enter '1 2 3' Enter '4 5 6' Enter '7 8 10' Enter
wait_for "│    7    8   10  │" 30
screen_text | grep -qF "│    1    2    3  │" || fail "row 1 typed ahead is not in M"
screen_text | grep -qF "F1: Help" || fail "the typed keys did not lead to the main menu"
end_mcalc
echo "ok: keys typed during the title act in order afterwards"
