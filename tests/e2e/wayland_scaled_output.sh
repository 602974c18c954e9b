#!/usr/bin/env bash
# On a Wayland output of scale 2 (weston, 1920 x 1080 real pixels, 960 x 540 of its logical
# ones) the picture fills the output's height between black bars, and clicks land on the
# element under the painted pointer: slot 2 opens the name entry, the letter V and the save key
# store "V" under slot 2, byte for byte; Escape in the menu ends the program with exit code 0.
source "$(dirname "$0")/wayland_common.bash"

# Slot 2, the letter key V and the save key (pointer positions whose dot lies on one element
# only).
readonly SLOT2="110 155" KEY_V="660 250" SAVE_KEY="743 400"

cp -r "$REPO/data" "$SCRATCH/data"
rm -f "$SCRATCH/data/Data/Profiles.cfg"
profiles="$SCRATCH/data/Data/Profiles.cfg"

start_weston 1920 1080 2
start_wayland_game
wait_until 20 "the intro's picture between black bars" picture_letterboxed
leave_intro
picture_letterboxed || fail "the menu's picture does not fill the output between black bars"

# shellcheck disable=SC2086
{
  wayland_click_on $SLOT2
  wait_until 5 "the name entry after a click on slot 2" name_entry_shown
  wayland_click_on $KEY_V
  wayland_click_on $SAVE_KEY
}
expected="$SCRATCH/expected.cfg"
printf '\xEF\xBB\xBF\r\n[Spiel 2]\r\nProfileName = V\r\n' >"$expected"
wait_until 10 "the name saved in the profiles file" cmp -s "$expected" "$profiles"
note "pointer motion per picture pixel: $STEER_UNITS_X / 100 across, $STEER_UNITS_Y / 100 down"

wait_until 10 "the menu after the save" menu_shown
press_escape
expect_exit 0 10
