#!/usr/bin/env bash
# The real program under Xvfb + openbox: one full-screen window titled with the game's name and
# classed with the desktop entry's id, close requests ignored, frames paced to the refresh (no
# spinning loop), and exit code 0 after Escape ends the intro and Escape is released in the menu.
source "$(dirname "$0")/e2e_common.bash"

start_desktop
start_game
wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
note "full-screen window after $(($(now_ms) - GAME_STARTED_MS)) ms"
[ "$(game_windows | count_lines)" -eq 1 ] || fail "more than one window titled '$GAME_TITLE'"
expect_window_class "$(fullscreen_game_windows)" "$(source_desktop_entry)"

leave_intro
elapsed=$(($(now_ms) - GAME_STARTED_MS))
[ "$elapsed" -lt 27000 ] || fail "the intro was not ended early by Escape ($elapsed ms)"

wmctrl -c "$GAME_TITLE"
sleep 1
game_running || fail "a close request ended the program"
has_fullscreen_window || fail "a close request closed the display"

# A loop that is not paced runs thousands of frames a second and takes a whole core.
cpu="$(cpu_percent "$GAME_PID" 3)"
note "CPU in the menu: ${cpu}% of one core"
[ "$cpu" -lt 60 ] || fail "the menu takes ${cpu}% of a core: the frame loop is not paced"

press_escape
expect_exit 0 10
