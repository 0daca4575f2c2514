#!/usr/bin/env bash
# The real program in a real terminal: the title picture appears; after SIGTERM the alternate
# screen is left and the pane shows the terminal as it was before.
source "$(dirname "$0")/lib.bash"
sig=$(picture_signature SCREEN0)
[ -n "$sig" ] || fail "SCREEN0 has no text"
start_mcalc
wait_for "$sig" 20
[ "$(pane '#{alternate_on}')" = 1 ] || fail "mcalc is not on the alternate screen"
kill -TERM "$(mcalc_pid)"
status=$(wait_exit)
[ "$status" = 143 ] || fail "mcalc ended with $status, not by SIGTERM"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "the alternate screen was not left"
if screen_text | grep -qF -- "$sig"; then fail "the title is still on the screen"; fi
echo "ok: title seen, terminal restored after SIGTERM"
