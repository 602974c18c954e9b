#!/usr/bin/env bash
# A desktop the display cannot be opened on (8 bits per pixel): the program says so once on
# standard error and in a box titled "Lumora", opens no display and no minimized window, and
# ends with exit code 0 once the box is confirmed, instead of waiting in a suspension with
# nothing on the screen.
source "$(dirname "$0")/e2e_common.bash"
source "$(dirname "$0")/message_box.bash"

readonly MESSAGE="Can't open the game's display"

message_boxes() { windows_titled Lumora; }
has_message_box() { [ "$(message_boxes | count_lines)" -eq 1 ]; }

E2E_SCREEN=1024x768x8 start_desktop
start_game
wait_until 20 "a message box titled 'Lumora'" has_message_box
note "message box after $(($(now_ms) - GAME_STARTED_MS)) ms"
sleep 0.5
game_running || fail "the program did not wait for the box to be confirmed"
message_lines() { grep -cx "Lumora: $MESSAGE" "$SCRATCH/game.log" || true; }
[ "$(message_lines)" -eq 1 ] || fail "standard error holds the display's message $(message_lines) times, not once"
[ "$(game_windows | count_lines)" -eq 0 ] || fail "a window titled '$GAME_TITLE' stands beside the message"

confirm_message_box "$(message_boxes)" Return
expect_exit 0 10
[ "$(message_lines)" -eq 1 ] || fail "the message was repeated after the box was confirmed"
