#!/usr/bin/env bash
# The installed program: `cmake --install` into a temporary prefix puts the programs, the man
# pages and the pictures, cell orders and help pages in place, and the installed mcalc runs from
# an empty directory, reading those files from its data directory. A file in the current
# directory comes first; a file missing in both places gives its one-line message.
source "$(dirname "$0")/lib.bash"
BUILD_DIR=$(dirname "$BIN_DIR")
TOP=$(mktemp -d)
trap 'cleanup; rm -rf "$TOP"' EXIT
PREFIX=$TOP/prefix
DATA=$PREFIX/share/mcalc

cmake --install "$BUILD_DIR" --prefix "$PREFIX" >"$TOP/install.log" 2>&1 ||
  fail "cmake --install: $(tail -3 "$TOP/install.log")"

# Everything in place, the data files exactly as the build made them.
expected=(bin/mcalc share/man/man1/mcalc.1)
if [ -x "$BIN_DIR/mcatalog" ]; then expected+=(bin/mcatalog share/man/man1/mcatalog.1); fi
if [ -e "$BIN_DIR/mkindice" ]; then expected+=(bin/mkindice); fi
for f in "${expected[@]}"; do [ -f "$PREFIX/$f" ] || fail "not installed: $f"; done
for f in bin/mcalc bin/mcatalog bin/mkindice; do
  if [ -e "$PREFIX/$f" ] && [ ! -x "$PREFIX/$f" ]; then fail "not executable: $f"; fi
done
data_files=(ESFARELA EXPLODE IMPLODE)
for i in 0 1 2 3 4 5; do data_files+=("SCREEN$i"); done
for i in $(seq 13); do data_files+=("INFO$i" "INFO$i.SCR"); done
for f in "${data_files[@]}"; do
  cmp -s "$RUN_DIR/$f" "$DATA/$f" || fail "share/mcalc/$f differs from the build's or is missing"
done
[ "$(find "$DATA" -type f | wc -l)" = "${#data_files[@]}" ] || fail "unexpected files in share/mcalc"

# The man pages render without warnings (where a man or groff is installed).
for page in "$PREFIX"/share/man/man1/*.1; do
  if command -v man >/dev/null; then
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  elif command -v groff >/dev/null; then
    warnings=$(groff -man -ww -z "$page" 2>&1)
  else
    echo "note: neither man nor groff installed; man pages not rendered"
    break
  fi
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# --help names the data directory found from the binary's place, also for a staged install.
"$PREFIX/bin/mcalc" --help | grep -qxF "Data directory: $PREFIX/share/mcalc" ||
  fail "mcalc --help does not name $PREFIX/share/mcalc"
DESTDIR=$TOP/stage cmake --install "$BUILD_DIR" --prefix /usr >/dev/null 2>&1 || fail "DESTDIR install"
"$TOP/stage/usr/bin/mcalc" --help | grep -qxF "Data directory: $TOP/stage/usr/share/mcalc" ||
  fail "a staged mcalc does not look beside itself"

# From here on mcalc is the installed one, run in an empty directory.
BIN_DIR=$PREFIX/bin
rm -rf "${WORK:?}"/*
# picture_signature reads "$WORK/NAME"; these pictures lie in the data directory.
data_signature() { (WORK=$DATA picture_signature "$1"); }

# The title comes from the data directory.
start_mcalc
wait_for "$(data_signature SCREEN0)" 20
kill -TERM "$(mcalc_pid)"
[ "$(wait_exit)" = 143 ] || fail "mcalc did not end by SIGTERM"
tmux kill-session -t "$SESSION"

# The menu, every help page, and the End.
start_mcalc 3 4
wait_for "F1: Help  F2: Save"
keys F1
wait_for "Page 1/13" 10
wait_for "$(data_signature INFO1)"
for i in $(seq 12); do keys Right; done
wait_for "Page 13/13"
keys Escape
wait_for "F1: Help  F2: Save"
end_mcalc
[ -z "$(ls -A "$WORK" | grep -vx exit_status)" ] || fail "files appeared in the run directory: $(ls "$WORK")"

# A picture missing in both places: its message and exit code 0. mcalc ends at once here, so
# the pane is made to stay before mcalc starts (start_mcalc sets remain-on-exit only after).
mv "$DATA/SCREEN4" "$TOP/SCREEN4"
rm -f "$WORK/exit_status"
tmux new-session -d -s "$SESSION" -x 80 -y 25 -c "$WORK" "sleep 60"
tmux set-option -t "$SESSION" remain-on-exit on >/dev/null
tmux respawn-pane -k -t "$SESSION" -c "$WORK" \
  "env TERM=xterm-256color ASAN_OPTIONS=detect_leaks=0 $BIN_DIR/mcalc 3 4; echo \$? > $WORK/exit_status"
wait_for "*** SCREEN FILE (SCREEN4) NOT FOUND ***"
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit code $status for a missing picture"
tmux kill-session -t "$SESSION"

# The current directory comes first: its SCREEN4 stands in, and its INFO1 (a copy of page 2)
# is the first help page.
cp "$TOP/SCREEN4" "$WORK/SCREEN4"
cp "$DATA/INFO2" "$WORK/INFO1"
start_mcalc 3 4
wait_for "F1: Help  F2: Save"
keys F1
wait_for "Page 2/13" 10
keys Escape
wait_for "F1: Help  F2: Save"
end_mcalc

# mcatalog, where it is built, runs in the empty directory and reports the missing INDICE.
if [ -x "$PREFIX/bin/mcatalog" ]; then
  rm -f "$WORK"/*
  out=$(cd "$WORK" && "$PREFIX/bin/mcatalog") || fail "mcatalog without INDICE: exit code $?"
  [ "$out" = "*** ERROR: File not found (INDICE) ***" ] || fail "mcatalog without INDICE: $out"
fi
echo "ok: installed into a prefix; title, menu, help and End of the installed mcalc from an empty directory; current directory first; missing picture message"
