#!/usr/bin/env bash
# The printer in the real program: a print command starts only when something is printed (not
# when start-up refuses, not in a session that prints nothing); a target that cannot be written
# (a full device, a file-size limit, a command that never reads) never ends the session, and a
# command that never reads does not hold up the program or its end.
source "$(dirname "$0")/lib.bash"

# run_in_pane COMMAND: runs a shell command line in a fresh pane of the session.
run_in_pane() {
  rm -f "$WORK/exit_status"
  tmux kill-session -t "$SESSION" 2>/dev/null
  tmux new-session -d -s "$SESSION" -x 80 -y 25 -c "$WORK" "$1; echo \$? > $WORK/exit_status"
  tmux set-option -t "$SESSION" remain-on-exit on >/dev/null
  tmux set-option -t "$SESSION" escape-time 10 >/dev/null
}

mcalc_cmd="env TERM=xterm-256color ASAN_OPTIONS=detect_leaks=0 $BIN_DIR/mcalc"

# Types the 2x2 matrix of the shortcut "1 2" and waits for the main menu.
enter_matrix() {
  wait_for "[ 1]"
  keys '1 2' Enter '3 4' Enter
  wait_for "F1: Help  F2: Save"
}

end_session() {
  keys F5
  wait_for "Are you sure? (y/n)"
  keys y
}

marker="--printer=|touch STARTED; cat > PRINTED"

# Start-up refuses: no terminal on standard input, or a terminal that cannot address the cursor.
run_in_pane "$mcalc_cmd '$marker' < /dev/null"
[ "$(wait_exit)" = 1 ] || fail "mcalc without a terminal did not refuse to start"
run_in_pane "env TERM=dumb ASAN_OPTIONS=detect_leaks=0 $BIN_DIR/mcalc '$marker'"
[ "$(wait_exit)" = 1 ] || fail "mcalc with TERM=dumb did not refuse to start"
[ ! -e "$WORK/STARTED" ] || fail "the print command ran although start-up refused"

# A whole session without printing.
run_in_pane "$mcalc_cmd '$marker' 1 2"
enter_matrix
end_session
[ "$(wait_exit)" = 0 ] || fail "the session without printing did not end normally"
[ ! -e "$WORK/STARTED" ] || fail "the print command ran although nothing was printed"

# The same with a print: the command runs and receives the text.
run_in_pane "$mcalc_cmd '$marker' 1 2"
enter_matrix
keys M-p
end_session
[ "$(wait_exit)" = 0 ] || fail "the session with a print did not end normally"
[ -e "$WORK/STARTED" ] || fail "the print command did not run for a print"
grep -qF "MATRIX M" "$WORK/PRINTED" || fail "the print command did not receive the text"

# Targets that cannot take the text: the printer box shows, and after its key the session goes
# on (Alt+T still transposes) and ends normally. The command that never reads would make an end that waits for it take 30 s.
for target in /dev/full "|sleep 30" "ulimit"; do
  if [ "$target" = ulimit ]; then
    # 1 KiB at most per file: the print of a 20x20 matrix goes beyond (SIGXFSZ).
    run_in_pane "ulimit -f 1; $mcalc_cmd 3 20"
    wait_for "F1: Help  F2: Save"
    rm -f "$WORK/PRINTER.TXT"
  else
    run_in_pane "$mcalc_cmd '--printer=$target' 1 2"
    enter_matrix
  fi
  keys M-p
  wait_for "*** ERROR: Printer not ready ***"
  keys Space
  before=$(screen_text)
  keys M-t
  for i in $(seq 50); do [ "$(screen_text)" != "$before" ] && break; sleep 0.1; done
  [ "$(screen_text)" != "$before" ] || fail "printing to $target: the program no longer answers"
  [ ! -s "$WORK/exit_status" ] || fail "printing to $target ended the program"
  end_session
  status=$(wait_exit)
  [ "$status" = 0 ] || fail "printing to $target: the program ended with $status"
done
echo "ok: print commands start at the first print; failed prints leave the session running"
