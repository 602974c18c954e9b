# Shared steps of the end-to-end tests under Wayland: weston nested in a private Xvfb (its X11
# back end, pixman renderer), the real program on SDL's Wayland driver (both in the test's
# session bus, which the common steps set up), screenshots of the Xvfb (which shows weston's
# output) and input through xdotool into the Xvfb, which weston passes on to its focused client.
# Sourced by tests/e2e/wayland_*.sh, which are run as: bash <script> <path-to-lumora> <repo-root>.
#
# weston's headless back end is not used: SDL 2.26's Wayland start-up crashes on it.

source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.bash"

readonly WESTON_SOCKET=lumora-e2e
SCREEN_PROBE="$(dirname "$LUMORA")/tests/screen_probe"
readonly SCREEN_PROBE
[ -x "$SCREEN_PROBE" ] || fail "no screen probe at $SCREEN_PROBE (built with the tests)"
WESTON_SCALE=1

# As the common fail, with the end of weston's log too, and the screen as it was saved beside
# the program (tests/e2e-failures/<test>.png in the build folder).
fail() {
  echo "FAIL: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
    local shots
    shots="$(dirname "$LUMORA")/tests/e2e-failures"
    mkdir -p "$shots" &&
      import -window root "$shots/$(basename "$0" .sh).png" 2>/dev/null &&
      echo "the screen at the failure: $shots/$(basename "$0" .sh).png" >&2
  fi
  if [ -s "$SCRATCH/game.log" ]; then
    echo "--- program output ---" >&2
    cat "$SCRATCH/game.log" >&2
  fi
  if [ -s "$SCRATCH/weston.log" ]; then
    echo "--- weston's log (last lines) ---" >&2
    tail -n 20 "$SCRATCH/weston.log" >&2
  fi
  exit 1
}

# Starts Xvfb and weston in it, showing one output of the given size in real pixels (scale 1
# when not given; weston's own sizes are in its logical pixels, the real ones divided by the
# scale); exports XDG_RUNTIME_DIR and WAYLAND_DISPLAY for the clients and leaves DISPLAY set
# for the test's own screenshots and input, which go through the Xvfb.
start_weston() {
  WESTON_SCALE="${3:-1}"
  start_compositor_desktop "$1" "$2"
  launch_weston
}

# An Xvfb of the given size without a window manager, for a nested compositor, and the private
# runtime folder its socket goes into.
start_compositor_desktop() {
  E2E_SCREEN="$1x$2x24"
  start_desktop no-wm
  export XDG_RUNTIME_DIR="$SCRATCH/runtime"
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
}

# The nested compositor's socket is up; its clients are told where it is.
await_compositor_socket() {
  export WAYLAND_DISPLAY="$WESTON_SOCKET"
  wait_until 20 "$1's socket" test -S "$XDG_RUNTIME_DIR/$WESTON_SOCKET"
}

# The nested compositors move their pointer by the X pointer's motion, clamped to the output,
# and lose their first move: one move out and back to the corner, where the compositor's pointer
# stops too, puts the two on the same point.
line_up_pointers() { xdotool mousemove 200 200 sleep 0.2 mousemove 0 0; }

# Starts weston on the Xvfb of start_weston (again, after the test stopped it).
launch_weston() {
  local width="${E2E_SCREEN%%x*}" height="${E2E_SCREEN#*x}"
  height="${height%%x*}"
  # The X pointer waits in the top-left corner, where the game's painted pointer starts: the
  # game's pointer then mostly moves right and down, where the X pointer has room to follow.
  xdotool mousemove 0 0
  weston --backend=x11-backend.so --use-pixman --no-config --idle-time=0 \
    --width=$((width / WESTON_SCALE)) --height=$((height / WESTON_SCALE)) \
    --scale="$WESTON_SCALE" --socket="$WESTON_SOCKET" ${WESTON_XWAYLAND:+--xwayland} \
    >"$SCRATCH/weston.log" 2>&1 &
  WM_PID=$!
  await_compositor_socket weston
  # The desktop shell has drawn its background: clients mapped before it may be placed oddly.
  wait_until 20 "weston's desktop" desktop_drawn
  line_up_pointers
  note "weston ready on $DISPLAY (${width}x${height}, scale $WESTON_SCALE)"
}

