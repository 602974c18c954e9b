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

# The device points at the screen point that shows picture pixel (x, y).
point_at() {
  xdotool mousemove "$(screen_x "$1")" "$(screen_y "$2")"
}

cp -r "$REPO/data" "$SCRATCH/data"
rm -f "$SCRATCH/data/Data/Profiles.cfg"

start_desktop
start_game
wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
leave_intro
wait_until 5 "the pointer in the top-left corner" pointer_shown_at 0 0

# shellcheck disable=SC2086
{
  for spot in "$FIRST" "$SECOND"; do
    point_at $spot
    wait_until 5 "the pointer where the device points, ($spot)" pointer_shown_at $spot
  done
  note "absolute moves put the pointer at ($FIRST) and ($SECOND) on a ${SCREEN_W}x$SCREEN_H desktop"

  if [ "$PICTURE_X" -gt 0 ]; then
    # The left bar, and beyond the bottom right corner of the picture: clamped to the picture.
    xdotool mousemove 0 "$(screen_y 300)"
    wait_until 5 "the pointer at the left edge after pointing into the bar" pointer_shown_at 0 300
    xdotool mousemove $((SCREEN_W - 1)) $((SCREEN_H - 1))
    wait_until 5 "the pointer in the bottom right corner" \
      eval 'near_colour "$(pixel "$(screen_x 1023)" "$(screen_y 767)")" "$(pixel "$(screen_x 1000)" "$(screen_y 700)")"'
  fi

  point_at $SLOT2
  wait_until 5 "the pointer on slot 2" pointer_shown_at $SLOT2
  xdotool mousedown 1
  sleep 0.15
  xdotool mouseup 1
  wait_until 5 "the name entry after a click on slot 2" name_entry_shown
  press_escape
  wait_until 5 "the menu again after Escape" name_entry_gone

  # Relative motion goes on from where the device left the pointer.
  xdotool mousemove_relative -- 50 50
  wait_until 5 "the pointer 50 pixels further right and down" pointer_shown_at 160 205
  xdotool mousemove_relative -- -20 10
  wait_until 5 "the pointer moved by (-20, 10)" pointer_shown_at 140 215
}
note "a click where the device pointed opened slot 2; relative motion still moves one pixel per unit"

press_escape
expect_exit 0 10
