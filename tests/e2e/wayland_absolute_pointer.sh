#!/usr/bin/env bash
# The compositor's pointer on Wayland (weston, one 1920 x 1080 output): until weston locks the
# pointer for the game, the painted pointer goes where weston's pointer is, as it would for a
# remote desktop's or a virtual machine's pointer, a tablet or a pen, which move it to where
# they point; the output position is mapped into the picture between the black bars (the bars
# counting as the picture's nearest edge); a click there on slot 2 opens its name entry; once
# weston has locked the pointer (at that click), its motion moves the painted pointer one pixel
# per unit from where it stands (nested mutter locks none: its pointer goes on placing it).
# The compositor's pointer entering the game's window where it stands leaves the painted pointer
# in the top-left corner, where it starts. The compositor's pointer and the X pointer stand on
# the same point from the start (line_up_pointers).
# E2E_WESTON_SCALE sets the output's scale (wayland_absolute_pointer_scaled.sh: 2, where SDL 2
# counts the window in logical pixels and SDL 3 in real ones; a unit of weston's motion is then
# a logical pixel, two of the X pointer's).
source "$(dirname "$0")/wayland_common.bash"

readonly SCALE="${E2E_WESTON_SCALE:-1}"
# E2E_COMPOSITOR=mutter runs it in GNOME's compositor instead (wayland_mutter_pointer.sh).
readonly COMPOSITOR="${E2E_COMPOSITOR:-weston}"

# Points of the picture: two to point at, and slot 2's button (free) with the dot on it.
readonly FIRST="600 400" SECOND="300 200" SLOT2="110 155"

cp -r "$REPO/data" "$SCRATCH/data"
rm -f "$SCRATCH/data/Data/Profiles.cfg"

if [ "$COMPOSITOR" = mutter ]; then
  command -v mutter >/dev/null || fail "mutter is not installed"
  start_mutter 1920 1080
else
  start_weston 1920 1080 "$SCALE"
fi
# weston's pointer waits in the middle of the output, where the game's window will open.
xdotool mousemove 700 500
start_wayland_game
wait_until 20 "the intro's picture between black bars" picture_letterboxed
leave_intro
wait_until 5 "the pointer in the top-left corner" pointer_shown_at 0 0
sleep 0.3
pointer_shown_at 0 0 || fail "the compositor's pointer entering the window moved the painted pointer"
# Both pointers into the corner again: nested mutter takes no absolute move of the X pointer
# after a client's window appeared until a relative one came.
xdotool mousemove_relative 1 1 sleep 0.2 mousemove 0 0

point_around_and_open_slot2 "$FIRST" "$SECOND" "$SLOT2"
if [ "$COMPOSITOR" = mutter ]; then
  # Nested mutter (without a shell) locks no pointer: its pointer goes on placing the painted
  # one, at the picture point its screen point shows.
  read -r at_x at_y <<<"$SLOT2"
  at_x=$(screen_x "$at_x") at_y=$(screen_y "$at_y")
  for move in "50 50" "-20 10"; do
    read -r dx dy <<<"$move"
    xdotool mousemove_relative -- "$dx" "$dy"
    at_x=$((at_x + dx)) at_y=$((at_y + dy))
    at="$(((at_x - PICTURE_X) * 1024 / PICTURE_W)) $((at_y * 768 / PICTURE_H))"
    # shellcheck disable=SC2086
    wait_until 5 "the pointer where mutter's pointer is after a move of ($move), ($at)" pointer_shown_at $at
  done
  note "a click where the compositor's pointer was opened slot 2; mutter's pointer places it still"
else
  # weston has locked the pointer: its motion goes on from where the pointer stands.
  xdotool mousemove_relative -- $((50 * SCALE)) $((50 * SCALE))
  wait_until 5 "the pointer 50 pixels further right and down" pointer_shown_at 160 205
  xdotool mousemove_relative -- $((-20 * SCALE)) $((10 * SCALE))
  wait_until 5 "the pointer moved by (-20, 10)" pointer_shown_at 140 215
  note "a click where the compositor's pointer was opened slot 2; locked, motion moves one pixel per unit"
fi

press_escape
expect_exit 0 10
