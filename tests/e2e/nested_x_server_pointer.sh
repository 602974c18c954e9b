#!/usr/bin/env bash
# The game on a nested X server (Xephyr, in a window of another X server), whose pointer
# device reports the outer pointer's positions as raw motion on axes that claim to be
# relative, as virtual machines' pointers do. SDL alone reads those positions as motion, so the
# painted pointer jumped to the picture's edge. The outer pointer moves to screen points of the
# inner 1920 x 1080 desktop: the painted pointer follows it, mapped into the picture; a click
# there on slot 2 opens its name entry; the inner server's relative motion (XTEST) still moves
# the pointer one pixel per unit from where the device left it.
source "$(dirname "$0")/e2e_common.bash"

readonly FIRST="600 400" SECOND="300 200" SLOT2="110 155"

cp -r "$REPO/data" "$SCRATCH/data"
rm -f "$SCRATCH/data/Data/Profiles.cfg"

# The outer server, with no window manager, so that Xephyr's window lies at its origin.
E2E_SCREEN=1920x1080x24 start_desktop no-wm
readonly OUTER="$DISPLAY"
exec 8>"$SCRATCH/inner-display"
Xephyr -displayfd 8 -screen 1920x1080 -nolisten tcp -noreset >"$SCRATCH/xephyr.log" 2>&1 &
HELPER_PIDS+=($!)
exec 8>&-
wait_until 10 "Xephyr to choose a display" test -s "$SCRATCH/inner-display"
export DISPLAY=":$(head -n1 "$SCRATCH/inner-display")"
wait_until 10 "the nested X server $DISPLAY" xdpyinfo_ok
start_window_manager
wait_until 10 "$E2E_WM to manage the nested screen" wm_ready
note "nested desktop $DISPLAY ready in $OUTER"

# The outer pointer over the inner screen point that shows picture pixel (x, y).
outer_point_at() {
  DISPLAY="$OUTER" xdotool mousemove "$(screen_x "$1")" "$(screen_y "$2")"
}

start_game
wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
leave_intro

# shellcheck disable=SC2086
{
  for spot in "$FIRST" "$SECOND"; do
    outer_point_at $spot
    wait_until 5 "the pointer where the outer pointer points, ($spot)" pointer_shown_at $spot
  done
  note "the nested server's pointer put the painted pointer at ($FIRST) and ($SECOND)"

  outer_point_at $SLOT2
  wait_until 5 "the pointer on slot 2" pointer_shown_at $SLOT2
  DISPLAY="$OUTER" xdotool mousedown 1
  sleep 0.15
  DISPLAY="$OUTER" xdotool mouseup 1
  wait_until 5 "the name entry after a click on slot 2" name_entry_shown
  press_escape
  wait_until 5 "the menu again after Escape" name_entry_gone

  # Relative motion of the inner server goes on from where the device left the pointer.
  xdotool mousemove_relative -- 50 50
  wait_until 5 "the pointer 50 pixels further right and down" pointer_shown_at 160 205
  xdotool mousemove_relative -- -20 10
  wait_until 5 "the pointer moved by (-20, 10)" pointer_shown_at 140 215
  note "a click where the device pointed opened slot 2; relative motion still moves one pixel per unit"

  # And the device again after the relative motion.
  outer_point_at $FIRST
  wait_until 5 "the pointer back where the outer pointer points" pointer_shown_at $FIRST
}

press_escape
expect_exit 0 10
