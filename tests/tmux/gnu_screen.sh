#!/usr/bin/env bash
# mcalc inside GNU screen (itself in a tmux pane): TERM=screen has 8 colours, screen translates
# the function keys and passes Esc and Alt on with a delay of its own. The screens, colours,
# F1, the arrows, Esc, Alt+T and F5 y work, and when mcalc ends screen hands back the pane.
command -v screen >/dev/null || { echo "skip: GNU screen is not installed"; exit 77; }
source "$(dirname "$0")/lib.bash"
# A screen session outlives a killed pane (it detaches): it is told to quit on every way out.
trap 'SCREENDIR=$WORK/screens screen -S "$SESSION" -X quit >/dev/null 2>&1; cleanup' EXIT
look() { tmux capture-pane -p -e -N -t "$SESSION" | python3 "$(dirname "$0")/cells.py" "$@" | cut -d" " -f1; }

rm -f "$WORK/exit_status"
mkdir -p "$WORK/screens" && chmod 700 "$WORK/screens"
tmux new-session -d -s "$SESSION" -x 80 -y 25 -c "$WORK" \
  "env LANG=C.UTF-8 SCREENDIR=$WORK/screens screen -q -S $SESSION -c /dev/null sh -c 'ASAN_OPTIONS=detect_leaks=0 $BIN_DIR/mcalc 1 2; echo \$? > $WORK/exit_status'; sleep 30"
tmux set-option -t "$SESSION" escape-time 10 >/dev/null
wait_for "[ 1]"
keys '1 2' Enter '3 4' Enter
wait_for "│    3    4  │"
sleep 0.3
case $(look 1 3) in *46*) ;; *) fail "the title bar is $(look 1 3), not on cyan" ;; esac
case $(look 4 10) in *44*) ;; *) fail "the menu's panel is $(look 4 10), not blue" ;; esac
keys F1
wait_for "Page 1/13"
keys Right
wait_for "Page 2/13"
keys Escape
wait_for "F1: Help"
keys M-t
wait_for "│    2    4  │"
keys F5
wait_for "Are you sure? (y/n)"
keys y
[ "$(wait_exit)" = 0 ] || fail "exit code $(cat "$WORK/exit_status") after F5 y"
for i in $(seq 30); do [ "$(pane '#{alternate_on}')" = 0 ] && break; sleep 0.1; done
[ "$(pane '#{alternate_on}')" = 0 ] || fail "screen did not leave the alternate screen"
echo "ok: mcalc in GNU screen: colours, F1, arrows, Esc, Alt+T, F5 y"
