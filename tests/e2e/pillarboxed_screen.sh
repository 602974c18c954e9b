#!/usr/bin/env bash
# On a 1920 x 1080 desktop the picture is scaled on the processor to 1440 x 1080 between black
# bars, with no OpenGL stack loaded on a machine without a graphics processor; a click on a slot
# lands where the player points and opens the name entry. When the window then changes size
# (taller than the picture's shape), the picture follows it, letterboxed above and below.
source "$(dirname "$0")/e2e_common.bash"

E2E_SCREEN=1920x1080x24 start_desktop
start_game
wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
leave_intro
stack="$(graphics_stack "$GAME_PID")"
[ -z "$stack" ] || fail "an OpenGL stack is loaded without a graphics processor: $stack"
bars_black || fail "the bars beside the picture are not black"
click_on 110 105
wait_until 5 "the name entry after a click on slot 1" name_entry_shown
press_escape
wait_until 5 "the menu again after Escape" name_entry_gone

# Xvfb offers a single screen size, so the window is resized instead: the same new window
# surface of another size as after a change of the desktop's size.
wmctrl -r "$GAME_TITLE" -b remove,fullscreen
wmctrl -r "$GAME_TITLE" -e 0,0,0,1280,1024
window_is_resized() { xwininfo -name "$GAME_TITLE" | grep -q 'Width: 1280$'; }
wait_until 10 "the window to take its new size" window_is_resized
info="$(xwininfo -name "$GAME_TITLE")"
set_screen_geometry 1280 1024 "$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")" \
  "$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")"
wait_until 10 "the picture letterboxed in the resized window" eval 'menu_shown && bars_black'
click_on 110 105
wait_until 5 "the name entry in the resized window" name_entry_shown
press_escape
wait_until 5 "the menu again after Escape" name_entry_gone
press_escape
expect_exit 0 10
