# Shared steps of the end-to-end tests: a private X server with openbox, the real program in
# a scratch copy of data/, window queries and input through xdotool and wmctrl.
# Sourced by tests/e2e/*.sh, which are run as: bash <script> <path-to-lumora> <repo-root>.

set -euo pipefail

# The test runs in a session bus of its own, which the window manager, the program and every
# helper share as the programs of a desktop session share theirs. Without one, SDL and the
# window manager would start a bus through D-Bus's autolaunch wherever dbus-x11 is installed,
# which writes ~/.dbus into HOME and leaves a daemon behind. The script starts itself again
# inside dbus-run-session, which ends the bus when the script ends.
if [ "${LUMORA_E2E_SESSION_BUS:-}" != own ]; then
  LUMORA_E2E_SESSION_BUS=own exec dbus-run-session -- bash "$0" "$@"
fi
unset LUMORA_E2E_SESSION_BUS

readonly GAME_TITLE="Lumora: Veydrin"
# The tests check the window class and app id the program chooses itself.
unset SDL_VIDEO_X11_WMCLASS SDL_VIDEO_WAYLAND_WMCLASS SDL_APP_ID
LUMORA="$(realpath "$1")"
REPO="$(realpath "$2")"
readonly LUMORA REPO
SCRATCH="$(mktemp -d /tmp/lumora-e2e.XXXXXX)"
readonly SCRATCH
XVFB_PID=""
WM_PID=""
GAME_PID=""
HELPER_PIDS=()

cleanup() {
  local pid
  for pid in "$GAME_PID" "${HELPER_PIDS[@]}" "$WM_PID" "$XVFB_PID"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  for pid in "$GAME_PID" "${HELPER_PIDS[@]}" "$WM_PID" "$XVFB_PID"; do
    [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
  done
  rm -rf "$SCRATCH"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -s "$SCRATCH/game.log" ]; then
    echo "--- program output ---" >&2
    cat "$SCRATCH/game.log" >&2
  fi
  exit 1
}

note() { echo "[$(date +%T.%3N)] $*"; }

# Milliseconds of a monotonic clock, for the timings the tests report.
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Polls a command until it succeeds; fails after the given seconds.
wait_until() {
  local seconds="$1" what="$2"
  shift 2
  local deadline=$(($(now_ms) + seconds * 1000))
  until "$@" >/dev/null; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "timed out after ${seconds}s waiting for: $what"
    sleep 0.1
  done
}

# The window manager of the desktop: LUMORA_E2E_WM names it, openbox when unset. Only the
# window managers known here can be named.
readonly E2E_WM="${LUMORA_E2E_WM:-openbox}"
case "$E2E_WM" in
  openbox | metacity) ;;
  *) echo "FAIL: unknown window manager '$E2E_WM' (LUMORA_E2E_WM: openbox or metacity)" >&2; exit 1 ;;
esac

start_window_manager() {
  case "$E2E_WM" in
    openbox) openbox --sm-disable >"$SCRATCH/wm.log" 2>&1 & ;;
    metacity) metacity --sm-disable >"$SCRATCH/wm.log" 2>&1 & ;;
  esac
  WM_PID=$!
  wait_until 10 "$E2E_WM to manage the screen" wm_ready
}

wm_ready() { wmctrl -m >/dev/null 2>&1; }

# The desktop's size and depth as Xvfb takes them (E2E_SCREEN, 1024x768x24 when unset), and
# where the game's 1024 x 768 picture lands on it: centred, aspect kept.
E2E_SCREEN="${E2E_SCREEN:-1024x768x24}"
SCREEN_W=1024
SCREEN_H=768
AREA_X=0
AREA_Y=0
PICTURE_X=0
PICTURE_Y=0
PICTURE_W=1024
PICTURE_H=768

# The area the game shows its picture in: width, height and, for a window that does not cover
# the screen, the screen point of its top left corner.
set_screen_geometry() {
  SCREEN_W="$1"
  SCREEN_H="$2"
  AREA_X="${3:-0}"
  AREA_Y="${4:-0}"
  if [ $((SCREEN_H * 1024)) -lt $((SCREEN_W * 768)) ]; then
    PICTURE_W=$((SCREEN_H * 1024 / 768))
    PICTURE_H="$SCREEN_H"
  else
    PICTURE_W="$SCREEN_W"
    PICTURE_H=$((SCREEN_W * 768 / 1024))
  fi
  PICTURE_X=$((AREA_X + (SCREEN_W - PICTURE_W) / 2))
  PICTURE_Y=$((AREA_Y + (SCREEN_H - PICTURE_H) / 2))
}

