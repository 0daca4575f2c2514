#!/usr/bin/env bash
# A terminal mcalc cannot use, or none at all: one line on stderr that says why, a non-zero exit
# code, and not one byte written to the terminal (so it is left exactly as it was).
command -v script >/dev/null || { echo "skip: no script(1)"; exit 77; }
source "$(dirname "$0")/lib.bash"
cd "$WORK" || exit 1

# check WHAT EXPECTED-TEXT COMMAND: runs COMMAND (a shell command line) on a terminal of its own
# through script(1), stderr into a file; what reached the terminal is script's log.
check() {
  local what=$1 text=$2 command=$3 written
  rm -f err log status
  script -q -e -c "{ $command; } 2> err; echo \$? > status" log < /dev/null > /dev/null
  [ "$(wc -l < err)" = 1 ] || fail "$what: stderr has $(wc -l < err) lines: $(cat err)"
  grep -qF "mcalc: $text" err || fail "$what: stderr says '$(cat err)'"
  [ "$(cat status)" != 0 ] || fail "$what: exit code 0"
  written=$(grep -avE '^Script (started|done) on ' log | tr -d '\r\n')
  [ -z "$written" ] || fail "$what: wrote to the terminal: $(printf '%q' "$written")"
}

mcalc="env ASAN_OPTIONS=detect_leaks=0 $BIN_DIR/mcalc"
check "TERM=dumb" "the terminal TERM=dumb cannot address the cursor" "TERM=dumb $mcalc 1 2"
check "TERM empty" "the terminal type is not set" "TERM= $mcalc 1 2"
check "TERM unset" "the terminal type is not set" "unset TERM; $mcalc 1 2"
check "unknown TERM" "unknown terminal type TERM=no-such-term" "TERM=no-such-term $mcalc 1 2"
check "stdin not a terminal" "needs a terminal" "TERM=xterm $mcalc 1 2 < /dev/null"
check "stdout not a terminal" "needs a terminal" "TERM=xterm $mcalc 1 2 > out"
[ ! -s out ] || fail "stdout not a terminal: mcalc wrote $(wc -c < out) bytes to it"

# A terminal the program cannot draw on, or a size it cannot take: the cause, not a wrong one.
check "stdout a read-only terminal" \
  "cannot write to the terminal: standard output is open for reading only" \
  "TERM=xterm $mcalc 1 2 1< /dev/tty"
[ "$(cat status)" = 1 ] || fail "stdout a read-only terminal: exit code $(cat status)"
check "absurd LINES" "LINES=100000 is not a number of rows from 1 to 1000" \
  "LINES=100000 TERM=xterm $mcalc 1 2"
check "no number in COLUMNS" "COLUMNS=wide is not a number of columns from 1 to 1000" \
  "COLUMNS=wide TERM=xterm $mcalc 1 2"
check "a terminal of 5000 columns" "the terminal has 5000 columns, more than 1000" \
  "stty cols 5000 rows 30; TERM=xterm $mcalc 1 2"

# No terminal at all: no controlling terminal, nothing but files.
rm -f err out
setsid $mcalc 1 2 < /dev/null > out 2> err
status=$?
[ "$status" != 0 ] || fail "without a terminal: exit code 0"
[ "$(wc -l < err)" = 1 ] && grep -qF "mcalc: needs a terminal" err || fail "without a terminal: '$(cat err)'"
[ ! -s out ] || fail "without a terminal: $(wc -c < out) bytes on stdout"
echo "ok: TERM=dumb, empty, unset or unknown, a read-only output, an absurd size, and no terminal: one line, exit code 1, terminal untouched"
