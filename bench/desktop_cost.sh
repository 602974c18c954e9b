#!/usr/bin/env bash
# Desktop cost of the real program against a bare SDL2 program (bench/desktop/bare_display) on
# the same desktop, in alternating runs: for each desktop size, pairs of runs of the game idle
# in the save-slot menu and of the reference, the pair's order swapped every time, so that
# the load of a shared machine falls on both. Three desktops:
#
#   x11      Xvfb + openbox; CPU of the program plus the X server.
#   wayland  weston (X11 back end, pixman renderer) nested in an Xvfb of the same size;
#            programs on SDL's Wayland driver with DISPLAY unset; CPU of the program plus
#            weston plus the Xvfb, into which weston draws its output.
#   wine     Xvfb + openbox, the Windows programs under Wine: lumora.exe from the portable zip
#            (unpacked into a folder of its own) against bench/bare_display.exe, both from the
#            Windows build (LUMORA_WINDOWS_BUILD, build-windows/ when unset, as
#            scripts/package-windows makes it); a Wine prefix per desktop, copied from the one
#            the Windows tests make (tests/windows/wine-prefix); CPU of the program plus its
#            wineserver plus the Xvfb.
#
# Reports per run (on standard error) and per size: CPU as a share of one core (with the
# servers, and of the program alone), the median of the pairs' ratios and their range, peak
# resident memory (VmHWM), the share of frame intervals within 2 ms of the 60 Hz period, and
# the libraries of an OpenGL stack each program mapped. Frame intervals on X11: between the
# moments a picture is handed to the X server, and between the returns of those calls, when
# the server has copied it; on Wayland: between the commits of the program's surface; each
# followed by the pictures per second ("99.5%/99.0%@60"). Under Wine: between Wine's copies of
# the window's pictures to the X server (the program's own calls are not seen there).
#
#   bench/desktop_cost.sh [build-dir] [seconds] [WxH ...]
#
# With LUMORA_DESKTOPS=wine alone the sizes are 1024x768 and 1920x1080 unless given.
#
# Environment: LUMORA_PAIRS=n (5), LUMORA_DESKTOPS="x11 wayland" (both; "wine" too when asked),
# LUMORA_KEEP_FRAME_LOG=prefix to keep each run's frame log as prefix.DESKTOP.WxH.PROGRAM.N, and
# LUMORA_SDL_LIBRARY=folder to run both programs on the libSDL2-2.0.so.0 in that folder (such as
# ../shared/sdl/sdl2-compat-2.32.70) instead of the system's; the report names the library.
#
# Needs a build with the benchmark targets (bare_display, frame_log) and, for Wayland,
# lumora-plain-window.so beside the program; for Wine, the packages of scripts/package-windows
# and bare_display.exe (cmake --build build-windows), and the Linux build's frame_log. Run by
# hand, not in CI.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
seconds="${2:-10}"
shift $(($# > 2 ? 2 : $#))
sizes=("$@")
pairs="${LUMORA_PAIRS:-5}"
read -r -a desktops <<<"${LUMORA_DESKTOPS:-x11 wayland}"
if [ ${#sizes[@]} -eq 0 ]; then
  sizes=(1024x768 1366x768 1920x1080 2560x1440 3840x2160)
  [ "${desktops[*]}" != wine ] || sizes=(1024x768 1920x1080)
fi
game="$build/lumora"
bare="$build/bench/bare_display"
framelog="$build/bench/libframe_log.so"
missing() { echo "missing $1: build it first" >&2; exit 2; }
[ -e "$framelog" ] || missing "$framelog"
linux=false wine=false
for d in "${desktops[@]}"; do
  case "$d" in
    x11) linux=true ;;
    wayland) linux=true; [ -e "$build/lumora-plain-window.so" ] || missing "$build/lumora-plain-window.so" ;;
    wine) wine=true ;;
    *) echo "unknown desktop $d (x11, wayland or wine)" >&2; exit 2 ;;
  esac
done
if $linux; then
  for f in "$game" "$bare"; do [ -e "$f" ] || missing "$f"; done
