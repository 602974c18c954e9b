#!/usr/bin/env bash
# Switching away from the Windows program under Wine, again and again (LUMORA_E2E_SWITCHES
# times, 10 by default): another program taking the focus closes the display and leaves one
# minimized window titled "Lumora: Veydrin"; activating it brings the full-screen game back with
# the menu where it was, one window each time. Escape then ends the program with exit code 0.
source "$(dirname "$0")/wine_common.bash"

switches="${LUMORA_E2E_SWITCHES:-10}"
start_desktop
start_to_menu

for ((n = 1; n <= switches; n++)); do
  start_other_program
  wait_until 20 "a minimized window titled '$GAME_TITLE' (switch $n)" has_minimized_window
  # The display's window leaves the window manager's list a moment after the minimized one
  # appears there.
  wait_until 5 "the display closed and one window titled '$GAME_TITLE' left (switch $n)" \
    eval '[ "$(fullscreen_game_windows | count_lines)" -eq 0 ] && [ "$(game_windows | count_lines)" -eq 1 ]'
  # Away means away: the game does not come back by itself while the other program is in front.
  [ "$n" -eq 1 ] && sleep 3 || sleep 0.3
  [ "$(fullscreen_game_windows | count_lines)" -eq 0 ] && has_minimized_window ||
    fail "the game came back by itself (switch $n)"
  [ "$(game_windows | count_lines)" -eq 1 ] || fail "expected one window titled '$GAME_TITLE' (switch $n)"
  kill "${HELPER_PIDS[-1]}" 2>/dev/null || true
  wait_until 20 "the minimized window (switch $n)" found_window minimized_game_windows
  wmctrl -i -a "$FOUND_WINDOW"
  wait_until 20 "the full-screen display back (switch $n)" has_fullscreen_window
  wait_until 10 "the menu back (switch $n)" menu_shown
  [ "$(game_windows | count_lines)" -eq 1 ] || fail "more than one game window after restoring (switch $n)"
  if [ "$n" -eq 1 ] || [ $((n % 10)) -eq 0 ]; then
    note "switch $n: away and back, resident $(awk '/VmRSS/ {print $2}' "/proc/$GAME_PID/status") kB"
  fi
done

press_escape
expect_exit 0 15
