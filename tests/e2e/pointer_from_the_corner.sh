#!/usr/bin/env bash
# The pointer starts in the top-left corner and follows the mouse one pixel per unit, whatever
# the window manager does with the display while mapping it (metacity first places it below its
# title bar, then moves it to the corner): the clicks of a new name land where they were aimed,
# and the name reaches the profiles file.
source "$(dirname "$0")/e2e_common.bash"

# Slot 2 (free), the letter keys V, e and y, and the save key.
readonly SLOT2="110 155" KEY_V="660 250" KEY_SMALL_E="460 300" KEY_SMALL_Y="810 350"
readonly SAVE_KEY="743 400"

cp -r "$REPO/data" "$SCRATCH/data"
rm -f "$SCRATCH/data/Data/Profiles.cfg"

start_desktop
start_game
wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
leave_intro
wait_until 5 "the pointer in the top-left corner" pointer_shown_at 0 0

# shellcheck disable=SC2086
for spot in "$SLOT2" "$KEY_V" "$KEY_SMALL_E" "$KEY_SMALL_Y" "$SAVE_KEY"; do click_on $spot; done
expected="$SCRATCH/expected.cfg"
printf '\xEF\xBB\xBF\r\n[Spiel 2]\r\nProfileName = Vey\r\n' >"$expected"
wait_until 10 "the name saved in the profiles file" cmp -s "$expected" "$SCRATCH/data/Data/Profiles.cfg"

wait_until 10 "the menu after the save" menu_shown
press_escape
expect_exit 0 10
