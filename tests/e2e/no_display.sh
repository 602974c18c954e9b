#!/usr/bin/env bash
# With no display server at all the program shows the keyboard failure under the caption
# "Lumora" on standard error (no box can be shown) and ends with exit code 0 within a second.
source "$(dirname "$0")/e2e_common.bash"

cp -r "$REPO/data" "$SCRATCH/data"
started=$(now_ms)
status=0
(cd "$SCRATCH/data" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy \
  timeout 10 "$LUMORA" >"$SCRATCH/stdout.log" 2>"$SCRATCH/game.log") || status=$?
elapsed=$(($(now_ms) - started))
note "exit code $status after $elapsed ms"
[ "$status" -eq 0 ] || fail "exit code $status, expected 0"
grep -qx "Lumora: Can't initialize Keyboard environment" "$SCRATCH/game.log" ||
  fail "the keyboard failure message is missing from standard error"
[ "$elapsed" -lt 1000 ] || fail "took $elapsed ms to give up"
