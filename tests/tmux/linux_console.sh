#!/usr/bin/env bash
# TERM=linux, the Linux console: its description has 8 colours, its own function-key sequences
# (ESC [ [ A for F1) and no alternate screen. mcalc draws on the normal screen, reads the
# console's keys, and on its way out clears the picture away: the user gets a clean screen with
# the cursor, not a dead copy of the last screen of mcalc.
source "$(dirname "$0")/lib.bash"
# The pane lives on after mcalc (a dead pane would not show what mcalc left on the screen).
rm -f "$WORK/exit_status"
tmux new-session -d -s "$SESSION" -x 80 -y 25 -c "$WORK" \
  "env TERM=linux ASAN_OPTIONS=detect_leaks=0 $BIN_DIR/mcalc 1 2; echo \$? > $WORK/exit_status; exec sleep 60"
tmux set-option -t "$SESSION" escape-time 10 >/dev/null
wait_for "[ 1]"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "an alternate screen the Linux console does not have"
keys '1 2' Enter '3 4' Enter
wait_for "F1: Help"
bytes 1b 5b 5b 41  # F1 as the console sends it
wait_for "Page 1/13"
keys Escape
wait_for "F1: Help"
bytes 1b 5b 5b 45  # F5
wait_for "Are you sure? (y/n)"
keys n
sleep 0.3
kill -TERM "$(mcalc_pid)"
[ "$(wait_exit)" = 143 ] || fail "mcalc did not end by SIGTERM"
if screen_text | grep -qF "Main menu"; then fail "the last screen of mcalc stays after SIGTERM"; fi
tmux kill-session -t "$SESSION"

# An orderly end clears the screen the same way.
MCALC_ENV="TERM=linux" start_mcalc 1 2
wait_for "[ 1]"
keys '1 2' Enter '3 4' Enter
wait_for "F1: Help"
keys F5
wait_for "Are you sure? (y/n)"
keys y
[ "$(wait_exit)" = 0 ] || fail "exit code after F5 y"
sleep 0.3
[ -z "$(screen_text | grep -v "Pane is dead" | tr -d ' \n')" ] || fail "the screen is not clean after F5 y"
echo "ok: TERM=linux: normal screen, console keys, a clean screen at the end"