# The screen point of the centre of a picture pixel.
screen_x() { echo $((PICTURE_X + (2 * $1 + 1) * PICTURE_W / 2048)); }
screen_y() { echo $((PICTURE_Y + (2 * $1 + 1) * PICTURE_H / 1536)); }

# Starts Xvfb on a display number it picks itself (E2E_SCREEN) and, unless told "no-wm", the
# window manager; exports DISPLAY.
start_desktop() {
  local size="${E2E_SCREEN%x*}"
  set_screen_geometry "${size%x*}" "${size#*x}"
  exec 9>"$SCRATCH/display"
  Xvfb -displayfd 9 -screen 0 "$E2E_SCREEN" -nolisten tcp -noreset >"$SCRATCH/xvfb.log" 2>&1 &
  XVFB_PID=$!
  exec 9>&-
  wait_until 10 "Xvfb to choose a display" test -s "$SCRATCH/display"
  export DISPLAY=":$(head -n1 "$SCRATCH/display")"
  unset WAYLAND_DISPLAY
  wait_until 10 "the X server $DISPLAY" xdpyinfo_ok
  if [ "${1:-}" != "no-wm" ]; then
    start_window_manager
  fi
  note "desktop $DISPLAY ready (${1:-$E2E_WM})"
}

xdpyinfo_ok() { xdpyinfo >/dev/null 2>&1; }

