#!/usr/bin/env bash
# Switching away under weston's X window manager (weston, one 1280 x 720 output, with Xwayland
# for X clients, the game on SDL's X11 driver through it), a window manager that never
# minimizes a window: in the name entry of slot 1 with three letters typed, another X client
# maps and takes the focus; the program's display closes and its waiting window stays on the
# screen, not minimized. weston puts every new window in front, the waiting window too; the
# player, like this test, switches to the other client (weston's Super+Tab). Ten seconds later
# the other client is still in front with the focus, the display still closed: the program
# waits for its window to be chosen and never comes back by itself. Super+Tab to the waiting
# window brings it back with the letters on the name bar; Enter saves them byte for byte, and
# Escape in the menu ends the program with exit code 0.
source "$(dirname "$0")/wayland_common.bash"

readonly NAME_BAR="262 104 240 22"

cp -r "$REPO/data" "$SCRATCH/data"
rm -f "$SCRATCH/data/Data/Profiles.cfg"
profiles="$SCRATCH/data/Data/Profiles.cfg"

# shellcheck disable=SC2086
letter_pixels() { bright_pixels $NAME_BAR; }

# Queries of weston's X server (the program's and the other client's windows).
on_xwayland() { DISPLAY="$XWAYLAND_DISPLAY" "$@"; }
game_x_windows() { on_xwayland xdotool search --name "^${GAME_TITLE}\$" 2>/dev/null || true; }
# The program's full-screen display stands: one of its windows says so.
display_open() {
  local id
  for id in $(game_x_windows); do
    on_xwayland xprop -id "$id" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN &&
      return 0
  done
  return 1
}
# The display is closed and the waiting window is there instead.
display_closed_and_waiting() { ! display_open && [ -n "$(game_x_windows)" ]; }
active_x_window() {
  on_xwayland xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p'
}
# The other client is in front: it has the focus, and its white window shows on the screen
# (the desktop, the panel and the black waiting window show almost no white).
other_client_in_front() {
  [ "$(active_x_window)" = "$(printf '0x%x' "$OTHER_WINDOW")" ] || return 1
  region_stats 0 0 "$SCREEN_W" "$SCREEN_H"
  [ "$REGION_WHITE" -gt 20000 ]
}

start_weston_with_xwayland() {
  WESTON_XWAYLAND=1 start_weston 1280 720
  # weston starts its X server at the first X client; a query starts it.
  await_xwayland_display
  wait_until 20 "weston's X server $XWAYLAND_DISPLAY" on_xwayland xdpyinfo
  note "weston's X server on $XWAYLAND_DISPLAY"
}

start_weston_with_xwayland
wait_until 10 "weston's X window manager" eval \
  'on_xwayland xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
(cd "$SCRATCH/data" && exec env DISPLAY="$XWAYLAND_DISPLAY" SDL_VIDEODRIVER=x11 \
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$SCRATCH/audio.raw" "$LUMORA" >"$SCRATCH/game.log" 2>&1) &
GAME_PID=$!
GAME_STARTED_MS=$(now_ms)
note "started lumora (pid $GAME_PID) on X11 through weston's X server"
wait_until 20 "the intro's picture between black bars" picture_letterboxed
leave_intro

hold_key Tab
sleep 0.2
hold_key Return
wait_until 5 "the name entry after Tab and Enter" name_entry_shown
xdotool type --delay 150 "Xwa"
sleep 0.5
letters_before="$(letter_pixels)"
note "name bar with three letters: $letters_before letter pixels"
[ "$letters_before" -ge 50 ] || fail "the typed letters are not on the name bar"

switched=$(now_ms)
on_xwayland xmessage -bg white -fg black -geometry 500x400+50+50 "another program" >/dev/null 2>&1 &
HELPER_PIDS+=($!)
wait_until 10 "the other client's window" eval 'on_xwayland xdotool search --name "^xmessage\$"'
OTHER_WINDOW="$(on_xwayland xdotool search --name '^xmessage$' | head -n1)"
wait_until 10 "the display to close and the waiting window to stand instead" \
  display_closed_and_waiting
note "display closed $(($(now_ms) - switched)) ms after the other client started"
# The window switcher until the other client is in front (weston put the waiting window there
# when it mapped).
for ((tries = 0; tries < 3; tries++)); do
  sleep 1
  other_client_in_front && break
  weston_switch_window
done
wait_until 3 "the other client in front" other_client_in_front
note "the other client in front after $tries press(es) of Super+Tab"

sleep 10
game_running || fail "the program ended while it waited"
other_client_in_front || fail "10 s later the other client is no longer in front"
display_closed_and_waiting || fail "the display came back by itself within 10 s"
cpu="$(cpu_percent "$GAME_PID" 2)"
note "10 s later: the other client in front, the display closed; CPU while waiting: ${cpu}%"
[ "$cpu" -lt 5 ] || fail "the waiting program takes ${cpu}% of a core"

restored=$(now_ms)
weston_switch_window
wait_until 15 "the program's picture back after the window switcher chose it" picture_letterboxed
wait_until 5 "the name entry after the switch back" name_entry_shown
note "display back $(($(now_ms) - restored)) ms after Super+Tab"
letters_after="$(letter_pixels)"
[ $((letters_after * 4)) -ge $((letters_before * 3)) ] && [ $((letters_after * 3)) -le $((letters_before * 4)) ] ||
  fail "the name bar shows $letters_after letter pixels after the switch back, $letters_before before"

hold_key Return
expected="$SCRATCH/expected.cfg"
printf '\xEF\xBB\xBF\r\n[Spiel 1]\r\nProfileName = Xwa\r\n' >"$expected"
wait_until 10 "the typed name saved in the profiles file" cmp -s "$expected" "$profiles"
wait_until 10 "the menu after the save" menu_shown
press_escape
expect_exit 0 10
