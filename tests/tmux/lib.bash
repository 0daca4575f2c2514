# Helpers of the tmux checks: run the real mcalc in an 80x25 tmux pane, type, read the screen.
# Usage in a check (tests/tmux/NAME.sh, run as `bash NAME.sh BIN_DIR RUN_DIR`; CTest runs every
# such script as the test tmux_NAME):
#   source "$(dirname "$0")/lib.bash"; start_mcalc ARGS...; wait_for TEXT; keys KEY...; ...
# Every check has a tmux server of its own: `tmux` below is a function that talks to it (socket
# named after the check and its pid, no configuration file), so the checks run in parallel and
# never see a user's server or each other's sessions. A check calls `tmux` as usual; the server
# and the scratch directory $WORK go when the script ends, however it ends.
set -u
BIN_DIR=$1
RUN_DIR=$2
SESSION="mcalc-check-$$"
TMUX_SERVER="mcalc-$(basename "$0" .sh)-$$"
unset TMUX
tmux() { command tmux -f /dev/null -L "$TMUX_SERVER" "$@"; }
WORK=$(mktemp -d)
cp "$RUN_DIR"/* "$WORK"/
export ASAN_OPTIONS=detect_leaks=0

cleanup() {
  tmux kill-server 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "---- screen ----"
  tmux capture-pane -p -t "$SESSION" 2>/dev/null
  exit 1
}

# MCALC_ENV: more environment for mcalc (NAME=value ...), e.g. a locale.
start_mcalc() {
  rm -f "$WORK/exit_status"
  # The shell records mcalc's exit status: tmux does not always keep a dead pane's status.
  # The pane starts idle so that its options hold before mcalc runs: a run that ends at once
  # keeps its last screen.
  tmux kill-session -t "$SESSION" 2>/dev/null
  tmux new-session -d -s "$SESSION" -x 80 -y 25 -c "$WORK" "sleep 600"
  tmux set-option -t "$SESSION" remain-on-exit on >/dev/null
  tmux set-option -t "$SESSION" escape-time 10 >/dev/null
  tmux respawn-pane -k -t "$SESSION" -c "$WORK" \
    "env TERM=xterm-256color ASAN_OPTIONS=detect_leaks=0 ${MCALC_ENV:-} $BIN_DIR/mcalc $*; echo \$? > $WORK/exit_status"
}

screen_text() { tmux capture-pane -p -t "$SESSION"; }

# wait_for TEXT [SECONDS]: polls the screen until TEXT appears.
wait_for() {
  local text=$1 limit=${2:-20} i
  for ((i = 0; i < limit * 10; i++)); do
    if screen_text | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  fail "did not see: $text"
}

keys() { tmux send-keys -t "$SESSION" "$@"; }

# bytes HEX...: raw bytes, as a terminal would send them.
bytes() { tmux send-keys -t "$SESSION" -H "$@"; }

# running: mcalc has not ended.
running() { [ ! -s "$WORK/exit_status" ]; }

pane() { tmux display-message -p -t "$SESSION" "$1"; }

# The text of one row of a picture file, decoded from code page 437.
picture_row() {
  python3 - "$WORK/$1" "$2" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
row = int(sys.argv[2])
cells = data[(row - 1) * 160:row * 160:2]
print(bytes(c if c >= 32 else 32 for c in cells).decode('cp437').rstrip())
PY
}

# The longest row of a picture, for recognising it on the screen.
picture_signature() {
  local best="" r line
  for r in $(seq 1 25); do
    line=$(picture_row "$1" "$r" | sed 's/^ *//')
    if [ ${#line} -gt ${#best} ]; then best=$line; fi
  done
  echo "$best"
}

# wait_exit: waits until mcalc has ended; prints its exit status (128 + N for signal N).
wait_exit() {
  local i
  for ((i = 0; i < 150; i++)); do
    if [ -s "$WORK/exit_status" ]; then
      cat "$WORK/exit_status"
      return 0
    fi
    sleep 0.1
  done
  fail "mcalc did not end"
}

# end_mcalc: F5 and y end mcalc with exit code 0; the session goes.
end_mcalc() {
  keys F5
  wait_for "Are you sure? (y/n)"
  keys y
  local status
  status=$(wait_exit)
  [ "$status" = 0 ] || fail "exit code $status after F5 y"
  tmux kill-session -t "$SESSION"
}

# The process id of mcalc itself (the pane runs it from a shell).
mcalc_pid() { pgrep -P "$(pane '#{pane_pid}')" -f "$BIN_DIR/mcalc"; }
