#!/usr/bin/env bash
# A player on the keyboard: Enter ends the intro; Tab and Enter alone open the name entry of
# slot 1 and Escape leaves it; after a click on slot 2 a name typed with the keyboard, one
# Backspace and Enter store the name without its last letter, byte for byte, in the profiles
# file, and the menu shows it; Escape there ends the program with exit code 0.
source "$(dirname "$0")/e2e_common.bash"

# The middle of slot 1's button with the pointer's dot on it, where Tab puts the pointer.
readonly SLOT1_MIDDLE="167 107"
readonly SLOT2="110 155"

cp -r "$REPO/data" "$SCRATCH/data"
rm -f "$SCRATCH/data/Data/Profiles.cfg"
profiles="$SCRATCH/data/Data/Profiles.cfg"

# Near-white pixels of the profile name's text in slot N's row of the menu.
name_text_pixels() { bright_pixels 285 $((50 * $1 + 52)) 120 20; }

start_desktop
start_game
wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window

# Enter ends the intro on its release (pressed again while the program is still loading).
leave_intro Return

# Tab puts the pointer on slot 1, Enter clicks it; Escape goes back to the menu.
xdotool key Tab
# shellcheck disable=SC2086
wait_until 5 "the pointer on slot 1 after Tab" pointer_shown_at $SLOT1_MIDDLE
xdotool key Return
wait_until 5 "the name entry after Tab and Enter" name_entry_shown
note "Tab and Enter opened the name entry"
press_escape
wait_until 5 "the menu again after Escape" name_entry_gone
menu_shown || fail "the menu is not shown after Escape in the name entry"

# The test's idea of the pointer follows the Tab; then the mouse clicks slot 2 (free).
read -r POINTER_X POINTER_Y <<<"$SLOT1_MIDDLE"
# shellcheck disable=SC2086
click_on $SLOT2
wait_until 5 "the name entry after a click on slot 2" name_entry_shown
xdotool type --delay 150 "Veydrin"
xdotool key BackSpace
sleep 0.3
xdotool key Return

expected="$SCRATCH/expected.cfg"
printf '\xEF\xBB\xBF\r\n[Spiel 2]\r\nProfileName = Veydri\r\n' >"$expected"
wait_until 10 "the typed name saved in the profiles file" cmp -s "$expected" "$profiles"
note "name saved $(($(now_ms) - GAME_STARTED_MS)) ms after start"

wait_until 10 "the menu after the save" menu_shown
name_shown() { [ "$(name_text_pixels 2)" -gt 40 ]; }
wait_until 5 "the name on slot 2's name bar" name_shown
[ "$(name_text_pixels 1)" -eq 0 ] || fail "slot 1 shows a name"
note "the menu shows the name ($(name_text_pixels 2) bright pixels)"
press_escape
expect_exit 0 10