# With WESTON_XWAYLAND set, weston also runs an X server for X clients, Xwayland, with its own
# X window manager; its display (":N", which weston chooses) is kept in XWAYLAND_DISPLAY once
# weston has said it. weston starts Xwayland itself at the first X client.
await_xwayland_display() {
  wait_until 20 "weston's X server for X clients" \
    grep -q "xserver listening on display" "$SCRATCH/weston.log"
  XWAYLAND_DISPLAY="$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' \
    "$SCRATCH/weston.log" | head -n1)"
  [ -n "$XWAYLAND_DISPLAY" ] || fail "weston named no display for its X server"
}

# Starts Xvfb and GNOME's compositor, mutter, nested in it (no X server of its own, no shell), with
# one output of the given size, as start_weston does.
start_mutter() {
  local width="$1" height="$2"
  start_compositor_desktop "$width" "$height"
  xdotool mousemove 0 0
  MUTTER_DEBUG_DUMMY_MODE_SPECS="${width}x$height" mutter --wayland --nested --no-x11 \
    --wayland-display="$WESTON_SOCKET" >"$SCRATCH/weston.log" 2>&1 &
  WM_PID=$!
  await_compositor_socket mutter
  wait_until 20 "mutter's window" eval "xwininfo -root -children | grep -q ' ${width}x$height+'"
  line_up_pointers
  note "mutter ready on $DISPLAY (${width}x${height})"
}

desktop_drawn() {
  kill -0 "$WM_PID" 2>/dev/null || fail "weston ended"
  local middle
  middle="$(pixel $((SCREEN_W / 2)) $((SCREEN_H / 2)))"
  [ -n "$middle" ] && [ "$middle" != 000000 ]
}

