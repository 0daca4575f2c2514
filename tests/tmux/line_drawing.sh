#!/usr/bin/env bash
# Box drawing in a locale that is not UTF-8: in the C locale the frames, shades and dots of the
# pictures are drawn with the terminal's line-drawing set and nothing shows as '?'; in a Latin-1
# locale the characters Latin-1 has (the title's middle dot) are its own bytes, the frames are
# line drawing, and no UTF-8 is sent. In UTF-8 the frames are the box-drawing characters.
source "$(dirname "$0")/lib.bash"

# The line-drawing set shows in tmux as its letters between shift-out and shift-in.
line_drawn() { tmux capture-pane -p -e -t "$SESSION" | sed -n "$1p" | grep -qF $'\x0e'"$2"; }
no_question_marks() {
  if screen_text | grep -qF '?'; then fail "$1: a character shows as '?'"; fi
}

MCALC_ENV="LANG= LC_ALL=C" start_mcalc
wait_for "Jordan form"
sleep 2.5  # the dissolve has drawn every cell
no_question_marks "C locale, title"
line_drawn 5 "aa" || fail "C locale: the title's blocks are not shades of the line-drawing set"
dots=$(screen_text | grep -n "Jordan form" | cut -d: -f1)
line_drawn "$dots" "~" || fail "C locale: the title's dots are not the bullets of the line-drawing set"
tmux kill-session -t "$SESSION"
MCALC_ENV="LANG= LC_ALL=C" start_mcalc 1 2
wait_for "[ 1]"
keys '1 2' Enter '3 4' Enter
wait_for "Main menu"
sleep 0.3
no_question_marks "C locale, menu"
line_drawn 2 "lqqq" || fail "C locale: the menu's frame is not line drawing"
screen_text | sed -n 10p | grep -qE "tq+ Operations q+u" || fail "C locale: the mixed tees ╟ ╢"
keys F1
wait_for "Page 1/13"
no_question_marks "C locale, help"
keys Escape
wait_for "Main menu"
end_mcalc

# UTF-8: the frames are box-drawing characters themselves.
MCALC_ENV="LANG=C.UTF-8 LC_ALL=C.UTF-8" start_mcalc 1 2
wait_for "[ 1]"
keys '1 2' Enter '3 4' Enter
wait_for "╔═══"
screen_text | grep -qF "╟───" || fail "UTF-8: the mixed tee ╟ is missing"
end_mcalc

# Latin-1, when a locale can be built here: the raw bytes mcalc writes, through script(1). A
# typed é (the Latin-1 byte E9) shows in the name prompt as that byte.
command -v localedef >/dev/null && command -v script >/dev/null || { echo "skip: no localedef or script"; exit 77; }
mkdir -p "$WORK/locale"
localedef -i en_US -f ISO-8859-1 "$WORK/locale/en_US.ISO-8859-1" 2>/dev/null
[ -d "$WORK/locale/en_US.ISO-8859-1" ] || { echo "skip: no Latin-1 locale could be built"; exit 77; }
# script(1) outlives a killed pane: whatever happens, mcalc and script are ended by their ids.
end_script() {
  local shell child grandchild
  shell=$(pane "#{pane_pid}" 2>/dev/null)
  [ -n "$shell" ] || return 0
  for child in $(pgrep -P "$shell"); do
    for grandchild in $(pgrep -P "$child"); do kill "$grandchild" 2>/dev/null; done
    kill "$child" 2>/dev/null
  done
}
trap 'end_script; cleanup' EXIT
rm -f "$WORK/exit_status"
tmux new-session -d -s "$SESSION" -x 80 -y 25 -c "$WORK" \
  "script -q -f -e -c 'env TERM=xterm-256color LOCPATH=$WORK/locale LANG= LC_ALL=en_US.ISO-8859-1 ASAN_OPTIONS=detect_leaks=0 $BIN_DIR/mcalc 1 2' $WORK/raw; echo \$? > $WORK/exit_status"
tmux set-option -t "$SESSION" escape-time 10 >/dev/null
wait_for "[ 1]"
keys '1 2' Enter '3 4' Enter
wait_for "Main menu"
keys F3
wait_for "Press 1, 2 or 3"
keys 2
wait_for "name?"
sleep 0.3
LC_ALL=C grep -qaP '\xE9' "$WORK/raw" && fail "Latin-1: an é before one was typed"
bytes e9
for i in $(seq 30); do LC_ALL=C grep -qaP '\xE9' "$WORK/raw" && break; sleep 0.1; done
LC_ALL=C grep -qaP '\xE9' "$WORK/raw" || fail "Latin-1: the typed é does not show as the byte E9"
LC_ALL=C grep -qaP '\x0e|\e\(0' "$WORK/raw" || fail "Latin-1: the frames are not line drawing"
if LC_ALL=C grep -qaP '[\xC2-\xF4][\x80-\xBF]' "$WORK/raw"; then fail "Latin-1: UTF-8 was sent"; fi
keys Escape
wait_for "Press 1, 2 or 3"
keys F5
wait_for "Are you sure? (y/n)"
keys y
[ "$(wait_exit)" = 0 ] || fail "Latin-1: exit code after F5 y"
echo "ok: line drawing in the C and Latin-1 locales, box drawing in UTF-8, é in Latin-1"
