#!/usr/bin/env bash
# A window manager that runs but never minimizes the waiting window (the tests' own, which does
# nothing at all, stands in for the X window managers of weston, cage and sway): after a switch
# away the program waits, with its display closed, until the player chooses its waiting window,
# and never comes back by itself, however long the player stays in the other program. Chosen
# (given the focus), it comes back. When that window manager ends while the program waits,
# nothing is left that could ever choose the window for the player: the program comes back by
# itself, as where no window manager runs at all, and still ends on Escape in the menu.
source "$(dirname "$0")/e2e_common.bash"

IDLE_WM="$(dirname "$LUMORA")/tests/idle_window_manager"
[ -x "$IDLE_WM" ] || fail "no idle window manager at $IDLE_WM (built with the tests)"

# The idle window manager lists nothing for wmctrl: ask the X server for the game's windows.
game_window_ids() { xdotool search --name "^${GAME_TITLE}\$" 2>/dev/null || true; }
# A window of the game's that covers the screen, other than the one given (the waiting window).
visible_screen_window() {
  local id
  for id in $(xdotool search --onlyvisible --name "^${GAME_TITLE}\$" 2>/dev/null); do
    [ "$id" != "${1:-}" ] && [ "$id" != "${2:-}" ] && covers_screen "$id" && echo "$id" && return 0
  done
  return 1
}
# The display is gone and a single new window, the waiting window, stands instead.
waiting_window_only() {
  local ids
  ids="$(game_window_ids)"
  [ "$(count_lines <<<"$ids")" -eq 1 ] && [ "$ids" != "$1" ] && echo "$ids"
}
# Another program takes the focus; the display closes and the waiting window stands.
switch_away() {
  local display_window="$1"
  xmessage -geometry +100+100 "another program" >/dev/null 2>&1 &
  HELPER_PIDS+=($!)
  wait_until 10 "the other program's window" xdotool search --name '^xmessage$'
  OTHER="$(xdotool search --name '^xmessage$' | head -n1)"
  xdotool windowfocus "$OTHER"
  wait_until 10 "the display to close and the waiting window to stand" \
    waiting_window_only "$display_window"
  WAITING="$(waiting_window_only "$display_window")"
}

start_desktop no-wm
"$IDLE_WM" >"$SCRATCH/idle-wm.log" 2>&1 &
WM_PID=$!
wait_until 10 "the idle window manager" grep -q ready "$SCRATCH/idle-wm.log"
start_game
wait_until 20 "a window titled '$GAME_TITLE' covering the screen" visible_screen_window
display_window="$(visible_screen_window)"
# The idle window manager gives no window the focus: the test does, as a click would.
xdotool windowfocus "$display_window"
leave_intro

switch_away "$display_window"
note "switched away; the waiting window stands, not minimized"
# The player stays in the other program.
sleep 1
xdotool windowfocus "$OTHER"
sleep 10
game_running || fail "the program ended while it waited"
! visible_screen_window "$WAITING" >/dev/null || fail "the display came back by itself"
note "10 s later the display is still closed"
cpu="$(cpu_percent "$GAME_PID" 2)"
[ "$cpu" -lt 5 ] || fail "the waiting program takes ${cpu}% of a core"

chosen=$(now_ms)
xdotool windowfocus "$WAITING"
wait_until 10 "the display back after the waiting window was given the focus" \
  visible_screen_window "$WAITING"
display_window="$(visible_screen_window "$WAITING")"
xdotool windowfocus "$display_window"
note "display back $(($(now_ms) - chosen)) ms after the waiting window got the focus"
wait_until 10 "the menu after the switch back" menu_shown

switch_away "$display_window"
sleep 2
! visible_screen_window "$WAITING" >/dev/null || fail "the display came back by itself"
ended=$(now_ms)
kill -KILL "$WM_PID"
wait "$WM_PID" 2>/dev/null || true
WM_PID=""
wait_until 10 "the display back by itself after the window manager ended" \
  visible_screen_window "$WAITING"
note "display back $(($(now_ms) - ended)) ms after the window manager ended"
wait_until 10 "the menu after the display came back" menu_shown

xdotool windowfocus "$(visible_screen_window "$WAITING")"
tries=0
while game_running; do
  tries=$((tries + 1))
  [ "$tries" -le 10 ] || fail "Escape in the menu did not end the program"
  press_escape
  sleep 1
done
expect_exit 0 5
