#!/usr/bin/env bash
# Switching to another Wayland client and back (weston, one 1280 x 720 output) in the name
# entry with three letters chosen: when the other client maps and takes the focus, the
# program's display closes and the program waits without using the processor; with the other
# client in front, Escape pressed there changes nothing; weston's window switcher (Super+Tab)
# then brings the program back with the letters still on the name bar, and they are saved byte
# for byte; Escape in the menu ends the program with exit code 0.
#
# weston has no task bar, and its switcher passes over minimized windows: a window that waits
# minimized there could never be brought back. weston shows the program's waiting window as it
# shows every new window, in front with the focus; the player, like this test, then switches to
# the other client and back.
source "$(dirname "$0")/wayland_common.bash"

# Slot 1, the letter keys Q, a and b, the save key (pointer positions whose dot lies on one
# element only), and the name bar where the chosen letters show.
readonly SLOT1="110 105" KEY_Q="410 250" KEY_SMALL_A="260 300" KEY_SMALL_B="310 300"
readonly SAVE_KEY="743 400" NAME_BAR="262 104 240 22"

cp -r "$REPO/data" "$SCRATCH/data"
rm -f "$SCRATCH/data/Data/Profiles.cfg"
profiles="$SCRATCH/data/Data/Profiles.cfg"

# shellcheck disable=SC2086
letter_pixels() { bright_pixels $NAME_BAR; }
# The other client's window is in front: weston-simple-shm's white frame shows, where the
# desktop, the panel and a black window show almost no white.
other_client_shown() {
  region_stats 0 0 "$SCREEN_W" "$SCREEN_H"
  [ "$REGION_WHITE" -gt 5000 ]
}

start_weston 1280 720
# Settings a player's environment may hold, which the program overrides: libdecor's
# decorations (with them SDL 2.26 crashes at the switch away) and an OpenGL window surface.
start_wayland_game SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR=1 SDL_FRAMEBUFFER_ACCELERATION=1
wait_until 20 "the intro's picture between black bars" picture_letterboxed
leave_intro

# shellcheck disable=SC2086
{
  wayland_click_on $SLOT1
  wait_until 5 "the name entry after a click on slot 1" name_entry_shown
  wayland_click_on $KEY_Q
  wayland_click_on $KEY_SMALL_A
  wayland_click_on $KEY_SMALL_B
}
letters_before="$(letter_pixels)"
note "name bar with three letters: $letters_before letter pixels"
[ "$letters_before" -ge 50 ] || fail "the chosen letters are not on the name bar"

switched=$(now_ms)
start_other_wayland_client
wait_until 10 "the program's display to close after another client took the focus" picture_gone
note "display closed $(($(now_ms) - switched)) ms after the other client started"
# The window switcher until the other client is in front (weston put the program's waiting
# window there when it mapped).
for ((tries = 0; tries < 3; tries++)); do
  other_client_shown && break
  weston_switch_window
  sleep 1
done
other_client_shown || fail "the other client did not come to the front"
note "the other client in front after $tries press(es) of Super+Tab"
cpu="$(cpu_percent "$GAME_PID" 3)"
note "CPU while suspended: ${cpu}%"
[ "$cpu" -lt 5 ] || fail "the suspended program takes ${cpu}% of a core"
press_escape
sleep 0.5
game_running || fail "Escape pressed in another client ended the program"
picture_gone || fail "Escape pressed in another client brought the program back"

restored=$(now_ms)
weston_switch_window
wait_until 15 "the program's picture back after the window switcher chose it" picture_letterboxed
wait_until 5 "the name entry after the switch back" name_entry_shown
note "display back $(($(now_ms) - restored)) ms after Super+Tab"
letters_after="$(letter_pixels)"
note "name bar after the switch back: $letters_after letter pixels"
[ $((letters_after * 4)) -ge $((letters_before * 3)) ] && [ $((letters_after * 3)) -le $((letters_before * 4)) ] ||
  fail "the name bar shows $letters_after letter pixels after the switch back, $letters_before before"

# shellcheck disable=SC2086
wayland_click_on $SAVE_KEY
expected="$SCRATCH/expected.cfg"
printf '\xEF\xBB\xBF\r\n[Spiel 1]\r\nProfileName = Qab\r\n' >"$expected"
wait_until 10 "the letters saved in the profiles file" cmp -s "$expected" "$profiles"
wait_until 10 "the menu after the save" menu_shown
press_escape
expect_exit 0 10
