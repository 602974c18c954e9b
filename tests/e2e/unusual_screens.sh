#!/usr/bin/env bash
# Desktops of other shapes, depths and sizes: a portrait 768 x 1024 screen (bars above and
# below), a 16-bit 1366 x 768 one (converted on the way to the screen) and a 3840 x 2160 one
# (the picture scaled to 2880 x 2160 of its real pixels) all show the picture and take the
# player's clicks. On a 1024 x 768 desktop, where the game draws straight into the window,
# the window shrinks and returns to full screen: the picture follows it both ways.
source "$(dirname "$0")/e2e_common.bash"

for screen in 768x1024x24 1366x768x16 3840x2160x24; do
  E2E_SCREEN="$screen" start_desktop
  slot_journey
  kill "$WM_PID" "$XVFB_PID" 2>/dev/null || true
  wait "$WM_PID" "$XVFB_PID" 2>/dev/null || true
  WM_PID="" XVFB_PID=""
  rm -rf "$SCRATCH/data"
  note "the journey held on a $screen desktop"
done

E2E_SCREEN=1024x768x24 start_desktop
start_game
wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
leave_intro
resize_game_window 900 600
wait_until 10 "the picture pillarboxed in the smaller window" eval 'menu_shown && bars_black'
wmctrl -r "$GAME_TITLE" -b add,fullscreen
set_screen_geometry 1024 768
wait_until 10 "the display to cover the screen again" has_fullscreen_window
click_on 110 105
wait_until 5 "the name entry in full screen again" name_entry_shown
press_escape
wait_until 5 "the menu again after Escape" name_entry_gone
press_escape
expect_exit 0 10
