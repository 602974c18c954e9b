#!/usr/bin/env bash
# A player on KDE's compositor whose game goes through Xwayland (kwin nested in Xvfb, one
# 1024 x 768 output; the program on X11 through kwin's Xwayland, as SDL 2 takes it in a KDE
# Wayland session), driven by kwin's fake-input protocol: the intro ends with Escape; in the
# menu slow motion adds up (100 moves of 0.5 go 50 pixels) and whole moves go one to one, and
# after a tap on a touchscreen the mouse's motion moves on from there; a click on slot 2 opens
# its name entry, where typed letters show; another client taking the focus closes the display
# and minimizes the waiting window, and activating that window brings the game back with the
# letters; Enter saves the name byte for byte, and Escape in the menu ends the program with
# exit code 0.
source "$(dirname "$0")/kwin_common.bash"

cp -r "$REPO/data" "$SCRATCH/data"
rm -f "$SCRATCH/data/Data/Profiles.cfg"
profiles="$SCRATCH/data/Data/Profiles.cfg"

start_kwin 1024 768
start_game DISPLAY="$XWAYLAND_DISPLAY" SDL_VIDEODRIVER=x11
wait_until 20 "the intro's picture" picture_letterboxed
fake_leave_intro
slow_motion_adds_up
touch_and_motion_in_turn
# kwin minimizes the waiting window on its Xwayland, as the game asks.
game_minimized() {
  DISPLAY="$XWAYLAND_DISPLAY" wait_until 10 "the waiting window minimized" has_minimized_window
}
KWIN_AWAY_CHECK=game_minimized
kwin_name_entry_journey Kwin
