#!/usr/bin/env bash
# Peak resident memory of a whole mcalc session: `mcalc 3 20` (a random 20 x 20) in tmux, then
# operations 3, 4, 7, 8, 9, the Jordan basis (F10) and 0, each left with the space bar and F7;
# prints VmHWM of /proc/PID/status at the start and at the end. Usage, after `make`:
#   bench/session_memory.sh [path/to/mcalc]      (default build/bin/mcalc, run in build/run)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/bin/mcalc}")
socket=mcalc-memory-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true' EXIT
cd build/run
tmux -L "$socket" new -d -s m -x 80 -y 25 "exec '$bin' 3 20"
sleep 0.7
pid=$(tmux -L "$socket" list-panes -t m -F '#{pane_pid}')
echo "start: $(grep VmHWM "/proc/$pid/status")"
keys() { tmux -L "$socket" send-keys -t m "$@"; sleep 0.4; }
for op in 3 4 7 8 9; do
  keys "$op"
  keys Space
  keys F7
done
keys 9
keys F10
keys Space
keys F7
keys F7
keys 0
echo "end:   $(grep VmHWM "/proc/$pid/status")"