fi
if $wine; then
  windows_build="$(realpath "${LUMORA_WINDOWS_BUILD:-$root/build-windows}")"
  windows_zip="$(ls "$windows_build"/packages/lumora-veydrin-*-windows-x64.zip 2>/dev/null | tail -n1)"
  [ -n "$windows_zip" ] || missing "the portable zip in $windows_build/packages (scripts/package-windows)"
  bare_exe="$windows_build/bench/bare_display.exe"
  [ -e "$bare_exe" ] || missing "$bare_exe (cmake --build $windows_build --target bare_display)"
  command -v wine >/dev/null || { echo "no wine: scripts/install-deps --windows" >&2; exit 2; }
  windows_prefix="$(sed -n 's/^LUMORA_WINDOWS_PREFIX:PATH=//p' "$windows_build/CMakeCache.txt")"
  windows_sdl="$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' \
    "$windows_prefix/lib/cmake/SDL2/SDL2ConfigVersion.cmake" 2>/dev/null | head -n1)"
  echo "Windows: $(basename "$windows_zip"), SDL ${windows_sdl:-?} linked statically, $(wine --version 2>/dev/null)"
fi

# The SDL both programs load, as the dynamic loader resolves it.
library_env=()
if [ -n "${LUMORA_SDL_LIBRARY:-}" ]; then
  library="$(realpath "$LUMORA_SDL_LIBRARY")"
  [ -e "$library/libSDL2-2.0.so.0" ] || { echo "no libSDL2-2.0.so.0 in $library" >&2; exit 2; }
  library_env=(LD_LIBRARY_PATH="$library")
fi
if $linux; then
  sdl_loaded="$(env "${library_env[@]}" ldd "$game" | awk '$1 == "libSDL2-2.0.so.0" {print $3}')"
  sdl_name="$(basename "$(dirname "$sdl_loaded")")"
  [ -n "${LUMORA_SDL_LIBRARY:-}" ] || sdl_name="system SDL $(pkg-config --modversion sdl2 2>/dev/null || echo 2)"
  grep -qa 'libSDL3\.so' "$sdl_loaded" && sdl_name+=" (SDL 3 under its SDL 2 layer)"
  echo "SDL: $sdl_name ($sdl_loaded)"
fi

scratch="$(mktemp -d /tmp/lumora-desktop-cost.XXXXXX)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  # The Windows processes of the running desktop's prefix go with its wineserver.
  [ -z "${WINEPREFIX:-}" ] || wineserver -k 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
ticks=$(getconf CLK_TCK)
note() { echo "$*" >&2; }

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # utime + stime of one process
hwm_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }

# Shares of one core over the measured span, in percent: of all the given processes, and of
# the first alone.
measure_cpu() {
  local before=() after=() p i start end
  for p in "$@"; do before+=("$(cpu_ticks "$p")"); done
  start=$(date +%s%N)
  sleep "$seconds"
  for p in "$@"; do after+=("$(cpu_ticks "$p")"); done
  end=$(date +%s%N)
  local all=0 own=$((after[0] - before[0]))
  for i in "${!after[@]}"; do all=$((all + after[i] - before[i])); done
  awk -v a=$all -v o=$own -v hz="$ticks" -v ns=$((end - start)) \
    'BEGIN {s = hz * ns / 1e9; printf "%.1f %.1f", 100 * a / s, 100 * o / s}'
}

# The libraries of an OpenGL (or Vulkan) stack a process has mapped, without their versions.
graphics_stack() {
  grep -oE '/(lib(GL|EGL|GLX|GLES|gallium|LLVM|vulkan)[^ /]*|[a-z0-9_]+_dri\.so)$' "/proc/$1/maps" |
    sed -E 's|^/||; s|\.so(\.[0-9.]*)?$||' | sort -u | tr '\n' ' ' | sed 's/ $//' || true
}

mib() { awk -v k="$1" 'BEGIN {if (k == "-") print "-"; else printf "%.1f MiB", k / 1024}'; }
median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Escape pressed and released in different frames, as a player does.
press_escape() {
  xdotool keydown Escape
  sleep 0.2
  xdotool keyup Escape
}

