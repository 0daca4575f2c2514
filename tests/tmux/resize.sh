#!/usr/bin/env bash
# Resizes at every kind of wait: a terminal that starts at 80x24 (the common default) shows the
# size notice until it is made 80x25, and the title plays on; a resize in the middle of the
# title dissolve, a wipe, a prompt, a page pause and the End dissolve brings back exactly the
# screen the program has at that moment; a larger terminal shows the screen at the top left and
# nothing else; and after all of it the program ends with 0 and the terminal is as it was.
source "$(dirname "$0")/lib.bash"

# The text of SCREEN0, the picture the title dissolves in.
picture_text() {
  local r
  for r in $(seq 1 25); do picture_row SCREEN0 "$r"; done
}
title=$(picture_text)
same_as_picture() {
  local i
  for i in $(seq 50); do
    [ "$(screen_text | sed 's/ *$//')" = "$title" ] && return 0
    sleep 0.1
  done
  return 1
}
# Shrinks the pane to 70x20 (the notice shows), then makes it 80x25 again.
shrink_and_grow() {
  tmux resize-window -t "$SESSION" -x 70 -y 20
  wait_for "needs 80x25, now 70x20"
  sleep "${1:-0.2}"
  tmux resize-window -t "$SESSION" -x 80 -y 25
}
unchanged_after_resize() {
  local before i
  before=$(screen_text)
  shrink_and_grow
  for i in $(seq 30); do [ "$(screen_text)" = "$before" ] && return 0; sleep 0.1; done
  fail "$1: the screen did not come back whole after the resize"
}

# Starts at 80x24: the notice; at 80x25 the dissolve is there, and completes.
rm -f "$WORK/exit_status"
tmux new-session -d -s "$SESSION" -x 80 -y 24 -c "$WORK" \
  "env TERM=xterm-256color ASAN_OPTIONS=detect_leaks=0 $BIN_DIR/mcalc; echo \$? > $WORK/exit_status"
tmux set-option -t "$SESSION" escape-time 10 >/dev/null
wait_for "needs 80x25, now 80x24"
sleep 0.5
tmux resize-window -t "$SESSION" -x 80 -y 25
same_as_picture || fail "after growing to 80x25 the title is not SCREEN0"
tmux kill-session -t "$SESSION"

# In the middle of the title dissolve: shrunk and grown back, the dissolve goes on to the end.
start_mcalc
sleep 0.8
shrink_and_grow 0.5
same_as_picture || fail "after a resize during the dissolve the title is not SCREEN0"
[ "$(pane '#{alternate_on}')" = 1 ] || fail "the alternate screen was left"

tmux kill-session -t "$SESSION"

# A page pause: the eigenvalues of a random 20x20 matrix fill more than one page.
start_mcalc 3 20
wait_for "F1: Help"
keys 3
wait_for "Press any key to continue"
unchanged_after_resize "the page pause"

# A larger terminal: the screen at the top left, the rest blank.
tmux resize-window -t "$SESSION" -x 100 -y 30
for i in $(seq 30); do [ "$(pane '#{window_width}')" = 100 ] && break; sleep 0.1; done
sleep 0.5
extra=$(screen_text | sed -n '26,30p;1,25s/^.\{80\}//p' | tr -d ' \n')
[ -z "$extra" ] || fail "outside the 80x25 screen: '$extra'"
tmux resize-window -t "$SESSION" -x 80 -y 25
sleep 0.3
for i in $(seq 10); do
  screen_text | grep -qF "Press any key to continue" || break
  keys x
  sleep 0.3
done
keys F7
wait_for "F1: Help"

# The definition dialog's order prompt waits for a number, keyboard entry for a row.
keys F3
wait_for "Press 1, 2 or 3"
keys 1
wait_for "order?"
unchanged_after_resize "the order prompt"
keys 2 Enter
wait_for "[ 1]"
unchanged_after_resize "the row prompt"
keys '1 2' Enter '3 4' Enter
wait_for "F1: Help"
sleep 0.5
menu=$(screen_text)

# The menu's wipe (from a result screen back to the menu), shrunk at once and grown back.
keys 0
wait_for "Determinant of M"
keys F7
tmux resize-window -t "$SESSION" -x 70 -y 20
sleep 0.3
tmux resize-window -t "$SESSION" -x 80 -y 25
for i in $(seq 30); do [ "$(screen_text)" = "$menu" ] && break; sleep 0.1; done
[ "$(screen_text)" = "$menu" ] || fail "after a resize during the wipe the menu is not whole"

# The End dissolve, shrunk and grown in the middle: the program still ends with 0.
keys F5
wait_for "Are you sure? (y/n)"
keys y
sleep 0.5
shrink_and_grow 0.3
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit code $status after a resize during the End dissolve"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "the alternate screen was not left"
echo "ok: 80x24 at start, resizes in the dissolves, prompts and page pause, a larger terminal"
