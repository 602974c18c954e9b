#!/usr/bin/env bash
# A pointing device that reports positions, as a remote desktop sends them (xdotool's absolute
# moves go through XTEST): in the menu it puts the painted pointer where it points, the
# window position mapped into the picture (on a wide desktop, through the black bars, which
# count as the picture's nearest edge); a click there on slot 2 opens its name entry; relative
# motion afterwards still moves the pointer one pixel per unit. E2E_SCREEN picks the desktop
# (absolute_pointer_wide.sh runs this on a 1920 x 1080 one).
source "$(dirname "$0")/e2e_common.bash"

# Points of the picture: two to point at, and slot 2's button (free) with the dot on it.
readonly FIRST="600 400" SECOND="300 200" SLOT2="110 155"

cp -r "$REPO/data" "$SCRATCH/data"
rm -f "$SCRATCH/data/Data/Profiles.cfg"

start_desktop
start_game
wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
leave_intro
wait_until 5 "the pointer in the top-left corner" pointer_shown_at 0 0

point_around_and_open_slot2 "$FIRST" "$SECOND" "$SLOT2"
# Relative motion goes on from where the device left the pointer.
xdotool mousemove_relative -- 50 50
wait_until 5 "the pointer 50 pixels further right and down" pointer_shown_at 160 205
xdotool mousemove_relative -- -20 10
wait_until 5 "the pointer moved by (-20, 10)" pointer_shown_at 140 215
note "a click where the device pointed opened slot 2; relative motion still moves one pixel per unit"

press_escape
expect_exit 0 10
