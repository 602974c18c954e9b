#!/usr/bin/env bash
# A player on the keyboard on Wayland (weston, one 1280 x 720 output), where the typed letters
# come through SDL's Wayland keyboard and text input rather than X11's: Tab and Enter open the
# name entry of slot 1, a name typed with xdotool, one Backspace and Enter store the name
# without its last letter, byte for byte, in the profiles file; Escape in the menu ends the
# program with exit code 0.
source "$(dirname "$0")/wayland_common.bash"

cp -r "$REPO/data" "$SCRATCH/data"
rm -f "$SCRATCH/data/Data/Profiles.cfg"
profiles="$SCRATCH/data/Data/Profiles.cfg"

start_weston 1280 720
start_wayland_game
wait_until 20 "the intro's picture between black bars" picture_letterboxed
leave_intro

hold_key Tab
sleep 0.2
hold_key Return
wait_until 5 "the name entry after Tab and Enter" name_entry_shown
note "Tab and Enter opened the name entry"
xdotool type --delay 150 "Weston"
hold_key BackSpace
sleep 0.2
hold_key Return

expected="$SCRATCH/expected.cfg"
printf '\xEF\xBB\xBF\r\n[Spiel 1]\r\nProfileName = Westo\r\n' >"$expected"
wait_until 10 "the typed name saved in the profiles file" cmp -s "$expected" "$profiles"
note "name saved $(($(now_ms) - GAME_STARTED_MS)) ms after start"

wait_until 10 "the menu after the save" menu_shown
press_escape
expect_exit 0 10
