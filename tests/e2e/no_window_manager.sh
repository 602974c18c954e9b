#!/usr/bin/env bash
# Without a window manager nothing can minimize the suspension window: a focus loss must not
# leave the program waiting for ever. It suspends, comes back by itself, and still ends on
# Escape in the menu.
source "$(dirname "$0")/e2e_common.bash"

# Without a window manager wmctrl lists nothing: ask the X server for the game's windows.
game_window_ids() { xdotool search --name "^${GAME_TITLE}\$" 2>/dev/null || true; }
visible_screen_window() {
  local id
  for id in $(xdotool search --onlyvisible --name "^${GAME_TITLE}\$" 2>/dev/null); do
    [ "$id" != "${1:-}" ] && [ "$id" != "${2:-}" ] && covers_screen "$id" && echo "$id" && return 0
  done
  return 1
}
# The first display is gone and a single new window, the suspension window, stands instead.
suspension_window() {
  local ids
  ids="$(game_window_ids)"
  [ "$(count_lines <<<"$ids")" -eq 1 ] && [ "$ids" != "$first_display" ] && echo "$ids"
}

start_desktop no-wm
start_game
wait_until 20 "a window titled '$GAME_TITLE' covering the screen" visible_screen_window
first_display="$(visible_screen_window)"
leave_intro

start_other_program
wait_until 10 "the other program's window" xdotool search --name '^xmessage$'
other="$(xdotool search --name '^xmessage$')"
xdotool windowfocus "${other%%$'\n'*}"
wait_until 10 "the display to close and the suspension window to open" suspension_window
waiting_window="$(suspension_window)"
note "suspended"
wait_until 10 "the display to come back by itself" \
  visible_screen_window "$first_display" "$waiting_window"
note "display re-opened"

# Escape may fall between the display's mapping and its focus: repeat until it is seen.
tries=0
while game_running; do
  tries=$((tries + 1))
  [ "$tries" -le 10 ] || fail "Escape in the menu did not end the program after the suspension"
  press_escape
  sleep 1
done
expect_exit 0 5
note "ended after $tries Escape press(es)"
