#!/usr/bin/env bash
# The compositor goes away while the game runs (weston killed in the menu, and again while the
# game waits switched away): the program ends with exit code 0 and one clear message on
# standard error, instead of waiting for a compositor that will not come back; the profiles
# file is left as it was.
source "$(dirname "$0")/wayland_common.bash"

readonly MESSAGE="Can't open the game's display"

cp -r "$REPO/data" "$SCRATCH/data"
profiles="$SCRATCH/data/Data/Profiles.cfg"
printf '\xEF\xBB\xBF\r\n[Spiel 1]\r\nProfileName = Ada\r\n' >"$profiles"
cp "$profiles" "$SCRATCH/before.cfg"

message_lines() { grep -cx "Lumora: $MESSAGE" "$SCRATCH/game.log" || true; }

stop_weston() {
  kill "$WM_PID"
  wait "$WM_PID" 2>/dev/null || true
  WM_PID=""
}

# In the menu.
start_weston 1280 720
start_wayland_game
wait_until 20 "the intro's picture" picture_letterboxed
leave_intro
stop_weston
expect_exit 0 15
[ "$(message_lines)" -eq 1 ] || fail "standard error holds the display's message $(message_lines) times, not once"
cmp -s "$SCRATCH/before.cfg" "$profiles" || fail "the profiles file changed"
note "compositor gone in the menu: message and exit code 0"

# Switched away to another client: the game waits in its own window when weston goes.
launch_weston
start_wayland_game
wait_until 20 "the intro's picture" picture_letterboxed
leave_intro
start_other_wayland_client
wait_until 10 "the game's display closed" picture_gone
sleep 1
game_running || fail "the program ended when another client took the focus"
stop_weston
expect_exit 0 15
[ "$(message_lines)" -eq 1 ] || fail "standard error holds the display's message $(message_lines) times, not once"
cmp -s "$SCRATCH/before.cfg" "$profiles" || fail "the profiles file changed"
note "compositor gone while switched away: message and exit code 0"
