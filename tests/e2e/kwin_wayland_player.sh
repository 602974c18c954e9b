#!/usr/bin/env bash
# A player on KDE's compositor with the game on SDL's Wayland driver (kwin nested in Xvfb, one
# 1024 x 768 output), driven by kwin's fake-input protocol: the intro ends with Escape; in the
# menu slow motion adds up (100 moves of 0.5 go 50 pixels) and whole moves go one to one (kwin
# locks the pointer for the game at once, and hands its motion over as relative motion); a
# click on slot 2 opens its name entry, where typed letters show; another client taking the
# focus closes the display, and Alt+Tab brings the game back with the letters; Enter saves
# the name byte for byte, and Escape in the menu ends the program with exit code 0.
source "$(dirname "$0")/kwin_common.bash"

cp -r "$REPO/data" "$SCRATCH/data"
rm -f "$SCRATCH/data/Data/Profiles.cfg"

start_kwin 1024 768
start_wayland_game
wait_until 20 "the intro's picture" picture_letterboxed
fake_leave_intro
slow_motion_adds_up
kwin_name_entry_journey Wayk
