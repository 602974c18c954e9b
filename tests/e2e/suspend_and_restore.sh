#!/usr/bin/env bash
# Switching to another program closes the display and leaves one minimized window titled with the
# game's name and classed with the desktop entry's id, as the display is; restoring it with wmctrl
# brings the full-screen display back, the menu still running. A second switch replaces the
# minimized window; restoring by removing the hidden state (where the window manager allows it)
# works too. Escape pressed in the other program meanwhile changes nothing.
source "$(dirname "$0")/e2e_common.bash"

start_desktop
start_game
wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
leave_intro

switched=$(now_ms)
start_other_program
wait_until 10 "a minimized window titled '$GAME_TITLE'" has_minimized_window
note "minimized window $(($(now_ms) - switched)) ms after another program mapped"
[ "$(fullscreen_game_windows | count_lines)" -eq 0 ] || fail "the display stayed open while suspended"
[ "$(game_windows | count_lines)" -eq 1 ] || fail "expected exactly one window titled '$GAME_TITLE'"
expect_window_class "$(minimized_game_windows)" "$(source_desktop_entry)"
cpu="$(cpu_percent "$GAME_PID" 2)"
note "CPU while suspended: ${cpu}%"
[ "$cpu" -lt 10 ] || fail "the suspended program takes ${cpu}% of a core"

press_escape
sleep 0.5
game_running || fail "Escape pressed in another program ended the game"

restored=$(now_ms)
wmctrl -a "$GAME_TITLE"
wait_until 10 "the full-screen display after wmctrl -a" has_fullscreen_window
note "display back $(($(now_ms) - restored)) ms after wmctrl -a"
expect_window_class "$(fullscreen_game_windows)" "$(source_desktop_entry)"
wait_until 10 "the menu after restoring" menu_shown
[ "$(game_windows | count_lines)" -eq 1 ] || fail "the minimized window still stands beside the display"
[ "$(minimized_game_windows | count_lines)" -eq 0 ] || fail "a minimized window remains after restoring"

# Second switch: the new minimized window replaces the first.
start_other_program
wait_until 10 "a minimized window after the second switch" found_window minimized_game_windows
[ "$(game_windows | count_lines)" -eq 1 ] || fail "the second suspension left more than one window"
# openbox lets a client remove the hidden state; metacity, as the window manager standard
# allows, keeps that to itself: there the window is activated by its id instead.
case "$E2E_WM" in
  openbox) wmctrl -i -r "$FOUND_WINDOW" -b remove,hidden ;;
  *) wmctrl -i -a "$FOUND_WINDOW" ;;
esac
wait_until 10 "the full-screen display after the second restore" has_fullscreen_window
wait_until 10 "the menu after the second restore" menu_shown

press_escape
expect_exit 0 10
