#!/usr/bin/env bash
# The window manager ends while the program waits switched away, its window minimized: nothing
# is left that could restore that window, so the program comes back by itself, as it does where
# no window manager runs at all, and still ends on Escape in the menu. Once when the window
# manager is told to end (it maps the windows it minimized as it goes), once when it is killed
# (nothing maps them).
source "$(dirname "$0")/e2e_common.bash"

# Without a window manager wmctrl lists nothing: ask the X server for the game's windows. A
# window of the game's that covers the screen, other than the waiting window (which the window
# manager may map as it ends).
visible_screen_window() {
  local id
  for id in $(xdotool search --onlyvisible --name "^${GAME_TITLE}\$" 2>/dev/null); do
    [ "$id" != "${1:-}" ] && covers_screen "$id" && echo "$id" && return 0
  done
  return 1
}

start_desktop
start_game
wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
leave_intro

for signal in TERM KILL; do
  start_other_program
  wait_until 10 "a minimized window titled '$GAME_TITLE'" found_window minimized_game_windows
  waiting_window="$(printf '%d' "$FOUND_WINDOW")"
  sleep 1
  game_running || fail "the program ended while it waited"
  ! visible_screen_window "$waiting_window" >/dev/null || fail "the display stands while the program waits"
  note "waiting minimized; $E2E_WM ends (SIG$signal)"
  ended=$(now_ms)
  kill -"$signal" "$WM_PID"
  wait "$WM_PID" 2>/dev/null || true
  WM_PID=""
  # The wait looks for a window manager once a second; a loaded machine takes longer.
  wait_until 20 "the display back by itself after $E2E_WM ended (SIG$signal)" \
    visible_screen_window "$waiting_window"
  note "display back $(($(now_ms) - ended)) ms after $E2E_WM ended"
  wait_until 10 "the menu after the display came back" menu_shown
  if [ "$signal" = TERM ]; then
    # A new window manager, which finds the display standing: the display is given the focus,
    # as the player would, so that the next switch takes it away.
    start_window_manager
    wait_until 10 "the new $E2E_WM to list the display" found_window windows_titled "$GAME_TITLE"
    wmctrl -i -a "$FOUND_WINDOW"
    sleep 1
  fi
done

# Without a window manager the keyboard focus went wherever the X server put it when the
# manager died: it is given to the display, as a click would.
xdotool windowfocus "$(visible_screen_window)"
tries=0
while game_running; do
  tries=$((tries + 1))
  [ "$tries" -le 10 ] || fail "Escape in the menu did not end the program after the suspension"
  press_escape
  sleep 1
done
expect_exit 0 5
