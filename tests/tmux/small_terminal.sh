#!/usr/bin/env bash
# A terminal smaller than 80x25: the notice says what is needed and how to end the program, and
# fits down to 20x5; keys typed meanwhile do nothing until the terminal is large enough again,
# and then act in order. F5 and then y, or Ctrl+C, end the program from the notice itself, so
# a terminal that never grows (a fixed 80x24 console, a line that reports no size) is no trap.
source "$(dirname "$0")/lib.bash"
start_mcalc 3 3
wait_for "0  Determinant and rank"
tmux resize-window -t "$SESSION" -x 60 -y 20
wait_for "needs 80x25, now 60x20"
wait_for "F5 then y, or Ctrl+C, ends mcalc"
keys M-p  # would print M at once
sleep 1
[ ! -e "$WORK/PRINTER.TXT" ] || fail "a key acted while the terminal was too small"
tmux resize-window -t "$SESSION" -x 20 -y 5
wait_for "now 20x5"
screen_text | grep -qF "needs 80x25," || fail "the notice does not fit in 20x5"
screen_text | grep -qF "F5 y or Ctrl+C: end" || fail "the way out does not show in 20x5"
tmux resize-window -t "$SESSION" -x 80 -y 25
wait_for "0  Determinant and rank"
for i in $(seq 50); do [ -s "$WORK/PRINTER.TXT" ] && break; sleep 0.1; done
grep -qF "MATRIX M" "$WORK/PRINTER.TXT" || fail "Alt+P typed while small did not print M"

# Small again: F5 asks on the notice, n takes the question back, F5 y ends with 0 at once.
tmux resize-window -t "$SESSION" -x 80 -y 24
wait_for "needs 80x25, now 80x24"
keys F5
wait_for "End mcalc? (y/n)"
keys x n
wait_for "F5 then y, or Ctrl+C, ends mcalc"
running || fail "n on the notice ended the program"
keys y
sleep 0.5
running || fail "y without F5 ended the program"
keys F5 y
[ "$(wait_exit)" = 0 ] || fail "F5 y on the notice did not end the program with 0"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "the alternate screen was not left"
[ "$(grep -c "MATRIX M" "$WORK/PRINTER.TXT")" = 1 ] || fail "keys held on the notice acted"

# A terminal that is 80x24 from the start: Ctrl+C ends the title at once (not after its pauses).
rm -f "$WORK/exit_status"
tmux kill-session -t "$SESSION"
tmux new-session -d -s "$SESSION" -x 80 -y 24 -c "$WORK" \
  "env TERM=xterm-256color ASAN_OPTIONS=detect_leaks=0 $BIN_DIR/mcalc; echo \$? > $WORK/exit_status"
tmux set-option -t "$SESSION" remain-on-exit on >/dev/null
wait_for "needs 80x25, now 80x24"
keys C-c
for i in $(seq 30); do [ -s "$WORK/exit_status" ] && break; sleep 0.1; done
[ -s "$WORK/exit_status" ] || fail "Ctrl+C on the notice did not end the title within 3 s"
[ "$(cat "$WORK/exit_status")" = 0 ] || fail "Ctrl+C on the notice: exit code $(cat "$WORK/exit_status")"

# A line that reports no size (0x0): curses takes the description's 80x24; F5 y ends.
cd "$WORK" || exit 1
python3 - "$BIN_DIR/mcalc" <<'PY' || fail "on a line that reports no size"
import os, pty, select, sys, time

pid, fd = pty.fork()
if pid == 0:
    os.environ['TERM'] = 'xterm-256color'
    os.environ.pop('LINES', None)
    os.environ.pop('COLUMNS', None)
    os.execv(sys.argv[1], [sys.argv[1], '3', '3'])
out = b''
def read_until(text, seconds=10):
    global out
    end = time.time() + seconds
    while time.time() < end and text not in out:
        if select.select([fd], [], [], 0.1)[0]:
            try:
                out += os.read(fd, 65536)
            except OSError:
                break
    return text in out
if not read_until(b'now 80x24'):
    print('FAIL: no size notice'); sys.exit(1)
os.write(fd, b'\x1b[15~')  # F5
if not read_until(b'End mcalc? (y/n)'):
    print('FAIL: F5 did not ask'); sys.exit(1)
os.write(fd, b'y')
end = time.time() + 5
while time.time() < end:
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        sys.exit(0 if os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0 else 1)
    read_until(b'\x00never', 0.1)
print('FAIL: F5 y did not end the program'); sys.exit(1)
PY
echo "ok: keys wait while the terminal is too small; F5 y and Ctrl+C end it from the notice"
