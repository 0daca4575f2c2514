#!/usr/bin/env bash
# Every signal that ends mcalc gives the terminal back: after each one the pane has left the
# alternate screen, the cursor is visible, the keypad is back in its normal mode, the line
# discipline echoes and edits again (stty shows echo and icanon), and typed text echoes in the
# program that runs next. mcalc itself dies of the signal (128 + N), so its parent sees why.
source "$(dirname "$0")/lib.bash"

# Runs mcalc in the pane; when it ends, records its status and the terminal modes, then runs
# cat, so that what is typed afterwards shows whether the terminal echoes.
start_then_cat() {
  rm -f "$WORK/exit_status" "$WORK/stty_after"
  tmux new-session -d -s "$SESSION" -x 80 -y 25 -c "$WORK" \
    "ulimit -c 0; env TERM=xterm-256color ASAN_OPTIONS=detect_leaks=0 $BIN_DIR/mcalc $*; echo \$? > $WORK/exit_status; stty -a > $WORK/stty_after; exec cat"
  tmux set-option -t "$SESSION" escape-time 10 >/dev/null
}

# The sanitizer build reports SEGV, BUS and FPE itself (status 1) after the terminal is restored.
sanitizer_handles() { case $1 in SEGV | BUS | FPE) return 0 ;; esac; return 1; }

signals="TERM HUP INT QUIT USR1 USR2 ALRM XCPU VTALRM PROF SYS TRAP IO PWR RTMIN+2 SEGV BUS FPE ILL ABRT"
for sig in $signals; do
  start_then_cat 1 2
  wait_for "[ 1]"
  [ "$(pane '#{alternate_on}')" = 1 ] || fail "SIG$sig: mcalc is not on the alternate screen"
  [ "$(pane '#{keypad_cursor_flag}')" = 1 ] || fail "SIG$sig: mcalc did not set the keypad mode"
  kill -s "$sig" "$(mcalc_pid)"
  status=$(wait_exit)
  expected=$((128 + $(kill -l "$sig")))
  if [ "$status" != "$expected" ] && ! { sanitizer_handles "$sig" && [ "$status" = 1 ]; }; then
    fail "SIG$sig: mcalc ended with $status, not $expected"
  fi
  for i in $(seq 50); do [ -s "$WORK/stty_after" ] && break; sleep 0.1; done
  [ "$(pane '#{alternate_on}')" = 0 ] || fail "SIG$sig: the alternate screen was not left"
  [ "$(pane '#{cursor_flag}')" = 1 ] || fail "SIG$sig: the cursor is hidden"
  [ "$(pane '#{keypad_cursor_flag}')" = 0 ] || fail "SIG$sig: the keypad mode was not reset"
  for mode in echo icanon icrnl opost isig; do
    grep -qE "(^| )$mode( |;|$)" "$WORK/stty_after" || fail "SIG$sig: the terminal is left -$mode"
  done
  keys "typed-after-$sig" Enter
  for i in $(seq 50); do
    [ "$(screen_text | grep -c "^typed-after-$sig\$")" -ge 2 ] && break
    sleep 0.1
  done
  [ "$(screen_text | grep -c "^typed-after-$sig\$")" -ge 2 ] || fail "SIG$sig: typed text does not echo"
  tmux kill-session -t "$SESSION"
done
echo "ok: the terminal is restored after each of $signals"
