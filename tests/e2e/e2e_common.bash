# Shared steps of the end-to-end tests: a private X server with openbox, the real program in
# a scratch copy of data/, window queries and input through xdotool and wmctrl.
# Sourced by tests/e2e/*.sh, which are run as: bash <script> <path-to-lumora> <repo-root>.

set -euo pipefail

readonly GAME_TITLE="Lumora: Veydrin"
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

# Starts Xvfb on a display number it picks itself (1024x768, 24-bit) and, unless told
# "no-wm", the window manager; exports DISPLAY.
start_desktop() {
  exec 9>"$SCRATCH/display"
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp -noreset >"$SCRATCH/xvfb.log" 2>&1 &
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

# The window covers the screen exactly: 1024 x 768 at the origin.
covers_screen() {
  local info
  info="$(xwininfo -id "$1" 2>/dev/null)" || return 1
  grep -q 'Absolute upper-left X: *0$' <<<"$info" && grep -q 'Absolute upper-left Y: *0$' <<<"$info" &&
    grep -q 'Width: 1024$' <<<"$info" && grep -q 'Height: 768$' <<<"$info"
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

# Escape pressed and released in different frames (a press and release within one frame are
# never seen).
press_escape() {
  xdotool keydown Escape
  sleep 0.2
  xdotool keyup Escape
}

# Colour of one screen pixel as RRGGBB.
pixel() {
  local text
  text="$(import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null || true)"
  sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' <<<"$text"
}

# The save-slot menu is shown: its cloud and panel background leave no black at the left and
# right of the screen, where the intro shows only black.
menu_shown() {
  local left right
  left="$(pixel 20 400)"
  right="$(pixel 1000 400)"
  [ -n "$left" ] && [ "$left" != 000000 ] && [ "$right" != 000000 ]
}

# Ends the intro with Escape (repeated: a press made while the program is still loading is
# not seen by any frame) and waits for the menu.
leave_intro() {
  local tries=0
  until menu_shown; do
    tries=$((tries + 1))
    [ "$tries" -le 10 ] || fail "the menu did not appear after Escape in the intro"
    press_escape
    sleep 1
  done
  note "menu shown after $tries Escape press(es), $(($(now_ms) - GAME_STARTED_MS)) ms after start"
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
pointer_shown_at() { [ "$(pixel $(($1 + 8)) $(($2 + 8)))" = "$POINTER_DOT" ]; }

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