# Starts the program on SDL's Wayland driver, as start_game does under X11 (a scratch copy of
# data/ as its working directory, sound to a file); arguments of the form NAME=value are added
# to its environment.
start_wayland_game() {
  [ -d "$SCRATCH/data" ] || cp -r "$REPO/data" "$SCRATCH/data"
  (cd "$SCRATCH/data" && exec env -u DISPLAY WAYLAND_DISPLAY="$WESTON_SOCKET" \
    SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$SCRATCH/audio.raw" \
    "$@" "$LUMORA" >"$SCRATCH/game.log" 2>&1) &
  GAME_PID=$!
  GAME_STARTED_MS=$(now_ms)
  POINTER_RESTING=""
  note "started lumora (pid $GAME_PID) on Wayland"
}

# Screen reads through the probe, which asks the X server for just the pixels wanted, where
# the common steps run ImageMagick's import over the whole screen for each.
pixel() { "$SCREEN_PROBE" pixel "$1" "$2" 2>/dev/null || true; }

# Counts over a screen rectangle (x, y, width, height in screen pixels): REGION_MAX, the
# largest channel value; REGION_LIT, pixels with some channel above a fifth of full;
# REGION_BRIGHT, pixels with every channel above 200; REGION_WHITE, every channel above 95 %.
region_stats() {
  local counts
  counts="$("$SCREEN_PROBE" region "$@" 2>/dev/null)" || counts="-1 0 0 0"
  read -r REGION_MAX REGION_LIT REGION_BRIGHT REGION_WHITE <<<"$counts"
}

# How many screen pixels of the picture rectangle (x, y, width, height in picture pixels) are
# near white, as the common step of that name counts them.
bright_pixels() {
  local x y
  x="$(screen_x "$1")"
  y="$(screen_y "$2")"
  region_stats "$x" "$y" $(($(screen_x $(($1 + $3))) - x)) $(($(screen_y $(($2 + $4))) - y))
  echo "$REGION_BRIGHT"
}

# A screen rectangle is black from end to end.
region_black() {
  region_stats "$@"
  [ "$REGION_MAX" -eq 0 ]
}

# The picture is up and letterboxed: something lit inside it (a thousandth of its pixels at
# least), and the bars on either side of it (or above and below) black from end to end.
picture_letterboxed() {
  region_stats "$PICTURE_X" "$PICTURE_Y" "$PICTURE_W" "$PICTURE_H"
  [ "$REGION_LIT" -ge $((PICTURE_W * PICTURE_H / 1000)) ] || return 1
  local bar_w=$((PICTURE_X - AREA_X)) bar_h=$((PICTURE_Y - AREA_Y))
  if [ "$bar_w" -gt 0 ]; then
    region_black "$AREA_X" "$AREA_Y" "$bar_w" "$SCREEN_H" &&
      region_black $((PICTURE_X + PICTURE_W)) "$AREA_Y" "$bar_w" "$SCREEN_H" || return 1
  fi
  if [ "$bar_h" -gt 0 ]; then
    region_black "$AREA_X" "$AREA_Y" "$SCREEN_W" "$bar_h" &&
      region_black "$AREA_X" $((PICTURE_Y + PICTURE_H)) "$SCREEN_W" "$bar_h" || return 1
  fi
  return 0
}

# weston's desktop is not black in the corners either, so the save-slot menu counts as shown
# only with the game's black bars beside it (these tests' outputs are wider than 4:3).
eval "x11_$(declare -f menu_shown)"
menu_shown() { bars_black && x11_menu_shown; }

# Where the painted pointer stands, in picture pixels (POINTER_X, POINTER_Y): the centre of
# its dot found on the screen, less the dot's 8 pixels right of and below the pointer position.
locate_pointer() {
  local found x100 y100
  found="$("$SCREEN_PROBE" pointer 2>/dev/null)" || return 1
  read -r x100 y100 _ <<<"$found"
  # Hundredths of a picture pixel, then rounded to the nearest pixel.
  x100=$(((x100 - 100 * PICTURE_X) * 1024 / PICTURE_W - 800))
  y100=$(((y100 - 100 * PICTURE_Y) * 768 / PICTURE_H - 800))
  POINTER_X=$(((x100 + (x100 < 0 ? -50 : 50)) / 100))
  POINTER_Y=$(((y100 + (y100 < 0 ? -50 : 50)) / 100))
}

# Set once the painted pointer's resting place is known (POINTER_X, POINTER_Y): it stays there
# until the test moves the mouse, and steering starts from it without reading the screen
# again. Anything else that could move it empties this.
POINTER_RESTING=""

# Locates the painted pointer once it has come to rest: within a pixel of the same place in two
# screenshots in a row (the dot's rim blends with the clouds moving behind it, so its centre
# found on the screen may waver by a fraction of a pixel). The program draws a move a few
# frames after it was made, later on a loaded machine.
locate_resting_pointer() {
  local deadline=$(($(now_ms) + 10000)) last_x="" last_y=""
  while [ "$(now_ms)" -lt "$deadline" ]; do
    if locate_pointer; then
      if [ -n "$last_x" ] && [ $(((POINTER_X - last_x) ** 2 + (POINTER_Y - last_y) ** 2)) -le 2 ]; then
        POINTER_RESTING=1
        return 0
      fi
      last_x=$POINTER_X
      last_y=$POINTER_Y
    fi
    sleep 0.1
  done
  fail "the painted pointer did not come to rest (last seen at ${last_x:-nowhere} ${last_y:-})"
}

# Moves the X pointer by (dx, dy). Until weston locks the pointer for the game (at the first
# click), the game follows weston's pointer, mapped into the picture (less than a picture pixel
# per unit on an output wider than 4:3); once locked, its motion, one picture pixel per unit.
# The steering below learns which.
move_by() { xdotool mousemove_relative -- "$1" "$2"; }

# Units per 100 picture pixels learnt from one move, kept within a quarter and four times one
# unit per pixel: a move that caught the pointer mid-frame must not throw the next one far off.
clamp_units() { echo $(($1 < 25 ? 25 : $1 > 400 ? 400 : $1)); }

# Steers the painted pointer to the picture point (x, y), by where it lands on the screen after
# each move: the units of motion per picture pixel are learnt per axis as it goes. Ends within
# STEER_TOLERANCE picture pixels of the point, or fails. STEER_TRACE=1 in the environment notes
# every move.
readonly STEER_TOLERANCE=2 STEER_ROUNDS=10
steer_pointer_to() {
  local x="$1" y="$2" round ex ey mx my before_x before_y moved
  # Units of motion per 100 picture pixels, per axis.
  : "${STEER_UNITS_X:=100}" "${STEER_UNITS_Y:=100}"
  [ -n "$POINTER_RESTING" ] || locate_resting_pointer
  for ((round = 1; round <= STEER_ROUNDS; round++)); do
    ex=$((x - POINTER_X))
    ey=$((y - POINTER_Y))
    if [ "${ex#-}" -le "$STEER_TOLERANCE" ] && [ "${ey#-}" -le "$STEER_TOLERANCE" ]; then
      return 0
    fi
    mx=$((ex * STEER_UNITS_X / 100))
    my=$((ey * STEER_UNITS_Y / 100))
    # Never less than a unit towards the point on an axis that is still off.
    [ "${ex#-}" -gt "$STEER_TOLERANCE" ] && [ "$mx" -eq 0 ] && mx=$((ex < 0 ? -1 : 1))
    [ "${ey#-}" -gt "$STEER_TOLERANCE" ] && [ "$my" -eq 0 ] && my=$((ey < 0 ? -1 : 1))
    before_x=$POINTER_X
    before_y=$POINTER_Y
    [ -z "${STEER_TRACE:-}" ] || note "at ($POINTER_X, $POINTER_Y) for ($x, $y): move ($mx, $my)"
    POINTER_RESTING=""
    move_by "$mx" "$my"
    locate_resting_pointer
    # A long enough move that did not end at the picture's edge tells how far a unit goes.
    moved=$((POINTER_X - before_x))
    if [ "${mx#-}" -ge 16 ] && [ $((moved * mx)) -gt 0 ] && [ "$POINTER_X" -gt 0 ] &&
      [ "$POINTER_X" -lt 1023 ]; then
      STEER_UNITS_X=$(clamp_units $((mx * 100 / moved)))
    fi
    moved=$((POINTER_Y - before_y))
    if [ "${my#-}" -ge 16 ] && [ $((moved * my)) -gt 0 ] && [ "$POINTER_Y" -gt 0 ] &&
      [ "$POINTER_Y" -lt 767 ]; then
      STEER_UNITS_Y=$(clamp_units $((my * 100 / moved)))
    fi
  done
  fail "the painted pointer did not reach ($x, $y): it stands at ($POINTER_X, $POINTER_Y)" \
    "after $STEER_ROUNDS moves (X pointer: $(xdotool getmouselocation))"
}

# A left click with the painted pointer at the picture point (x, y); the button stays down over
# several frames so that the game sees it down and up, also when a loaded machine slows its
# frames down. weston may lock the pointer at a click, and a unit of motion goes as far as
# another then: the units are learnt anew.
wayland_click_on() {
  steer_pointer_to "$1" "$2"
  xdotool mousedown 1
  sleep 0.3
  xdotool mouseup 1
  sleep 0.3
  STEER_UNITS_X=100 STEER_UNITS_Y=100
}

# The program's full-screen display is gone from an output wider than 4:3: the outermost columns of the output, black bars
# while it shows, are the desktop's (or another window's) again.
edge_lit() {
  local colour
  colour="$(pixel "$1" $((SCREEN_H / 2)))"
  [ -n "$colour" ] && [ "$colour" != 000000 ]
}
picture_gone() { edge_lit 2 && edge_lit $((SCREEN_W - 3)); }

# Another Wayland client: a small window of weston's demonstration programs, which weston
# activates (gives the keyboard focus) when it maps.
start_other_wayland_client() {
  POINTER_RESTING=""
  env -u DISPLAY weston-simple-shm >"$SCRATCH/other.log" 2>&1 &
  HELPER_PIDS+=($!)
}

# weston's window switcher: Super held, Tab pressed once, Super released activates the next
# window in weston's order. It passes over minimized windows, and weston has no task bar: a
# window minimized there cannot be brought back by the player.
weston_switch_window() {
  POINTER_RESTING=""
  xdotool keydown super
  sleep 0.2
  xdotool key Tab
  sleep 0.3
  xdotool keyup super
}
