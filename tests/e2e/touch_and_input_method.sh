#!/usr/bin/env bash
# A player with a touchscreen and an input method. Xvfb has neither, so their SDL events are
# pushed into the real program's queue by a library this test alone preloads
# (tests/e2e/virtual_events.c): a tap ends the intro; SDL's left-button events made up from a
# finger click nothing; a second finger does nothing while the first is down; a tap on slot 2
# opens its name entry and leaves the pointer where it landed; Enter while the input method
# composes saves nothing; a committed "Ab" types A and b, a committed emoji nothing; Enter then
# saves "Ab" byte for byte; Escape ends the program with exit code 0. E2E_SCREEN picks the
# desktop.
source "$(dirname "$0")/e2e_common.bash"

VIRTUAL_EVENTS="$(dirname "$LUMORA")/tests/libvirtual_events.so"
readonly VIRTUAL_EVENTS
[ -f "$VIRTUAL_EVENTS" ] || fail "no virtual events library at $VIRTUAL_EVENTS"
readonly EVENTS_FIFO="$SCRATCH/event-commands"
mkfifo "$EVENTS_FIFO"
readonly SLOT1="110 105" SLOT2="110 155" EMPTY_SKY="900 700"

cp -r "$REPO/data" "$SCRATCH/data"
rm -f "$SCRATCH/data/Data/Profiles.cfg"
profiles="$SCRATCH/data/Data/Profiles.cfg"

# One command to the preloaded library (read once the program has started its video).
events() {
  timeout 10 bash -c 'printf "%s\n" "$1" >"$2"' _ "$*" "$EVENTS_FIFO" ||
    fail "the program does not take virtual event commands"
}

# A finger's place as fractions of the (full-screen) window, for picture pixel (x, y).
finger() {
  local phase="$1" id="$2"
  events finger "$phase" "$id" \
    "$(awk -v p="$(screen_x "$3")" -v w="$SCREEN_W" 'BEGIN { printf "%.6f", (p + 0.5) / w }')" \
    "$(awk -v p="$(screen_y "$4")" -v h="$SCREEN_H" 'BEGIN { printf "%.6f", (p + 0.5) / h }')"
}

# A tap with finger 1 held over several frames.
tap() {
  finger down 1 "$1" "$2"
  sleep 0.2
  finger up 1 "$1" "$2"
  sleep 0.3
}

start_desktop
start_game LD_PRELOAD="$VIRTUAL_EVENTS" LUMORA_VIRTUAL_EVENTS_FIFO="$EVENTS_FIFO"
wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window

# shellcheck disable=SC2086
{
  # A tap ends the intro (tapped again while the program is still loading).
  tries=0
  until menu_shown; do
    tries=$((tries + 1))
    [ "$tries" -le 10 ] || fail "the menu did not appear after a tap in the intro"
    tap $EMPTY_SKY
    sleep 0.5
  done
  note "menu shown after $tries tap(s)"

  # SDL's mouse events made up from a finger are not a second click: with the pointer on
  # slot 1, they open nothing. (The mouse first takes the pointer to the corner, wherever the
  # tap left it.)
  xdotool mousemove_relative -- -3000 -3000
  POINTER_X=0 POINTER_Y=0
  wait_until 5 "the pointer in the top-left corner" pointer_shown_at 0 0
  pointer_to $SLOT1
  wait_until 5 "the pointer on slot 1" pointer_shown_at $SLOT1
  events touch-mouse down
  sleep 0.2
  events touch-mouse up
  sleep 0.6
  name_entry_shown && fail "a left button made up from a finger opened the name entry"

  # Only the first finger counts: a second one tapping slot 1 while the first rests on the
  # sky neither moves the pointer nor clicks.
  finger down 1 $EMPTY_SKY
  wait_until 5 "the pointer under the first finger" pointer_shown_at $EMPTY_SKY
  finger down 2 $SLOT1
  sleep 0.2
  finger up 2 $SLOT1
  sleep 0.3
  finger up 1 $EMPTY_SKY
  sleep 0.6
  name_entry_shown && fail "a second finger clicked slot 1"
  pointer_shown_at $EMPTY_SKY || fail "a second finger moved the pointer"
  note "made-up mouse buttons and a second finger clicked nothing"

  tap $SLOT2
  wait_until 5 "the name entry after a tap on slot 2" name_entry_shown
  pointer_shown_at $SLOT2 || fail "the pointer is not where the finger lifted"
  note "a tap on slot 2 opened its name entry"
}

# Enter while the input method composes is the input method's: nothing is saved.
events edit "かな"
sleep 0.3
xdotool key Return
sleep 0.8
[ -e "$profiles" ] && fail "Enter during a composition saved a profile"
name_entry_shown || fail "Enter during a composition left the name entry"
events edit
sleep 0.3

# Committed texts: "Ab" types A and b, an emoji types nothing; Enter saves the name.
events text "Ab"
sleep 0.3
events text "😀"
sleep 0.3
xdotool key Return
expected="$SCRATCH/expected.cfg"
printf '\xEF\xBB\xBF\r\n[Spiel 2]\r\nProfileName = Ab\r\n' >"$expected"
wait_until 10 "the committed name saved in the profiles file" cmp -s "$expected" "$profiles"
note "composition and Enter saved nothing; the commit \"Ab\" was saved as the name"

wait_until 10 "the menu after the save" menu_shown
press_escape
expect_exit 0 10