# Starts the program with a scratch copy of data/ as its working directory; arguments of the
# form NAME=value are added to its environment.
start_game() {
  [ -d "$SCRATCH/data" ] || cp -r "$REPO/data" "$SCRATCH/data"
  (cd "$SCRATCH/data" && exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$SCRATCH/audio.raw" \
    "$@" "$LUMORA" >"$SCRATCH/game.log" 2>&1) &
  GAME_PID=$!
  GAME_STARTED_MS=$(now_ms)
  POINTER_X=0
  POINTER_Y=0
  note "started lumora (pid $GAME_PID)"
}

game_running() { kill -0 "$GAME_PID" 2>/dev/null; }

# Waits for the program to end and checks its exit code.
expect_exit() {
  local code="$1" seconds="$2"
  wait_until "$seconds" "the program to end" eval '! game_running'
  local status=0
  wait "$GAME_PID" || status=$?
  GAME_PID=""
  [ "$status" -eq "$code" ] || fail "exit code $status, expected $code"
  note "program ended with exit code $status"
}

# Ids of the client windows the window manager lists with exactly the given title.
windows_titled() {
  local id desktop host title
  wmctrl -l 2>/dev/null | while read -r id desktop host title; do
    [ "$title" = "$1" ] && echo "$id"
  done
  return 0
}

# Client windows the window manager lists with exactly the game's title.
game_windows() {
  local id
  for id in $(wmctrl -l 2>/dev/null | awk '{print $1}'); do
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$GAME_TITLE" ] && echo "$id"
  done
  return 0
}

window_state() { xprop -id "$1" _NET_WM_STATE 2>/dev/null || true; }

# The window covers the screen exactly: the screen's size at the origin.
covers_screen() {
  local info
  info="$(xwininfo -id "$1" 2>/dev/null)" || return 1
  grep -q 'Absolute upper-left X: *0$' <<<"$info" && grep -q 'Absolute upper-left Y: *0$' <<<"$info" &&
    grep -q "Width: $SCREEN_W\$" <<<"$info" && grep -q "Height: $SCREEN_H\$" <<<"$info"
}

# Ids of the game's full-screen display windows, and of its minimized windows.
fullscreen_game_windows() {
  local id state
  for id in $(game_windows); do
    state="$(window_state "$id")"
    [[ $state == *_NET_WM_STATE_FULLSCREEN* ]] && covers_screen "$id" && echo "$id"
  done
  return 0
}

minimized_game_windows() {
  local id state wmState
  for id in $(game_windows); do
    state="$(window_state "$id")"
    wmState="$(xprop -id "$id" WM_STATE 2>/dev/null || true)"
    [[ $state == *_NET_WM_STATE_HIDDEN* && $wmState == *"window state: Iconic"* ]] && echo "$id"
  done
  return 0
}

count_lines() { grep -c . || true; }

has_fullscreen_window() { [ "$(fullscreen_game_windows | count_lines)" -eq 1 ]; }
has_minimized_window() { [ "$(minimized_game_windows | count_lines)" -ge 1 ]; }

# A key pressed and released in different frames (a press and release within one frame are
# never seen).
hold_key() {
  xdotool keydown "$1"
  sleep 0.2
  xdotool keyup "$1"
}

press_escape() { hold_key Escape; }

# Colour of one screen pixel as RRGGBB.
pixel() {
  local text
  text="$(import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null || true)"
  sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' <<<"$text"
}

# The save-slot menu is shown: its cloud and panel background leave no black in the bottom
# corners of the picture, where the intro shows only black (its emblem pieces and logo never
# pass there).
menu_shown() {
  local left right
  left="$(pixel "$(screen_x 5)" "$(screen_y 760)")"
  right="$(pixel "$(screen_x 1018)" "$(screen_y 760)")"
  [ -n "$left" ] && [ "$left" != 000000 ] && [ "$right" != 000000 ]
}

# Ends the intro with Escape, or the key named (repeated: a press made while the program is
# still loading is not seen by any frame), and waits for the menu.
leave_intro() {
  local key="${1:-Escape}" tries=0
  until menu_shown; do
    tries=$((tries + 1))
    [ "$tries" -le 10 ] || fail "the menu did not appear after $key in the intro"
    hold_key "$key"
    sleep 1
  done
  note "menu shown after $tries $key press(es), $(($(now_ms) - GAME_STARTED_MS)) ms after start"
}

# The menu's music plays through SDL's disk driver: sound is being written, and not silence
# (many sample bytes of the last half second differ from zero).
expect_music_playing() {
  local before nonzero
  audio_bytes() { stat -c %s "$SCRATCH/audio.raw" 2>/dev/null || echo 0; }
  before="$(audio_bytes)"
  sleep 1
  [ "$(audio_bytes)" -gt "$before" ] || fail "no sound written while the menu is shown"
  nonzero="$(tail -c 100000 "$SCRATCH/audio.raw" | tr -d '\000' | wc -c)"
  [ "$nonzero" -gt 1000 ] || fail "the menu is silent ($nonzero non-zero bytes in its last 100000)"
}

# CPU time of a process in clock ticks (user + system).
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Percentage of one core the process used over the given seconds.
cpu_percent() {
  local pid="$1" seconds="$2" before after
  before="$(cpu_ticks "$pid")"
  sleep "$seconds"
  after="$(cpu_ticks "$pid")"
  echo $(((after - before) * 100 / ($(getconf CLK_TCK) * seconds)))
}

# A small window of another program, which takes the focus when it maps.
start_other_program() {
  xmessage -geometry +100+100 "another program" >/dev/null 2>&1 &
  HELPER_PIDS+=($!)
  # Under a window manager it is also activated as a task bar would, once it is mapped: a
  # window manager that prevents focus stealing (metacity) may leave the focus with a window
  # that appeared a moment before.
  if [ -n "$WM_PID" ]; then
    wait_until 10 "the other program's window" found_window windows_titled xmessage
    wmctrl -i -a "$FOUND_WINDOW"
  fi
}

# Runs a window query and keeps the first window it lists in FOUND_WINDOW; true when it listed
# one. For `wait_until`, so that the window acted on is the one the wait found: a query made
# again a moment later can come back empty while the window manager updates its list (as
# wmctrl's does while another window is being destroyed).
found_window() {
  FOUND_WINDOW="$("$@" | head -n1)"
  [ -n "$FOUND_WINDOW" ]
}

# The game's pointer as the test has moved it. It starts at (0, 0) and follows the relative
# motion of the mouse, one pixel per unit, so the test moves it relatively from where it left
# it, as a player would: a pointer that started elsewhere stays off by as much.
POINTER_X=0
POINTER_Y=0

pointer_to() {
  xdotool mousemove_relative -- $(($1 - POINTER_X)) $(($2 - POINTER_Y))
  POINTER_X=$1
  POINTER_Y=$2
  sleep 0.15
}

# The pointer's painted dot has its middle 8 pixels right of and below the pointer position.
readonly POINTER_DOT=00A032
pointer_shown_at() {
  near_colour "$(pixel "$(screen_x $(($1 + 8)))" "$(screen_y $(($2 + 8)))")" "$POINTER_DOT"
}

# A device that points at places (xdotool's absolute moves of the X pointer) in the save-slot
# menu: at the picture points given first and second, where the painted pointer must go; on a
# desktop wider than 4:3 into the left bar and the screen's bottom right corner, which count as
# the picture's nearest edge; then at the third, slot 2's free button with the dot on it, where
# a click opens its name entry, and Escape leads back to the menu.
point_at() { xdotool mousemove "$(screen_x "$1")" "$(screen_y "$2")"; }
point_around_and_open_slot2() {
  local spot
  # shellcheck disable=SC2086
  for spot in "$1" "$2"; do
    point_at $spot
    wait_until 5 "the pointer where the device points, ($spot)" pointer_shown_at $spot
  done
  note "places put the pointer at ($1) and ($2) on a ${SCREEN_W}x$SCREEN_H screen"
  if [ "$PICTURE_X" -gt 0 ]; then
    xdotool mousemove 0 "$(screen_y 300)"
    wait_until 5 "the pointer at the left edge after pointing into the bar" pointer_shown_at 0 300
    xdotool mousemove $((SCREEN_W - 1)) $((SCREEN_H - 1))
    wait_until 5 "the pointer in the bottom right corner" \
      eval 'near_colour "$(pixel "$(screen_x 1023)" "$(screen_y 767)")" "$(pixel "$(screen_x 1000)" "$(screen_y 700)")"'
  fi
  # shellcheck disable=SC2086
  point_at $3
  # shellcheck disable=SC2086
  wait_until 5 "the pointer on slot 2" pointer_shown_at $3
  xdotool mousedown 1
  sleep 0.3
  xdotool mouseup 1
  wait_until 5 "the name entry after a click on slot 2" name_entry_shown
  press_escape
  wait_until 5 "the menu again after Escape" name_entry_gone
}

# Two RRGGBB colours within 8 levels per channel (a 16-bit desktop rounds what it shows).
near_colour() {
  [ ${#1} -eq 6 ] || return 1
  local i a b
  for i in 0 2 4; do
    a=$((16#${1:i:2}))
    b=$((16#${2:i:2}))
    [ $((a > b ? a - b : b - a)) -le 8 ] || return 1
  done
}

# A left click with the pointer at (x, y), checked on the screen first; the button stays down
# over several frames so that the game sees it down and up.
click_on() {
  pointer_to "$1" "$2"
  wait_until 5 "the pointer drawn at ($1, $2)" pointer_shown_at "$1" "$2"
  xdotool mousedown 1
  sleep 0.15
  xdotool mouseup 1
  sleep 0.3
}

# How many screen pixels of the picture rectangle (x, y, width, height in picture pixels) are
# near white: the letters of the name entry's grid, for instance.
bright_pixels() {
  local x y w h
  x="$(screen_x "$1")"
  y="$(screen_y "$2")"
  w=$(($(screen_x $(($1 + $3))) - x))
  h=$(($(screen_y $(($2 + $4))) - y))
  import -window root -crop "${w}x${h}+${x}+${y}" -depth 8 txt:- 2>/dev/null |
    awk -F'[(),]' 'NR > 1 && $3 > 200 && $4 > 200 && $5 > 200 {n++} END {print n + 0}'
}

# The first row of letter keys of the name entry, which the menu leaves empty.
name_entry_shown() { [ "$(bright_pixels 255 198 630 22)" -gt 150 ]; }
name_entry_gone() { [ "$(bright_pixels 255 198 630 22)" -lt 20 ]; }

# The desktop entry of the game in the source tree (packaging/), the one the package installs.
source_desktop_entry() {
  local entries=("$REPO"/packaging/*.desktop)
  [ ${#entries[@]} -eq 1 ] && [ -f "${entries[0]}" ] ||
    fail "expected one desktop entry in packaging/, found: ${entries[*]}"
  echo "${entries[0]}"
}

# A desktop entry's id: its file name without ".desktop".
desktop_entry_id() {
  local name
  name="$(basename "$1")"
  echo "${name%.desktop}"
}

# The window carries the desktop entry's id as its X11 class (WM_CLASS), which is also the
# class the entry's StartupWMClass names: docks then group the window with the entry and show
# its icon. The class's instance part, which docks do not match, is the id too under SDL 2;
# SDL 3 (sdl2-compat) always puts the program's file name there.
expect_window_class() {
  local window="$1" entry="$2" id class startup program instance
  id="$(desktop_entry_id "$entry")"
  class="$(xprop -id "$window" WM_CLASS 2>/dev/null || true)"
  program="$(basename "$(readlink -f "/proc/$GAME_PID/exe" 2>/dev/null || echo "$LUMORA")")"
  for instance in "$id" "$program"; do
    [ "$class" = "WM_CLASS(STRING) = \"$instance\", \"$id\"" ] && break
  done
  [ "$class" = "WM_CLASS(STRING) = \"$instance\", \"$id\"" ] ||
    fail "window $window has the class '${class#*= }', not the desktop entry's id $id"
  startup="$(sed -n 's/^StartupWMClass=//p' "$entry")"
  [ "$startup" = "$id" ] || fail "the desktop entry's StartupWMClass is '$startup', not its id $id"
}

# The SDL the program loads is SDL 3's SDL 2 compatibility layer (sdl2-compat), not SDL 2 itself.
# The layer loads SDL 3 itself at run time, so only the library's own text names it.
program_on_sdl3() {
  local library
  library="$(ldd "$LUMORA" | awk '$1 == "libSDL2-2.0.so.0" {print $3}')"
  [ -n "$library" ] && grep -qa 'libSDL3\.so' "$library"
}

# The libraries of an OpenGL stack that a process has mapped, one per line.
graphics_stack() {
  grep -oE 'libLLVM[^ ]*|[a-z0-9_]+_dri\.so|libGLX_mesa[^ ]*' "/proc/$1/maps" 2>/dev/null | sort -u || true
}

# Black bars beside or above and below the picture, where the area's shape leaves them.
bars_black() {
  local mid_x=$((AREA_X + SCREEN_W / 2)) mid_y=$((AREA_Y + SCREEN_H / 2))
  local bar_w=$((PICTURE_X - AREA_X)) bar_h=$((PICTURE_Y - AREA_Y))
  if [ "$bar_w" -gt 0 ]; then
    [ "$(pixel $((AREA_X + bar_w / 2)) "$mid_y")" = 000000 ] &&
      [ "$(pixel $((AREA_X + SCREEN_W - 1 - bar_w / 2)) "$mid_y")" = 000000 ] || return 1
  fi
  if [ "$bar_h" -gt 0 ]; then
    [ "$(pixel "$mid_x" $((AREA_Y + bar_h / 2)))" = 000000 ] &&
      [ "$(pixel "$mid_x" $((AREA_Y + SCREEN_H - 1 - bar_h / 2)))" = 000000 ] || return 1
  fi
  return 0
}

# Takes the game's window out of full screen and gives it another size (Xvfb offers a single
# screen size, so this is how a test gives the game a new window surface of another size),
# then points the picture geometry at the window.
resize_game_window() {
  wmctrl -r "$GAME_TITLE" -b remove,fullscreen
  wmctrl -r "$GAME_TITLE" -e "0,0,0,$1,$2"
  window_is_resized() { xwininfo -name "$GAME_TITLE" | grep -q "Width: $1\$"; }
  wait_until 10 "the window to take its new size" window_is_resized "$1"
  local info
  info="$(xwininfo -name "$GAME_TITLE")"
  set_screen_geometry "$1" "$2" "$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")" \
    "$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")"
}

# A new player's first steps on a screen of any size: the menu fills the picture with black
# bars around it, a click on slot 1 (free) opens the name entry, Escape goes back to the menu
# and Escape there ends the program with exit code 0. Arguments go to start_game.
slot_journey() {
  start_game "$@"
  wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
  leave_intro
  bars_black || fail "the bars around the picture are not black"
  name_entry_gone || fail "the letter keys show in the menu"
  click_on 110 105
  wait_until 5 "the name entry after a click on slot 1" name_entry_shown
  note "slot 1 opened the name entry ($(bright_pixels 255 198 630 22) bright pixels in its first key row)"
  bars_black || fail "the bars around the picture are not black in the name entry"
  press_escape
  wait_until 5 "the menu again after Escape" name_entry_gone
  menu_shown || fail "the menu is not shown after Escape in the name entry"
  press_escape
  expect_exit 0 10
}
