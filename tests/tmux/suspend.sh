#!/usr/bin/env bash
# Job control: under a shell that has it, Ctrl+Z gives the terminal back (normal screen, cursor,
# keypad mode, the shell's prompt) and `fg` brings the screen back exactly as it was, keys
# working; so do SIGTSTP and SIGSTOP sent from outside. Without job control Ctrl+Z changes
# nothing. Ctrl+C, Ctrl+S and Ctrl+Q are no keys: raw mode delivers them as bytes, they neither
# end nor freeze the program, and no glyph of theirs gets into a typed order.
source "$(dirname "$0")/lib.bash"

# An interactive shell with job control in the pane; mcalc is typed at its prompt.
tmux new-session -d -s "$SESSION" -x 80 -y 25 -c "$WORK" \
  "env -i PATH=/usr/bin:/bin HOME=$WORK TERM=xterm-256color LANG=C.UTF-8 PS1='READY\$ ' ASAN_OPTIONS=detect_leaks=0 bash --norc --noprofile -i"
tmux set-option -t "$SESSION" escape-time 10 >/dev/null
wait_for "READY\$"
keys "$BIN_DIR/mcalc 1 2" Enter
wait_for "[ 1]"
keys '1 2' Enter '3 4' Enter
wait_for "F1: Help"
sleep 0.3
before=$(screen_text)

back_at_the_prompt() {
  wait_for "Stopped"
  [ "$(pane '#{alternate_on}')" = 0 ] || fail "$1: the alternate screen was not left"
  [ "$(pane '#{cursor_flag}')" = 1 ] || fail "$1: the cursor is hidden"
  [ "$(pane '#{keypad_cursor_flag}')" = 0 ] || fail "$1: the keypad mode was not reset"
}
brought_back() {
  keys fg Enter
  local i
  for i in $(seq 30); do [ "$(screen_text)" = "$before" ] && break; sleep 0.1; done
  [ "$(screen_text)" = "$before" ] || fail "$1: the screen did not come back after fg"
  [ "$(pane '#{alternate_on}')" = 1 ] || fail "$1: not on the alternate screen after fg"
  [ "$(pane '#{keypad_cursor_flag}')" = 1 ] || fail "$1: keypad mode not set again after fg"
}

keys C-z
back_at_the_prompt "Ctrl+Z"
keys "stty -a > $WORK/stty_stopped" Enter
for i in $(seq 30); do [ -s "$WORK/stty_stopped" ] && break; sleep 0.1; done
for mode in echo icanon isig; do
  grep -qE "(^| )$mode( |;|$)" "$WORK/stty_stopped" || fail "Ctrl+Z: the shell got the terminal -$mode"
done
keys clear Enter
brought_back "Ctrl+Z"

pid=$(pgrep -P "$(pane '#{pane_pid}')" -f "$BIN_DIR/mcalc")
kill -TSTP "$pid"
back_at_the_prompt "SIGTSTP"
brought_back "SIGTSTP"
kill -STOP "$pid"
wait_for "Stopped"
brought_back "SIGSTOP"  # nothing could restore the terminal: the resumed program redraws

# Ctrl+C, Ctrl+S and Ctrl+Q do nothing; output is not frozen and the next key acts.
keys C-c C-s C-q
sleep 0.5
[ "$(screen_text)" = "$before" ] || fail "Ctrl+C, Ctrl+S or Ctrl+Q changed the screen"
keys 0
wait_for "Determinant of M"
keys F7
wait_for "F1: Help"
keys F5
wait_for "Are you sure? (y/n)"
keys y
wait_for "READY\$"
keys "echo status=\$?" Enter
wait_for "status=0"
tmux kill-session -t "$SESSION"

# No job control (the pane's shell runs mcalc in a process group of its own session leader):
# Ctrl+Z gives nothing a chance to resume the program, so the screen simply stays. In the order
# prompt the control keys leave no glyph.
start_mcalc 1 2
wait_for "[ 1]"
keys '1 2' Enter '3 4' Enter
wait_for "F1: Help"
keys F3
wait_for "Press 1, 2 or 3"
keys 1
wait_for "order?"
keys C-z
sleep 0.5
running || fail "Ctrl+Z without job control ended mcalc"
[ "$(pane '#{alternate_on}')" = 1 ] || fail "Ctrl+Z without job control left the screen"
keys C-c 2 C-s C-q C-z
sleep 0.5
screen_text | grep -q "│        2 *│" || fail "a control key put a glyph into the order"
keys Enter
wait_for "[ 1]"
keys '1 2' Enter '3 4' Enter
wait_for "F1: Help"
end_mcalc
echo "ok: Ctrl+Z, SIGTSTP and SIGSTOP suspend and fg redraws; Ctrl+C, Ctrl+S, Ctrl+Q do nothing"
