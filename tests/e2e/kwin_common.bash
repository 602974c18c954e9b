# Shared steps of the end-to-end tests under KDE's compositor: kwin nested in a private Xvfb
# (its X11 back end, QPainter compositing without a graphics processor), with its Xwayland for
# X11 clients, and input through kwin's own fake-input protocol (build/tests/kwin_fake_input):
# nested kwin forwards none of the Xvfb's pointer motion, so xdotool moves nothing there.
# Screen reads go through the Xvfb, as under weston. Sourced by tests/e2e/kwin_*.sh, which are
# run as: bash <script> <path-to-lumora> <repo-root>.

source "$(dirname "${BASH_SOURCE[0]}")/wayland_common.bash"

KWIN_FAKE_INPUT="$(dirname "$LUMORA")/tests/kwin_fake_input"
readonly KWIN_FAKE_INPUT
[ -x "$KWIN_FAKE_INPUT" ] || fail "no fake-input client at $KWIN_FAKE_INPUT (built with the tests)"
command -v kwin_wayland >/dev/null || fail "kwin_wayland is not installed (Debian: kwin-wayland)"

# Keys by their evdev codes, as the fake-input protocol takes them.
readonly KEY_ESCAPE=1 KEY_ENTER=28 KEY_LEFT_SHIFT=42
readonly BUTTON_LEFT=272
# The letters' codes, a to z.
readonly LETTER_CODES=(30 48 46 32 18 33 34 35 23 36 37 38 50 49 24 25 16 19 31 20 22 47 17 45
  21 44)

# As the Wayland steps' fail, with the end of kwin's log and of the input client's.
eval "wayland_$(declare -f fail)"
fail() {
  local log
  for log in kwin.log fake-input.log; do
    if [ -s "$SCRATCH/$log" ]; then
      echo "--- $log (last lines) ---" >&2
      tail -n 20 "$SCRATCH/$log" >&2
    fi
  done
  wayland_fail "$@"
}

# Starts Xvfb and kwin in it with one output of the given size, its Xwayland and the fake-input
# client; exports XDG_RUNTIME_DIR and WAYLAND_DISPLAY as the Wayland steps do, and sets
# XWAYLAND_DISPLAY to the X display of kwin's Xwayland. DISPLAY stays the Xvfb's, for the
# test's screen reads.
start_kwin() {
  local width="$1" height="$2"
  start_compositor_desktop "$width" "$height"
  # Debian's kwin_wayland carries a file capability (cap_sys_resource) that a container may
  # refuse to run a program with; a plain copy runs, with the file limits it is given.
  cp /usr/bin/kwin_wayland "$SCRATCH/kwin_wayland"
  # kwin's screen locker would lock an idle session (and fail to unlock it without logind).
  mkdir -p "$SCRATCH/config"
  printf '[Daemon]\nAutolock=false\nLockOnResume=false\n' >"$SCRATCH/config/kscreenlockerrc"
  # Without permission checks kwin offers its fake-input protocol to every client.
  env XDG_CONFIG_HOME="$SCRATCH/config" KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
    "$SCRATCH/kwin_wayland" --x11-display "$DISPLAY" --width "$width" --height "$height" \
    --socket "$WESTON_SOCKET" --xwayland >"$SCRATCH/kwin.log" 2>&1 &
  WM_PID=$!
  await_compositor_socket kwin
  wait_until 30 "kwin's Xwayland" xwayland_answers
  start_fake_input
  note "kwin ready on $DISPLAY (${width}x$height), its Xwayland on $XWAYLAND_DISPLAY"
}

# kwin's Xwayland answers: kwin starts it as a child with the display number it chose as its
# first argument.
xwayland_answers() {
  kill -0 "$WM_PID" 2>/dev/null || fail "kwin ended"
  local stat pid comm state ppid args
  XWAYLAND_DISPLAY=""
  for stat in /proc/[0-9]*/stat; do
    read -r pid comm state ppid _ <"$stat" 2>/dev/null || continue
    [ "$comm" = "(Xwayland)" ] && [ "$ppid" = "$WM_PID" ] || continue
    mapfile -d '' args <"/proc/$pid/cmdline" 2>/dev/null || continue
    XWAYLAND_DISPLAY="${args[1]:-}"
  done
  [[ $XWAYLAND_DISPLAY == :* ]] && DISPLAY="$XWAYLAND_DISPLAY" xdpyinfo >/dev/null 2>&1
}

# The fake-input client, reading commands from a FIFO that the test keeps open on descriptor 8.
start_fake_input() {
  local fifo="$SCRATCH/fake-input"
  mkfifo "$fifo"
  "$KWIN_FAKE_INPUT" <"$fifo" >"$SCRATCH/fake-input.out" 2>"$SCRATCH/fake-input.log" &
  FAKE_INPUT_PID=$!
  HELPER_PIDS+=("$FAKE_INPUT_PID")
  exec 8>"$fifo"
  FAKE_SENT=0
}

