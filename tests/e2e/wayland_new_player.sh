#!/usr/bin/env bash
# A new player's journey on Wayland (weston, one 1920 x 1080 output): the intro shows,
# letterboxed between black bars; Escape leads to the save-slot menu, the painted pointer in
# its top-left corner and no OpenGL stack mapped without a graphics processor; a click on slot 1
# opens the name entry, clicks on its letters and on the save key store the name, byte for
# byte, in the profiles file; Escape in the menu ends the program with exit code 0.
source "$(dirname "$0")/wayland_common.bash"

# Slot 1, the letter keys W, a and y, and the save key (pointer positions whose dot lies on one
# element only).
readonly SLOT1="110 105" KEY_W="710 250" KEY_SMALL_A="260 300" KEY_SMALL_Y="810 350"
readonly SAVE_KEY="743 400"

cp -r "$REPO/data" "$SCRATCH/data"
rm -f "$SCRATCH/data/Data/Profiles.cfg"
profiles="$SCRATCH/data/Data/Profiles.cfg"

start_weston 1920 1080
start_wayland_game
wait_until 20 "the intro's picture between black bars" picture_letterboxed
note "intro shown $(($(now_ms) - GAME_STARTED_MS)) ms after start"
menu_shown && fail "the menu shows before Escape was pressed"

leave_intro
picture_letterboxed || fail "the menu's picture does not stand between black bars"
name_entry_gone || fail "the letter keys show in the menu"
# Without a graphics processor (no render node) the picture goes through shared memory, with
# no OpenGL stack mapped.
if compgen -G "/dev/dri/renderD*" >/dev/null; then
  note "a render node is present: the program may use OpenGL"
else
  stack="$(graphics_stack "$GAME_PID")"
  [ -z "$stack" ] || fail "the program mapped an OpenGL stack without a graphics processor: $stack"
fi
locate_resting_pointer
[ "$POINTER_X" -le "$STEER_TOLERANCE" ] && [ "$POINTER_Y" -le "$STEER_TOLERANCE" ] ||
  fail "the painted pointer starts at ($POINTER_X, $POINTER_Y), not in the top-left corner"

# shellcheck disable=SC2086
{
  wayland_click_on $SLOT1
  wait_until 5 "the name entry after a click on slot 1" name_entry_shown
  for key in "$KEY_W" "$KEY_SMALL_A" "$KEY_SMALL_Y" "$SAVE_KEY"; do wayland_click_on $key; done
}
expected="$SCRATCH/expected.cfg"
printf '\xEF\xBB\xBF\r\n[Spiel 1]\r\nProfileName = Way\r\n' >"$expected"
wait_until 10 "the name saved in the profiles file" cmp -s "$expected" "$profiles"
note "name saved $(($(now_ms) - GAME_STARTED_MS)) ms after start"

wait_until 10 "the menu after the save" menu_shown
press_escape
expect_exit 0 10
