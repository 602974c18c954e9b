#!/usr/bin/env bash
# A start-up failure on a desktop (no sound output): a box titled "Lumora" shows the failure
# over the desktop, before any display is opened, and the same text is on standard error while
# the box waits; confirming the box ends the program with exit code 0.
source "$(dirname "$0")/e2e_common.bash"

readonly MESSAGE="Can't initialize Sound environment"

message_boxes() { windows_titled Lumora; }
has_message_box() { [ "$(message_boxes | count_lines)" -eq 1 ]; }

start_desktop
start_game SDL_AUDIODRIVER=no-such-driver
wait_until 20 "a message box titled 'Lumora'" has_message_box
note "message box after $(($(now_ms) - GAME_STARTED_MS)) ms"
sleep 0.5
game_running || fail "the program did not wait for the box to be confirmed"
grep -qx "Lumora: $MESSAGE" "$SCRATCH/game.log" ||
  fail "the failure message is missing from standard error while the box is shown"
[ "$(game_windows | count_lines)" -eq 0 ] || fail "a display was opened beside the fatal message"

box="$(message_boxes)"
wmctrl -i -a "$box"
sleep 0.3
xdotool key --window "$box" Return
expect_exit 0 10