wait_until() {
  local tenths="$1"
  shift
  local i
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

pixel() {
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p'
}

# The picture's place on the screen (centred, aspect kept), and a picture point on the screen.
set_picture_area() {
  local w="$1" h="$2"
  if [ $((w * 768)) -gt $((h * 1024)) ]; then
    picture_w=$((h * 1024 / 768)) picture_h=$h
  else
    picture_w=$w picture_h=$((w * 768 / 1024))
  fi
  picture_x=$(((w - picture_w) / 2)) picture_y=$(((h - picture_h) / 2))
}
screen_x() { echo $((picture_x + $1 * picture_w / 1024)); }
screen_y() { echo $((picture_y + $1 * picture_h / 768)); }

# The intro shows only black in the bottom corners of the picture; the save-slot menu's clouds
# and panels leave none there. (Neither weston's desktop nor an empty X screen is black there
# either, so the intro counts as shown only when the corner is black.)
corner() { pixel "$(screen_x "$1")" "$(screen_y 760)"; }
intro_shown() { [ "$(corner 5)" = 000000 ]; }
menu_shown() {
  local left right
  left="$(corner 5)" right="$(corner 1018)"
  [ -n "$left" ] && [ "$left" != 000000 ] && [ -n "$right" ] && [ "$right" != 000000 ]
}

desktop_drawn() {
  local left
  left="$(pixel 2 $(($1 / 2)))"
  [ -n "$left" ] && [ "$left" != 000000 ]
}
window_titled() { xdotool search --name "^$1\$" >/dev/null 2>&1; }
logged() { grep -q "$2" "$1" 2>/dev/null; }

# Starts the desktop of the given kind and size: sets DISPLAY (the Xvfb, for screenshots and
# input), servers (the processes whose CPU counts with the program's) and, for Wayland,
# client_env (what the programs' environment gets).
start_desktop() {
  local kind="$1" size="$2"
  exec 9>"$scratch/display"
  Xvfb -displayfd 9 -screen 0 "${size}x24" -nolisten tcp -noreset >"$scratch/xvfb.log" 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  exec 9>&-
  wait_until 100 test -s "$scratch/display"
  DISPLAY=":$(head -n1 "$scratch/display")"
  export DISPLAY
  rm -f "$scratch/display"
  wait_until 100 xdpyinfo >/dev/null 2>&1
  if [ "$kind" = x11 ] || [ "$kind" = wine ]; then
    openbox --sm-disable >/dev/null 2>&1 &
    desktop=$!
    pids+=("$desktop")
    wait_until 100 wmctrl -m >/dev/null 2>&1
    servers=("$xvfb")
    client_env=(DISPLAY="$DISPLAY" "${library_env[@]}")
  fi
  if [ "$kind" = wine ]; then
    # A prefix of this desktop's own (a prefix stays tied to the display of its first program),
    # and its wineserver kept running from run to run, so that its CPU is counted whole.
    export WINEPREFIX="$scratch/wine.$size"
    cp -a "$wine_template" "$WINEPREFIX"
    wineserver -f -p &
    wineserver=$!
    pids+=("$wineserver")
    servers=("$wineserver" "$xvfb")
    # Linux SDL settings of the session would reach the Windows programs.
    client_env=(-u SDL_VIDEODRIVER -u SDL_VIDEO_DRIVER -u SDL_AUDIODRIVER -u SDL_AUDIO_DRIVER -u SDL_RENDER_DRIVER
      -u SDL_FRAMEBUFFER_ACCELERATION DISPLAY="$DISPLAY" WINEPREFIX="$WINEPREFIX" HOME="$scratch/home"
      WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;winemenubuilder.exe=d;mscoree=d;mshtml=d"
      LUMORA_FRAME_LOG_X11=1)
  elif [ "$kind" = wayland ]; then
    local runtime="$scratch/runtime.$size"
    rm -rf "$runtime"
    mkdir -m 0700 "$runtime"
    XDG_RUNTIME_DIR="$runtime" weston --backend=x11-backend.so --use-pixman --no-config --idle-time=0 \
      --width="${size%x*}" --height="${size#*x}" --socket=lumora-cost \
      >"$scratch/weston.log" 2>&1 &
    desktop=$!
    pids+=("$desktop")
    wait_until 200 test -S "$runtime/lumora-cost" || note "weston did not start: $(tail -n5 "$scratch/weston.log")"
    # Its desktop drawn: a client mapped before that may be placed oddly.
    wait_until 200 desktop_drawn "${size#*x}" || note "weston's desktop was not seen"
    servers=("$desktop" "$xvfb")
    client_env=(-u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=lumora-cost SDL_VIDEODRIVER=wayland
      "${library_env[@]}")
  fi
}

stop_desktop() {
  if [ "$kind" = wine ]; then
    wineserver -k 2>/dev/null || true
    wait "$wineserver" 2>/dev/null || true
    unset WINEPREFIX
  fi
  kill "$desktop" 2>/dev/null || true
  wait "$desktop" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
}

# Frame intervals within 2 ms of the period over the measured span (the last seconds of the
# log, before the program was told to quit): "hand-over/returned" on X11, the commits of the
# most committed surface on Wayland; after "@", the pictures per second.
frame_share() {
  local kind="$1" log="$2"
  awk -v span="$seconds" -v kind="$kind" '
    kind != "wayland" && NF == 2 {n++; h[n] = $1; r[n] = $2}
    kind == "wayland" && NF == 3 {all++; s[all] = $3; ah[all] = $1; count[$3]++}
    END {
      if (kind == "wayland") {
        best = ""; for (id in count) if (best == "" || count[id] > count[best]) best = id
        for (i = 1; i <= all; i++) if (s[i] == best) {n++; h[n] = ah[i]; r[n] = ah[i]}
      }
      if (n < 3) {print "-"; exit}
      last = n; first = last
      while (first > 1 && h[last] - h[first - 1] <= span * 1e9) first--
      gh = 0; gr = 0; k = 0
      for (i = first + 1; i <= last; i++) {
        k++
        d = (h[i] - h[i - 1]) / 1e6; if (d > 16.667 - 2 && d < 16.667 + 2) gh++
        d = (r[i] - r[i - 1]) / 1e6; if (d > 16.667 - 2 && d < 16.667 + 2) gr++
      }
      rate = k / ((h[last] - h[first]) / 1e9)
      if (kind != "wayland") printf "%.1f%%/%.1f%%@%.0f", 100 * gh / k, 100 * gr / k, rate
      else printf "%.1f%%@%.0f", 100 * gh / k, rate
    }' "$log" 2>/dev/null || echo "-"
}

# One measured run of a program ("game" or "bare") on the running desktop. Prints
# "cpu-with-servers cpu-alone peak-kB frames stack...".
run_program() {
  local kind="$1" program="$2" run="$3" pid
  local log="$scratch/$program.log" frames="$scratch/frames.log"
  rm -f "$frames" "$log"
  if [ "$program" = game ]; then
    if [ "$kind" = wine ]; then
      # The portable game as a player unpacks it, its saves beside it, fresh for every run.
      rm -rf "$scratch/game" && cp -r "$scratch/unpacked" "$scratch/game"
      (cd "$scratch/game" && exec env "${client_env[@]}" SDL_AUDIODRIVER=dummy LD_PRELOAD="$framelog" \
        LUMORA_FRAME_LOG="$frames" wine lumora.exe >"$log" 2>&1) &
    else
      rm -rf "$scratch/data" && cp -r "$root/data" "$scratch/data"
      (cd "$scratch/data" && exec env "${client_env[@]}" SDL_AUDIODRIVER=dummy LD_PRELOAD="$framelog" \
        LUMORA_FRAME_LOG="$frames" "$game" >"$log" 2>&1) &
    fi
    pid=$!
    pids+=("$pid")
    if [ "$kind" != wayland ]; then
      wait_until 100 window_titled "Lumora: Veydrin" || note "no window titled Lumora: Veydrin"
    fi
    wait_until 200 intro_shown || note "the intro was not seen"
    # Escape ends the intro; a press made while the program is still loading is not seen.
    local tries=0
    until menu_shown; do
      tries=$((tries + 1))
      if [ "$tries" -gt 10 ]; then
        note "the menu did not appear: $program run $run not measured"
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        echo "- - - - -"
        return
      fi
      press_escape
      sleep 1
    done
  else
    local program_file=("$bare")
    [ "$kind" != wine ] || program_file=(wine "$bare_exe")
    (exec env "${client_env[@]}" LD_PRELOAD="$framelog" LUMORA_FRAME_LOG="$frames" "${program_file[@]}" >"$log" 2>&1) &
    pid=$!
    pids+=("$pid")
    # It names its window surface when it has one, before its first picture.
    wait_until 200 logged "$log" "bare display:" || note "the bare program did not start: $(cat "$log")"
  fi
  sleep 2
  local cpu hwm stack
  cpu=$(measure_cpu "$pid" "${servers[@]}")
  hwm=$(hwm_kb "$pid")
  stack=$(graphics_stack "$pid")
  if [ "$program" = game ]; then
    press_escape  # Escape in the menu ends the program
    wait_until 50 eval "! kill -0 $pid 2>/dev/null" || true
  fi
  # The bare program quits on a window close; on Linux SDL turns the signal into one. Under
  # Wine the signal would end the process at once, without its frame log: its window is closed.
  [ "$kind" != wine ] || [ "$program" != bare ] || { wmctrl -c "bare display" || true; wait_until 50 eval "! kill -0 $pid 2>/dev/null" || true; }
  kill "$pid" 2>/dev/null || true
  wait_until 50 eval "! kill -0 $pid 2>/dev/null" || kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -z "${LUMORA_KEEP_FRAME_LOG:-}" ] || cp "$frames" "$LUMORA_KEEP_FRAME_LOG.$kind.$size.$program.$run" 2>/dev/null || true
  echo "$cpu $hwm $(frame_share "$kind" "$frames") ${stack:-none}"
}

