#!/usr/bin/env bash
# A terminal that answers nothing: mcalc asks the terminal no question (no cursor position,
# device attributes, colour or mode report), so it never waits for an answer. On a bare
# pseudo-terminal that only takes bytes it reaches keyboard entry, takes a matrix, shows the
# menu and ends with F5 y and exit code 0.
source "$(dirname "$0")/lib.bash"
cd "$WORK" || exit 1

ASAN_OPTIONS=detect_leaks=0 python3 - "$BIN_DIR/mcalc" <<'PY' || fail "on a silent terminal"
import fcntl, os, pty, re, select, struct, sys, termios, time

pid, fd = pty.fork()
if pid == 0:
    os.environ['TERM'] = 'xterm-256color'
    os.execv(sys.argv[1], [sys.argv[1], '1', '2'])
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', 25, 80, 0, 0))
os.kill(pid, 28)  # SIGWINCH: the size is set after the start

out = b''
def read_until(text, seconds=10):
    global out
    end = time.time() + seconds
    while time.time() < end:
        if text in out:
            return True
        r, _, _ = select.select([fd], [], [], 0.1)
        if r:
            try:
                out += os.read(fd, 65536)
            except OSError:
                break
    return text in out

def fail(why):
    print('FAIL:', why)
    sys.exit(1)

if not read_until(b'[ 1]'):
    fail('keyboard entry did not appear')
os.write(fd, b'1 2\r3 4\r')
if not read_until('│    3    4  │'.encode()):
    fail('the menu did not appear')
os.write(fd, b'\x1b[15~')  # F5
if not read_until(b'Are you sure?'):
    fail('F5 did not ask')
os.write(fd, b'y')
read_until(b'\x00never', 5)
_, status = os.waitpid(pid, 0)
if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
    fail('mcalc ended with status %d' % status)
queries = {
    'cursor position report': rb'\x1b\[\??6n',
    'status report': rb'\x1b\[5n',
    'device attributes': rb'\x1b\[[>=]?0?c',
    'mode report': rb'\x1b\[\??[0-9;]*\$p',
    'colour or title query': rb'\x1b\][0-9;]*\?',
    'settings query': rb'\x1bP\$q',
    'window report': rb'\x1b\[1[1-9]t',
}
for name, pattern in queries.items():
    if re.search(pattern, out):
        fail('mcalc sent a %s query' % name)
PY
echo "ok: no query sent; on a terminal that answers nothing mcalc runs and ends with 0"
