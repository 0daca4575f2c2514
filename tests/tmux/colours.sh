#!/usr/bin/env bash
# Colours as the terminal has them: 16 colours where there are 16 (xterm-256color), the base
# colour and bold where there are 8 (xterm, the Linux console), monochrome where there are none
# (vt100, vt220) and where ZOR.DTA asks for it. In monochrome the text written on a panel looks
# like the panel around it (no black patch behind M or behind a result), the title bar and the
# status row are reverse video, and no colour other than grey on black is sent.
source "$(dirname "$0")/lib.bash"

look() { tmux capture-pane -p -e -N -t "$SESSION" | python3 "$(dirname "$0")/cells.py" "$@" | cut -d" " -f1; }
# What makes a patch: the background and whether the cell is reverse video.
ground() {
  local bg="" rev="" word
  for word in $(echo "$1" | tr ';' ' '); do
    case $word in 4[0-7] | 10[0-7] | 48:5:*) bg=$word ;; 7) rev=reverse ;; esac
  done
  echo "${bg:-default}${rev:+ $rev}"
}
# The attribute codes on the screen other than the ones listed (a|b|c).
codes_other_than() {
  tmux capture-pane -p -e -t "$SESSION" | grep -oE $'\e\\[[0-9;]*m' | grep -oE '[0-9]+' |
    grep -vxE "$1" | sort -u | tr '\n' ' '
}
# The column of the first TEXT in screen row ROW.
column_of() { screen_text | sed -n "$1p" | python3 -c "import sys; print(sys.stdin.read().index(sys.argv[1]) + 1)" "$2"; }

# Starts mcalc with M = [1 2; 3 4] in the main menu.
menu_with() {
  MCALC_ENV="$1" start_mcalc 1 2
  wait_for "[ 1]"
  keys '1 2' Enter '3 4' Enter
  wait_for "F1: Help"
  sleep 0.3
}

# The cell of the matrix entry 1 and the frame beside it; the result panel around an eigenvalue.
check_panels_have_no_patch() {
  local what=$1 row col number frame
  row=$(screen_text | grep -n "│    1    2  │" | head -1 | cut -d: -f1)
  [ -n "$row" ] || fail "$what: M is not on the screen"
  col=$(column_of "$row" " 1 ")
  number=$(look "$row" $((col + 1)))
  frame=$(look "$row" 10)
  [ "$(ground "$number")" = "$(ground "$frame")" ] ||
    fail "$what: the entry of M ($number) stands out from the menu's panel ($frame)"
  keys 3
  wait_for "EIGENVALUES"
  sleep 0.3
  local text panel
  row=$(screen_text | grep -n -- "-0.3723" | head -1 | cut -d: -f1)
  [ -n "$row" ] || fail "$what: no eigenvalue -0.3723 on the screen"
  col=$(column_of "$row" "-0.3723")
  text=$(look "$row" "$col")
  panel=$(look "$row" 14)
  [ "$(ground "$text")" = "$(ground "$panel")" ] ||
    fail "$what: the eigenvalue ($text) stands out from the result panel ($panel)"
  keys F7
  wait_for "F1: Help"
}

# 16 colours: bright white on cyan is colour 15 itself, the panel blue, the status row grey.
menu_with "TERM=xterm-256color"
[ "$(look 1 3)" = "97;46" ] || fail "xterm-256color: MCALC in the title bar is $(look 1 3), not 97;46"
[ "$(ground "$(look 4 10)")" = 44 ] || fail "xterm-256color: the menu's panel is not blue"
[ "$(look 22 14)" = "30;47" ] || fail "xterm-256color: the status row is $(look 22 14)"
end_mcalc

# 8 colours: the bright colours are the base colour in bold.
for term in xterm linux; do
  menu_with "TERM=$term"
  [ "$(look 1 3)" = "1;37;46" ] || fail "$term: MCALC in the title bar is $(look 1 3), not bold 37;46"
  [ "$(ground "$(look 4 10)")" = 44 ] || fail "$term: the menu's panel is not blue"
  end_mcalc
done

# No colours: reverse video for the light bars only, bold for the bright colours.
for term in vt100 vt220; do
  menu_with "TERM=$term"
  [ "$(look 1 3)" = "1;7" ] || fail "$term: MCALC in the title bar is $(look 1 3), not bold reverse"
  [ "$(look 22 14)" = "7" ] || fail "$term: the status row is $(look 22 14), not reverse"
  [ "$(ground "$(look 4 10)")" = default ] || fail "$term: the menu's panel is $(look 4 10)"
  check_panels_have_no_patch "$term"
  others=$(codes_other_than "0|1|4|5|7|22|24|25|27|39|49")
  [ -z "$others" ] || fail "$term: colour codes $others were sent to a terminal without colours"
  end_mcalc
done

# ZOR.DTA byte 2 = 0 on a colour terminal: monochrome, grey on black and reverse video only.
printf '\x04\x00\x50\xc8' > "$WORK/ZOR.DTA"
menu_with "TERM=xterm-256color"
case $(look 1 3) in *7*) ;; *) fail "monochrome: the title bar is $(look 1 3), not reverse" ;; esac
check_panels_have_no_patch "monochrome"
# A result screen's key bar is reverse video across its whole width, as the picture's own.
keys 0
wait_for "F7: Back"
sleep 0.3
for col in 10 40 70 71; do
  case $(ground "$(look 22 $col)") in
    *reverse) ;;
    *) fail "monochrome: the key bar at column $col is $(look 22 $col), not reverse" ;;
  esac
done
keys F7
wait_for "F1: Help"
others=$(codes_other_than "0|1|4|5|7|22|24|25|27|37|39|40|49")
[ -z "$others" ] || fail "monochrome: colour codes $others were sent"
end_mcalc
echo "ok: 16 colours, 8 colours with bold, monochrome without patches (vt100, vt220, ZOR.DTA), a whole reverse key bar"
