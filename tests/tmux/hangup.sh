#!/usr/bin/env bash
# A closed terminal (the tmux pane killed): mcalc ends at once, whether it waits for a key or
# plays the title dissolve, and whether SIGHUP ends it or is ignored (as under nohup; then the
# dead terminal is noticed and mcalc ends with 1). It never keeps running on a dead terminal.
source "$(dirname "$0")/lib.bash"

# hang_up WHAT PREFIX ARGS: runs mcalc in a pane behind the shell commands PREFIX, kills the
# pane once mcalc runs (after DELAY seconds), and checks that mcalc is gone within 2 s.
hang_up() {
  local what=$1 prefix=$2 args=$3 delay=$4 pid i state cpu
  rm -f "$WORK/exit_status"
  tmux new-session -d -s "$SESSION" -x 80 -y 25 -c "$WORK" \
    "$prefix env TERM=xterm-256color ASAN_OPTIONS=detect_leaks=0 $BIN_DIR/mcalc $args; echo \$? > $WORK/exit_status"
  sleep "$delay"
  pid=$(mcalc_pid)
  [ -n "$pid" ] || fail "$what: mcalc is not running"
  tmux kill-session -t "$SESSION"
  for i in $(seq 20); do
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)
    [ -z "$state" ] || [ "$state" = Z ] && return 0
    sleep 0.1
  done
  cpu=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null)
  kill -KILL "$pid" 2>/dev/null
  fail "$what: mcalc still runs 2 s after its terminal closed (state $state, $cpu ticks of CPU)"
}

hang_up "waiting for a key" "" "1 2" 1
hang_up "in the title dissolve" "" "" 1
hang_up "SIGHUP ignored, waiting for a key" "trap '' HUP;" "1 2" 1
for i in $(seq 20); do [ -s "$WORK/exit_status" ] && break; sleep 0.1; done
[ "$(cat "$WORK/exit_status" 2>/dev/null)" = 1 ] || fail "SIGHUP ignored: exit code not 1"
hang_up "SIGHUP ignored, in the title dissolve" "trap '' HUP;" "" 1
hang_up "SIGHUP ignored, in the title's pause" "trap '' HUP;" "" 4
echo "ok: mcalc ends when its terminal closes, in a key wait, a dissolve or a pause"
