#!/usr/bin/env bash
# The program holds the mouse from the moment its display has the focus, not only from the first
# frame that reads the mouse (the menu's): during the intro the pointer stays grabbed, also
# through the window manager's last moves of the display, and a click made over a window of
# another program that lies on top does not reach it. Once the program has ended, the same
# click does.
source "$(dirname "$0")/e2e_common.bash"

# The other program's window, placed by hand above everything (override-redirect, so no
# window manager restacks it or gives it the focus), and the middle of its "okay" button.
readonly OTHER_X=200 OTHER_Y=200 BUTTON_X=228 BUTTON_Y=255
readonly HELD_CHECKS=10

PROBE="$(dirname "$LUMORA")/tests/pointer_grab_probe"
[ -x "$PROBE" ] || fail "no pointer grab probe at $PROBE (built with the tests)"
pointer_held() { "$PROBE" >/dev/null 2>&1; }

start_desktop
start_game
wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
shown=$(now_ms)
wait_until 10 "the game to grab the pointer during the intro" pointer_held
note "pointer grabbed $(($(now_ms) - shown)) ms after the display appeared"
for ((i = 1; i <= HELD_CHECKS; i++)); do
  sleep 0.2
  pointer_held || fail "the pointer was let go during the intro (check $i of $HELD_CHECKS)"
done

xmessage -xrm '*overrideRedirect: true' -geometry "+$OTHER_X+$OTHER_Y" -buttons okay \
  "another program" >/dev/null 2>&1 &
other_pid=$!
HELPER_PIDS+=("$other_pid")
other_running() { kill -0 "$other_pid" 2>/dev/null; }
other_shown() { [ "$(pixel $((OTHER_X + 100)) $((OTHER_Y + 2)))" = FFFFFF ]; }
wait_until 10 "the other program's window above the intro" other_shown

xdotool mousemove "$BUTTON_X" "$BUTTON_Y" click 1
sleep 1
menu_shown && fail "the intro ended before the click could be checked"
other_running || fail "a click during the intro reached the other program's window"
note "the click during the intro stayed with the game"

leave_intro
press_escape
expect_exit 0 10

# The same click, now that nothing holds the mouse, reaches the other window and ends it.
pointer_held && fail "the pointer is still grabbed after the program ended"
xdotool mousemove "$BUTTON_X" "$BUTTON_Y" click 1
wait_until 5 "the other program to take the click once the game has ended" eval '! other_running'
