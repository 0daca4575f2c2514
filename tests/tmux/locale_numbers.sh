#!/usr/bin/env bash
# Numbers in a locale whose decimal separator is not a point: a comma (de_DE) and a two-byte
# separator (ps_AF). The program reads and writes numbers the same way whatever the locale,
# while the character set still comes from it (the box drawing stays UTF-8).
source "$(dirname "$0")/lib.bash"
command -v localedef >/dev/null || { echo "skip: no localedef"; exit 77; }
mkdir -p "$WORK/locale"
for loc in de_DE ps_AF; do
  localedef -i "$loc" -f UTF-8 "$WORK/locale/$loc.UTF-8" 2>/dev/null ||
    [ -d "$WORK/locale/$loc.UTF-8" ] || { echo "skip: cannot build $loc.UTF-8"; exit 77; }
done
for loc in de_DE ps_AF; do
  MCALC_ENV="LOCPATH=$WORK/locale LC_ALL=$loc.UTF-8"
  start_mcalc 1 2
  wait_for "[ 1]"
  keys '1 2.5' Enter '1/3 4' Enter
  wait_for "0  Determinant and rank"
  screen_text | grep -qF "│   1.0000   2.5000  │" || fail "$loc: row 1"
  screen_text | grep -qF "│   0.3333   4.0000  │" || fail "$loc: row 2"
  keys 0
  wait_for "Determinant of M" 10
  screen_text | grep -qF "Determinant of M =  3.1667" || fail "$loc: the determinant"
  end_mcalc
done
echo "ok: numbers read and written with a decimal point under de_DE and ps_AF"
