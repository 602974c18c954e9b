#!/usr/bin/env bash
# A pointing device pulled out of the X server while it moves (a USB mouse or tablet, a wireless
# receiver dropping out, a remote-play tool's virtual device), round after round, while the game
# holds the mouse: its last raw motion and its removal arrive together, and the game must not
# ask the server about a device that is gone in a way that ends it. It goes on, the mouse still
# moves the painted pointer, and Escape ends it.
source "$(dirname "$0")/e2e_common.bash"

UNPLUG="$(dirname "$LUMORA")/tests/unplug_while_moving"
[ -x "$UNPLUG" ] || fail "no unplugging helper at $UNPLUG (built with the tests)"

start_desktop
start_game
wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
leave_intro

"$UNPLUG" 60 || fail "the helper could not plug in and pull out its pointer"
note "60 pointers moved and pulled out"
sleep 1
game_running || fail "the game ended when a device was pulled out while it moved"

# The pulled-out pointers moved the painted one too: back into the corner first.
xdotool mousemove_relative -- -3000 -3000
POINTER_X=0
POINTER_Y=0
wait_until 5 "the painted pointer in the top-left corner" pointer_shown_at 0 0
pointer_to 200 150
wait_until 5 "the mouse still moving the painted pointer" pointer_shown_at 200 150
press_escape
expect_exit 0 10
# The race was met: at least one question named a device that was gone.
grep -q "named input device [0-9]*, which is gone" "$SCRATCH/game.log" ||
  fail "no question about a device that was gone: the rounds never met the race"
note "$(grep -c "which is gone" "$SCRATCH/game.log") question(s) about a device that was gone"