if $wine; then
  # The prefix the Windows tests use, made once, and the portable zip unpacked once.
  wine_template="$windows_build/wine-template"
  bash "$root/tests/windows/wine-prefix" "$wine_template" >/dev/null 2>&1
  mkdir -p "$scratch/home" "$scratch/unpacked"
  unzip -q "$windows_zip" -d "$scratch/unpacked"
fi

for kind in "${desktops[@]}"; do
  if [ "$kind" = x11 ]; then
    servers_name="X"
    echo "X11 (Xvfb + openbox): CPU of the program + the X server; frames: hand-over / returned"
  elif [ "$kind" = wine ]; then
    servers_name="wineserver + X"
    echo "Wine (Xvfb + openbox): CPU of the Windows program + its wineserver + the X server; frames: Wine's copies to the X server, hand-over / returned"
  else
    servers_name="weston + X"
    echo "Wayland (weston, pixman, nested in Xvfb): CPU of the program + weston + the Xvfb; frames: commits"
  fi
  printf '| desktop | game + %s | game alone | bare + %s | bare alone | ratio (median) | ratio range | game peak | bare peak | game frames in 2 ms | bare frames in 2 ms | game: OpenGL stack | bare: OpenGL stack |\n' \
    "$servers_name" "$servers_name"
  echo '|---|---|---|---|---|---|---|---|---|---|---|---|---|'
  for size in "${sizes[@]}"; do
    set_picture_area "${size%x*}" "${size#*x}"
    start_desktop "$kind" "$size"
    note "$kind $size: load $(cut -d' ' -f1-3 /proc/loadavg) at the start"
    results="$scratch/results"
    : >"$results"
    for ((pair = 1; pair <= pairs; pair++)); do
      order=(game bare)
      [ $((pair % 2)) -eq 1 ] || order=(bare game)
      declare -A line=()
      for program in "${order[@]}"; do
        line[$program]="$(run_program "$kind" "$program" "$pair")"
      done
      read -r g_all g_own g_hwm g_frames g_stack <<<"${line[game]}"
      read -r b_all b_own b_hwm b_frames b_stack <<<"${line[bare]}"
      unset line
      ratio=$(awk -v g="$g_all" -v b="$b_all" 'BEGIN {if (g + 0 > 0 && b + 0 > 0) printf "%.2f", g / b; else print "-"}')
      note "  $kind $size pair $pair (${order[*]}): game $g_all% (alone $g_own%), bare $b_all% (alone $b_own%)," \
        "ratio $ratio; peaks $(mib "$g_hwm") / $(mib "$b_hwm"); frames $g_frames / $b_frames;" \
        "stacks: game $g_stack; bare $b_stack; load $(cut -d' ' -f1 /proc/loadavg)"
      echo "$g_all $g_own $g_hwm $b_all $b_own $b_hwm $ratio $g_frames $b_frames" >>"$results"
      stacks_game+=" $g_stack"
      stacks_bare+=" $b_stack"
    done
    stop_desktop
    note "$kind $size: load $(cut -d' ' -f1-3 /proc/loadavg) at the end"
    col() { awk -v c="$1" '$c != "-" {print $c}' "$results"; }
    peak() { mib "$(col "$1" | sort -n | tail -n1)"; }
    frames_of() { col "$1" | sort -t/ -k1,1g | awk '{v[NR] = $1} END {print (NR ? v[int((NR + 1) / 2)] : "-")}'; }
    union() { tr ' ' '\n' <<<"$1" | { grep -vxE 'none|' || true; } | sort -u | tr '\n' ' ' | sed 's/ $//'; }
    stack_game="$(union "${stacks_game:-}")"
    stack_bare="$(union "${stacks_bare:-}")"
    printf '| %s | %s%% | %s%% | %s%% | %s%% | %sx | %s–%sx | %s | %s | %s | %s | %s | %s |\n' "$size" \
      "$(col 1 | median)" "$(col 2 | median)" "$(col 4 | median)" "$(col 5 | median)" \
      "$(col 7 | median)" "$(col 7 | sort -g | head -n1)" "$(col 7 | sort -g | tail -n1)" \
      "$(peak 3)" "$(peak 6)" "$(frames_of 8)" "$(frames_of 9)" "${stack_game:-none}" "${stack_bare:-none}"
    stacks_game="" stacks_bare=""
  done
done
