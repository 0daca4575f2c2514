#!/usr/bin/env bash
# The characteristic polynomial of a typed 3x3 matrix in a real terminal: the expanded form
# with its raised exponents, F2 writing POLYNOM.CAR behind its notice, F10 the factored form,
# and back to the menu.
source "$(dirname "$0")/lib.bash"
start_mcalc 1 3
wait_for "[ 1]"
keys '2 1 1' Enter '1 2 1' Enter '1 1 2' Enter
wait_for "│    1    1    2  │"
keys 4
wait_for "P(x) =  x  -   6 x  +   9 x  -   4"
screen_text | grep -qF "        3        2      " || fail "the exponents are not raised"
screen_text | grep -qF "F2: Save   F3: New matrix   F4: Rat.  F7: Back  F10: Factor" ||
  fail "the key bar"
rm -f "$WORK/POLYNOM.CAR"
keys F2
for ((i = 0; i < 100; i++)); do [ -s "$WORK/POLYNOM.CAR" ] && break; sleep 0.1; done
[ -s "$WORK/POLYNOM.CAR" ] || fail "F2 wrote no POLYNOM.CAR"
python3 - "$WORK/POLYNOM.CAR" <<'PY' || fail "POLYNOM.CAR is not the report of x^3 - 6x^2 + 9x - 4"
import sys
data = open(sys.argv[1], 'rb').read()
lines = data.split(b'\r\n')
assert data.endswith(b'\r\n') and data.count(b'\n') == data.count(b'\r\n') == 17, data
assert lines[3] == b"Polynomial's degree: 3", lines[3]
coefficients = [l.strip() for l in lines[8:15:2]]
assert coefficients == [b'1.000000000000000000', b'-6.000000000000000000',
                        b'9.000000000000000000', b'-4.000000000000000000'], coefficients
assert all(len(l) == 30 for l in lines[8:15:2])
PY
sleep 0.3
if screen_text | grep -qF "Saving..."; then fail "the saving notice stayed"; fi
screen_text | grep -qF "P(x) =  x  -   6 x  +   9 x  -   4" || fail "the screen did not come back"
keys F10
wait_for "P(x) = (x -   1) (x -   4)"
screen_text | grep -qF "                              2" || fail "the multiplicity 2 of 1"
keys x
wait_for "P(x) =  x  -   6 x  +   9 x  -   4"
keys F7
wait_for "F1: Help  F2: Save"
keys F5
wait_for "Are you sure? (y/n)"
keys y
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit code $status after F5 y"
echo "ok: characteristic polynomial, POLYNOM.CAR written by F2, factored by F10"
