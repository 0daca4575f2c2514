#!/usr/bin/env bash
# Matrix files in a real terminal: mcalc 2 NAME loads a sample, way 2 of the dialog with the
# picker loads another, Alt+T transposes it and F2 saves it under a new name; then mkindice and
# mcatalog in the same directory, and the new file is in the picker (mcalc 2 '*') and loads.
source "$(dirname "$0")/lib.bash"
start_mcalc 2 ROTATE2
wait_for "│    0   -1  │"
keys F3
wait_for "SELECT THE WAY TO DEFINE THE MATRIX M"
keys 2
wait_for "Matrix  name?"
keys '*' Enter
wait_for "Matrizes no disco"
screen_text | grep -qF "│    CPAIR6    6x 6   │" || fail "first entry of the picker"
keys Down Enter
wait_for "│    3    1   -1  │"
keys M-t
wait_for "│    3   -1    0  │"
keys F2
wait_for "Matrix  name?"
keys NEWMAT Enter
for ((i = 0; i < 50; i++)); do [ -s "$WORK/NEWMAT.MAT" ] && break; sleep 0.1; done
[ "$(stat -c %s "$WORK/NEWMAT.MAT" 2>/dev/null)" = 4202 ] || fail "NEWMAT.MAT is not one 4202-byte record"
keys F5
wait_for "Are you sure? (y/n)"
keys y
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit code $status after F5 y"
tmux kill-session -t "$SESSION"

grep -q NEWMAT "$WORK/MAT" && fail "NEWMAT is in MAT before mcatalog ran"
(cd "$WORK" && "$BIN_DIR/mkindice" && "$BIN_DIR/mcatalog" >/dev/null) || fail "mkindice or mcatalog failed"
grep -qF "NEWMAT    3x 3" "$WORK/MAT" || fail "mcatalog did not list NEWMAT: $(cat -A "$WORK/MAT")"

start_mcalc 2 "'*'"
wait_for "│    NEWMAT    3x 3   │"
row=$(screen_text | grep -nF "│    NEWMAT    3x 3   │" | cut -d: -f1)
for ((i = 3; i < row; i++)); do keys Down; done
keys Enter
wait_for "│    3   -1    0  │"
keys F5
wait_for "Are you sure? (y/n)"
keys y
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit code $status after F5 y"
echo "ok: mcalc 2 NAME, the picker from the dialog, Alt+T and F2 saved 4202 bytes, mkindice + mcatalog list the new file, the picker loads it"
