#!/usr/bin/env bash
# Keys as a real terminal sends them: Backspace, keypad Enter, Alt+T (Esc t), Alt+1 for F1,
# the arrows in the help, a lone Esc, and F5.
source "$(dirname "$0")/lib.bash"
start_mcalc 1 2
wait_for "[ 1]"
keys '1 9' BSpace '2' KPEnter
keys '3 4' Enter
wait_for "│    3    4  │"
screen_text | grep -qF "│    1    2  │" || fail "Backspace or keypad Enter"
keys M-t
wait_for "│    2    4  │"
screen_text | grep -qF "│    1    3  │" || fail "Alt+T did not transpose"
keys M-1
wait_for "Page 1/13" 10
keys Right
wait_for "Page 2/13"
keys Left
wait_for "Page 1/13"
keys Escape
wait_for "F1: Help  F2: Save"
keys F5
wait_for "Are you sure? (y/n)"
keys n
sleep 0.3
if screen_text | grep -qF "Are you sure?"; then fail "n did not close the End box"; fi
keys F5
wait_for "Are you sure? (y/n)"
keys Y
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit code $status"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "the alternate screen was not left"
echo "ok: Backspace, keypad Enter, Alt+T, Alt+1, arrows, Esc and F5 work in a real terminal"
