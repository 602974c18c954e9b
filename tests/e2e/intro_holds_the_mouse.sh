#!/usr/bin/env bash
# The program holds the mouse from the moment its display opens, not only from the first
# frame that reads the mouse (the menu's): a click made during the intro over a window of
# another program that lies on top does not reach it. Once the program has ended, the same
# click does.
source "$(dirname "$0")/e2e_common.bash"

# The other program's window, placed by hand above everything (override-redirect, so no
# window manager restacks it or gives it the focus), and the middle of its "okay" button.
readonly OTHER_X=200 OTHER_Y=200 BUTTON_X=228 BUTTON_Y=255

start_desktop
start_game
wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
# The mouse can be held only by the window that has the focus; the window manager hands it
# over a moment after mapping the display.
display_focused() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$(($(fullscreen_game_windows)))" ]; }
wait_until 10 "the display to take the focus" display_focused
sleep 0.3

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
xdotool mousemove "$BUTTON_X" "$BUTTON_Y" click 1
wait_until 5 "the other program to take the click once the game has ended" eval '! other_running'
