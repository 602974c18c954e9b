#!/usr/bin/env bash
# A player on the keyboard alone, on the Windows program under Wine: Enter ends the intro, Tab
# and Down put the pointer on slot 2, Enter opens its name entry, a name typed on the keyboard,
# one Backspace and Enter store the name without its last letter, byte-exact, beside the exe;
# Escape ends the program with exit code 0.
source "$(dirname "$0")/wine_common.bash"

start_desktop
start_game
wait_until 60 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
leave_intro Return

xdotool key Tab
sleep 0.3
xdotool key Down
# shellcheck disable=SC2086
wait_until 5 "the pointer on slot 2 after Tab and Down" pointer_shown_at 167 157
xdotool key Return
wait_until 5 "the name entry after Enter on slot 2" name_entry_shown
xdotool type --delay 150 "Veydrin"
xdotool key BackSpace
sleep 0.3
xdotool key Return
expect_profiles "$GAME_DIR/Data/Profiles.cfg" 2 Veydri
wait_until 10 "the menu after the save" menu_shown

press_escape
expect_exit 0 15