# Plays one command of the fake-input client (tests/e2e/kwin_fake_input.c) and waits until kwin
# has taken it up.
fake() {
  kill -0 "$FAKE_INPUT_PID" 2>/dev/null || fail "the fake-input client ended"
  echo "$*" >&8
  FAKE_SENT=$((FAKE_SENT + 1))
  wait_until 30 "kwin to take up '$*'" fake_taken_up
}
fake_taken_up() { [ "$(grep -c '^ok$' "$SCRATCH/fake-input.out")" -ge "$FAKE_SENT" ]; }

# A key held over several frames, by its evdev code, as a player presses it.
fake_key() {
  fake key "$1" 1
  fake sleep 150
  fake key "$1" 0
  fake sleep 50
}

# Types a word of letters a to z (capitals with Shift).
fake_type() {
  local word="$1" i letter code
  for ((i = 0; i < ${#word}; i++)); do
    letter="${word:i:1}"
    code="${LETTER_CODES[$(($(printf '%d' "'${letter,,}") - 97))]}"
    if [[ $letter == [A-Z] ]]; then
      fake key "$KEY_LEFT_SHIFT" 1
      fake_key "$code"
      fake key "$KEY_LEFT_SHIFT" 0
    else
      fake_key "$code"
    fi
  done
}

# A left click held over several frames.
fake_click() {
  fake button "$BUTTON_LEFT" 1
  fake sleep 300
  fake button "$BUTTON_LEFT" 0
  fake sleep 300
}

# Ends the intro with Escape, as the common step does with xdotool.
fake_leave_intro() {
  local tries=0
  until menu_shown; do
    tries=$((tries + 1))
    [ "$tries" -le 10 ] || fail "the menu did not appear after Escape in the intro"
    fake_key "$KEY_ESCAPE"
    sleep 1
  done
  note "menu shown after $tries Escape press(es), $(($(now_ms) - GAME_STARTED_MS)) ms after start"
}

# Moves the painted pointer by COUNT relative moves of (DX, DY) and checks that it went
# (EXPECT_X, EXPECT_Y) picture pixels, within two: fake_move_by DX DY COUNT EXPECT_X EXPECT_Y.
fake_move_by() {
  local dx="$1" dy="$2" count="$3" want_x="$4" want_y="$5" from_x from_y went_x went_y
  [ -n "$POINTER_RESTING" ] || locate_resting_pointer
  from_x=$POINTER_X
  from_y=$POINTER_Y
  POINTER_RESTING=""
  fake move "$dx" "$dy" "$count"
  locate_resting_pointer
  went_x=$((POINTER_X - from_x))
  went_y=$((POINTER_Y - from_y))
  note "$count moves of ($dx, $dy): the pointer went ($went_x, $went_y) from ($from_x, $from_y)"
  [ $(((went_x - want_x) ** 2)) -le 4 ] && [ $(((went_y - want_y) ** 2)) -le 4 ] ||
    fail "$count moves of ($dx, $dy) moved the painted pointer ($went_x, $went_y)," \
      "not ($want_x, $want_y)"
}

# Steers the painted pointer to the picture point (x, y) with whole moves, one picture pixel
# per unit, and checks that it got there.
fake_pointer_to() {
  [ -n "$POINTER_RESTING" ] || locate_resting_pointer
  fake_move_by $(($1 - POINTER_X)) $(($2 - POINTER_Y)) 1 $(($1 - POINTER_X)) $(($2 - POINTER_Y))
}

# Slow motion: moves of less than a unit add up, in every direction, and whole moves still go
# one picture pixel per unit. Starts from (200, 300) of the picture, in the save-slot menu.
slow_motion_adds_up() {
  fake_pointer_to 200 300
  fake_move_by 0.5 0 100 50 0
  fake_move_by 0 0.75 40 0 30
  fake_move_by -0.5 -0.75 40 -20 -30
  fake_move_by 1.5 -1.5 20 30 -30
  fake_move_by 1 1 30 30 30
  fake_move_by -0.25 0.25 200 -50 50
  # Many tiny moves, a hundred of them in a frame. (Thousands at once are the motion table
  # test's: on a loaded machine kwin ends its Xwayland when that falls behind a flood of them,
  # and the game with it.)
  fake_move_by 0.0625 -0.0625 320 20 -20
}

# The game's display is closed: the menu's bottom corners, never black while it shows, are
# kwin's black desktop (or another window) again.
display_closed() {
  [ "$(pixel "$(screen_x 5)" "$(screen_y 760)")" = 000000 ] ||
    [ "$(pixel "$(screen_x 1018)" "$(screen_y 760)")" = 000000 ]
}

# Another Wayland client, which kwin activates when it maps: weston's flower, a small still
# picture in the middle of the screen (weston-simple-shm aborts under kwin, which holds both of
# its buffers while the window is covered).
start_kwin_other_client() {
  env -u DISPLAY weston-flower >"$SCRATCH/other.log" 2>&1 &
  OTHER_CLIENT_PID=$!
  HELPER_PIDS+=("$OTHER_CLIENT_PID")
}
# The flower shows in the middle of the screen, where kwin's desktop is black.
other_client_shown() {
  region_stats $((SCREEN_W / 2 - 40)) $((SCREEN_H / 2 - 40)) 80 80
  [ "$REGION_LIT" -ge 3000 ]
}

# Activates the game's window as Plasma's task bar does, through a script that kwin runs (its
# scripting interface on the session bus, which the test shares with kwin). Without Plasma's
# packages kwin's own window switcher (Alt+Tab) shows nothing, and it did not bring the game's
# minimized Wayland window back here.
KWIN_SCRIPTS=0
kwin_activate_game_window() {
  KWIN_SCRIPTS=$((KWIN_SCRIPTS + 1))
  local script="$SCRATCH/activate-$KWIN_SCRIPTS.js" name="lumora-activate-$KWIN_SCRIPTS"
  cat >"$script" <<JS
var windows = workspace.clientList();
for (var i = 0; i < windows.length; i++)
  if (windows[i].caption == "$GAME_TITLE") workspace.activeClient = windows[i];
JS
  # kwin reads the file and runs the script after the call has returned; the script stays
  # loaded (it runs once), each under a name and in a file of its own.
  kwin_scripting loadScript "string:$script" "string:$name" >/dev/null
  kwin_scripting start >/dev/null
}
kwin_scripting() {
  local method="$1"
  shift
  dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
    "org.kde.kwin.Scripting.$method" "$@" || fail "kwin's scripting interface refused $method"
}

# As wait_until, but false where it would fail.
wait_for() {
  local deadline=$(($(now_ms) + $1 * 1000))
  shift
  until "$@" >/dev/null; do
    [ "$(now_ms)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# Slot 2's name entry, the letters of WORD typed there, a switch to another client and back (the
# game's waiting window activated, as a task bar does), the name saved with Enter, byte for
# byte, and Escape in the menu ending the program with exit code 0.
kwin_name_entry_journey() {
  local word="$1" profiles="$SCRATCH/data/Data/Profiles.cfg" letters_before letters_after
  fake_pointer_to 110 155
  fake_click
  wait_until 5 "the name entry after a click on slot 2" name_entry_shown
  fake_type "$word"
  letters_before="$(bright_pixels 262 104 240 22)"
  note "name bar with '$word' typed: $letters_before letter pixels"
  [ "$letters_before" -ge 50 ] || fail "the typed letters are not on the name bar"

  local switched
  switched=$(now_ms)
  start_kwin_other_client
  wait_until 10 "the program's display to close after another client took the focus" display_closed
  note "display closed $(($(now_ms) - switched)) ms after the other client started"
  wait_until 10 "the other client in front" other_client_shown
  "${KWIN_AWAY_CHECK:-true}"
  sleep 1
  display_closed && other_client_shown || fail "the program came back by itself"
  game_running || fail "the program ended while switched away"

  local restored attempt
  restored=$(now_ms)
  for attempt in 1 2 3; do
    kwin_activate_game_window
    wait_for 5 name_entry_shown && break
  done
  name_entry_shown || fail "the program's picture did not come back after its window was activated"
  note "display back $(($(now_ms) - restored)) ms after its window was activated ($attempt time(s))"
  kill -0 "$OTHER_CLIENT_PID" 2>/dev/null || fail "the other client ended"
  letters_after="$(bright_pixels 262 104 240 22)"
  [ $((letters_after * 4)) -ge $((letters_before * 3)) ] &&
    [ $((letters_after * 3)) -le $((letters_before * 4)) ] ||
    fail "the name bar shows $letters_after letter pixels after the switch back," \
      "$letters_before before"

  fake_key "$KEY_ENTER"
  local expected="$SCRATCH/expected.cfg"
  printf '\xEF\xBB\xBF\r\n[Spiel 2]\r\nProfileName = %s\r\n' "$word" >"$expected"
  wait_until 10 "the name saved in the profiles file" cmp -s "$expected" "$profiles"
  wait_until 10 "the menu after the save" menu_shown
  fake_key "$KEY_ESCAPE"
  expect_exit 0 10
}

# The painted pointer rests within a pixel of the picture point (x, y).
pointer_rests_at() {
  POINTER_RESTING=""
  locate_resting_pointer
  [ $(((POINTER_X - $1) ** 2)) -le 1 ] && [ $(((POINTER_Y - $2) ** 2)) -le 1 ]
}

# A touchscreen and the mouse in turn: a tap puts the pointer where it lands (on the menu's
# empty panel, where it chooses nothing), and the mouse's motion after it, fractions and all,
# moves it on from there. (kwin's absolute pointer moves cannot stand in for a device that
# reports positions: Xwayland locks the pointer while the game holds it, and kwin keeps a
# locked pointer where it is.)
fake_tap() {
  fake touch down 1 "$1" "$2"
  fake touch frame
  fake sleep 100
  fake touch up 1
  fake touch frame
}
touch_and_motion_in_turn() {
  fake_tap 600 400
  wait_until 5 "the pointer where the finger tapped, (600, 400)" pointer_rests_at 600 400
  fake_move_by 0.5 -0.5 20 10 -10
  fake_tap 300 200
  wait_until 5 "the pointer where the finger tapped, (300, 200)" pointer_rests_at 300 200
  fake_move_by 0.75 0.75 40 30 30
  note "a touchscreen and the mouse in turn: the pointer followed both"
}
