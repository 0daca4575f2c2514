#!/usr/bin/env bash
# The printer in the real program: a print command starts only when something is printed (not
# when start-up refuses, not in a session that prints nothing); a target that cannot be written
# (a full device, a file-size limit, a command that does not take its text) never ends the
# session; a failed job ends its command with everything the command started, and so does the
# end of the session; a command that is slow to start is not a failure, one that fails at the
# end is reported on stderr.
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
# on (Alt+T still transposes) and ends normally.
for target in /dev/full "|exec 0<&-; sleep 30" "ulimit"; do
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

# The print command's processes: the shell and a child it starts, both ignoring SIGTERM, write
# their ids into pids; the command closes its input, so every job fails. After each failed job
# nothing of it runs (one command at a time), and queued prints are answered one after another.
# MCALC_PRINTER_WAIT_MS shortens the grace before SIGKILL; 500 ms is also how long the first
# job of a new command is watched, here for its input to close.
cat > "$WORK/lp.sh" <<'SH'
trap '' TERM
sleep 60 &
echo $$ $! >> pids
exec 0<&-
wait
SH
# alive FILE: how many of the process ids in FILE still run.
alive() {
  local n=0 pid
  for pid in $(cat "$WORK/$1" 2>/dev/null); do kill -0 "$pid" 2>/dev/null && n=$((n + 1)); done
  echo "$n"
}
run_in_pane "env MCALC_PRINTER_WAIT_MS=500 $mcalc_cmd '--printer=|exec sh lp.sh' 1 2"
enter_matrix
keys M-p
wait_for "*** ERROR: Printer not ready ***"
[ "$(alive pids)" = 0 ] || fail "a failed job left $(alive pids) processes of its command"
keys Space M-p Space M-p Space M-p
for i in $(seq 100); do [ "$(wc -w < "$WORK/pids")" = 8 ] && break; sleep 0.1; done
[ "$(wc -w < "$WORK/pids")" = 8 ] || fail "four prints did not start four commands"
wait_for "*** ERROR: Printer not ready ***"
[ "$(alive pids)" = 0 ] || fail "failed jobs left $(alive pids) processes of their commands"
keys Space
end_session
[ "$(wait_exit)" = 0 ] || fail "the session with failed prints did not end normally"

# A command that never reads: its text waits in its pipe, no print fails, and the end of the
# session stops it, with its child, and says so on stderr.
wait_mcalc="env MCALC_PRINTER_WAIT_MS=200 $mcalc_cmd"
cat > "$WORK/idle.sh" <<'SH'
sleep 60 &
echo $$ $! >> idle_pids
exec sleep 60
SH
run_in_pane "$wait_mcalc '--printer=|sh idle.sh' 1 2 2> err"
enter_matrix
keys M-p M-t M-p M-t M-p
wait_for "F1: Help  F2: Save"
for i in $(seq 100); do [ "$(wc -w < "$WORK/idle_pids" 2>/dev/null)" = 2 ] && break; sleep 0.1; done
sleep 0.5  # beyond the patience: a slow command has not failed
! screen_text | grep -qF "Printer not ready" || fail "a command that does not read yet failed a job"
[ "$(alive idle_pids)" = 2 ] || fail "the print command does not run"
[ "$(wc -w < "$WORK/idle_pids")" = 2 ] || fail "more than one command for three prints"
end_session
[ "$(wait_exit)" = 0 ] || fail "the session with a command that never reads did not end normally"
[ "$(alive idle_pids)" = 0 ] || fail "$(alive idle_pids) processes of the print command outlived mcalc"
grep -qF "mcalc: the print command did not take the printed text; it was stopped: sh idle.sh" \
  "$WORK/err" || fail "the stopped command was not reported: $(cat "$WORK/err")"

# A command that starts reading late (once the file go exists) and exits 1 at the end: its prints
# arrive once each, no box shows, and the failure is reported on stderr after the session.
cat > "$WORK/late.sh" <<'SH'
while [ ! -e go ]; do sleep 0.05; done
cat > PRINTED_LATE
exit 1
SH
run_in_pane "$wait_mcalc '--printer=|sh late.sh' 1 2 2> err"
enter_matrix
keys M-p
sleep 0.5  # beyond the patience
keys M-t M-p  # M transposed is printed again
sleep 0.5
! screen_text | grep -qF "Printer not ready" || fail "a command that reads late failed a job"
touch "$WORK/go"
end_session
[ "$(wait_exit)" = 0 ] || fail "the session with a late command did not end normally"
[ "$(grep -c "MATRIX M" "$WORK/PRINTED_LATE")" = 2 ] || fail "two prints did not arrive once each"
grep -qF "mcalc: the print command failed (exit status 1): sh late.sh" "$WORK/err" ||
  fail "the command's failure at the end was not reported: $(cat "$WORK/err")"
echo "ok: print commands start at the first print and end with their jobs or the session"
