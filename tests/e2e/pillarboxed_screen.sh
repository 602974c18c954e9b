#!/usr/bin/env bash
# On a 1920 x 1080 desktop the picture is scaled on the processor to 1440 x 1080 between black
# bars, with no OpenGL stack loaded on a machine without a graphics processor; a click on a slot
# lands where the player points and opens the name entry, also after switching away and back.
# When the window then changes size (taller than the picture's shape), the picture follows it,
# letterboxed above and below.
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

# Switching away and back brings the scaled display back, bars and all.
start_other_program
wait_until 10 "a minimized window titled '$GAME_TITLE'" found_window minimized_game_windows
wmctrl -i -a "$FOUND_WINDOW"
wait_until 10 "the full-screen display after the switch back" has_fullscreen_window
wait_until 10 "the scaled menu after the switch back" eval 'menu_shown && bars_black'
click_on 110 105
wait_until 5 "the name entry after the switch back" name_entry_shown
press_escape
wait_until 5 "the menu again after Escape" name_entry_gone

resize_game_window 1280 1024
wait_until 10 "the picture letterboxed in the resized window" eval 'menu_shown && bars_black'
click_on 110 105
wait_until 5 "the name entry in the resized window" name_entry_shown
press_escape
wait_until 5 "the menu again after Escape" name_entry_gone
press_escape
expect_exit 0 10
