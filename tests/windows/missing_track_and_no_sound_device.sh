#!/usr/bin/env bash
# Sound on the Windows program under Wine. Without the intro's track the intro runs silent and
# the menu's music still plays. With no sound device at all (Wine's sound goes through ALSA, whose
# default device here is no card) the start-up fails as the game's rules say: a box titled
# "Lumora" says "Can't initialize Sound environment", the text is on standard error too, and
# confirming the box ends the program with exit code 0, no crash.
source "$(dirname "$0")/wine_common.bash"
source "$(dirname "$0")/../e2e/message_box.bash"

start_desktop
unpack_game
rm "$GAME_DIR/Data/Bin/Sounds/Lumora - Intro.ogg"
start_game
wait_until 60 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
sleep 2
intro_nonzero="$(tr -d '\000' <"$SCRATCH/audio.raw" | wc -c)"
[ "$intro_nonzero" -eq 0 ] || fail "the intro without its track is not silent ($intro_nonzero bytes)"
leave_intro
expect_music_playing
note "intro silent, menu music playing"
press_escape
expect_exit 0 15

# No sound device: SDL's own choice of Windows audio drivers, none of which finds a device.
message_boxes() { windows_titled Lumora; }
has_message_box() { [ "$(message_boxes | count_lines)" -eq 1 ]; }
start_game SDL_AUDIODRIVER=
wait_until 60 "a message box titled 'Lumora'" has_message_box
sleep 0.5
game_running || fail "the program did not wait for the box to be confirmed"
grep -q "Lumora: Can't initialize Sound environment" "$SCRATCH/game.log" ||
  fail "the failure message is missing from standard error"
[ "$(game_windows | count_lines)" -eq 0 ] || fail "a display was opened beside the fatal message"
confirm_message_box "$(message_boxes)" Return
expect_exit 0 15
