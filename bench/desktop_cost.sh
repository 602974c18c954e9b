#!/usr/bin/env bash
# Desktop cost of the real program against a bare SDL2 program, in one run: for each desktop
# size, the game idle in the save-slot menu and then the reference, each for a measured span
# under Xvfb + openbox. Reports CPU of the program plus the X server as a share of one core,
# peak resident memory, the ratios, the libraries of a graphics stack the game mapped, and the
# share of frame intervals within 2 ms of the refresh period: between the moments the game
# hands a picture over, and between the moments the X server has taken it.
#
#   bench/desktop_cost.sh [build-dir] [seconds] [WxH ...]
#
# LUMORA_KEEP_FRAME_LOG=prefix keeps each size's frame log as prefix.WxH.
#
# Needs a build with the benchmark targets (bare_display, frame_log). Run by hand, not in CI.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
seconds="${2:-10}"
shift $(($# > 2 ? 2 : $#))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1024x768 1366x768 1920x1080 2560x1440 3840x2160)
game="$build/lumora"
bare="$build/bench/bare_display"
framelog="$build/bench/libframe_log.so"
for f in "$game" "$bare" "$framelog"; do [ -e "$f" ] || { echo "missing $f: build it first" >&2; exit 2; }; done

scratch="$(mktemp -d /tmp/lumora-desktop-cost.XXXXXX)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # utime + stime of one process
hwm_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }

# Share of one core used by the given processes over the measured span, in percent.
measure_cpu() {
  local before=0 after=0 p start end
  for p in "$@"; do before=$((before + $(cpu_ticks "$p"))); done
  start=$(date +%s%N)
  sleep "$seconds"
  for p in "$@"; do after=$((after + $(cpu_ticks "$p"))); done
  end=$(date +%s%N)
  awk -v t=$((after - before)) -v hz="$ticks" -v ns=$((end - start)) 'BEGIN {printf "%.1f", 100 * t / hz / (ns / 1e9)}'
}

# Escape pressed and released in different frames, as a player does.
press_escape() {
  xdotool keydown Escape
  sleep 0.2
  xdotool keyup Escape
}

wait_for_window() {
  local title="$1" i
  for i in $(seq 100); do
    xdotool search --name "^$title\$" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "no window titled $title" >&2
  return 1
}

printf '%-11s | %-9s | %-9s | %-6s | %-9s | %-9s | %-9s | %-15s | %s\n' desktop "game + X" "bare + X" ratio \
  "game peak" "bare peak" "peak diff" "frames in 2 ms" "graphics stack mapped"
for size in "${sizes[@]}"; do
  exec 9>"$scratch/display"
  Xvfb -displayfd 9 -screen 0 "${size}x24" -nolisten tcp -noreset >"$scratch/xvfb.log" 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  exec 9>&-
  for i in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$scratch/display")"
  rm -f "$scratch/display"
  for i in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  pids+=("$wm")
  for i in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done

  # The game: skip the intro with Escape, settle in the menu, measure, quit with Escape.
  rm -rf "$scratch/data" && cp -r "$root/data" "$scratch/data"
  (cd "$scratch/data" && exec env SDL_AUDIODRIVER=dummy LD_PRELOAD="$framelog" \
    LUMORA_FRAME_LOG="$scratch/frames.log" "$game" >"$scratch/game.log" 2>&1) &
  gamepid=$!
  pids+=("$gamepid")
  wait_for_window "Lumora: Veydrin"
  sleep 1
  press_escape
  sleep 2
  game_cpu=$(measure_cpu "$gamepid" "$xvfb")
  game_hwm=$(hwm_kb "$gamepid")
  stack=$(grep -oE 'libLLVM[^ ]*|[a-z0-9_]+_dri\.so|libGLX_mesa[^ ]*' "/proc/$gamepid/maps" | sort -u | tr "\n" " " || true)
  press_escape
  for i in $(seq 50); do kill -0 "$gamepid" 2>/dev/null || break; sleep 0.1; done
  kill "$gamepid" 2>/dev/null || true
  wait "$gamepid" 2>/dev/null || true
  [ -z "${LUMORA_KEEP_FRAME_LOG:-}" ] || cp "$scratch/frames.log" "$LUMORA_KEEP_FRAME_LOG.$size"
  # Intervals of the presented frames within the measured span (the last seconds before
  # quitting): between hand-overs to the X server, and between the returns of those calls,
  # when the server has copied the picture.
  frames=$(awk -v span="$seconds" '{h[NR] = $1; r[NR] = ($2 != "" ? $2 : $1)} END {
      if (NR < 3) {print "- / -"; exit}
      last = NR - 1; first = last
      while (first > 1 && h[last] - h[first - 1] <= span * 1e9) first--
      gh = 0; gr = 0; n = 0
      for (i = first + 1; i <= last; i++) {
        n++
        d = (h[i] - h[i - 1]) / 1e6; if (d > 16.667 - 2 && d < 16.667 + 2) gh++
        d = (r[i] - r[i - 1]) / 1e6; if (d > 16.667 - 2 && d < 16.667 + 2) gr++
      }
      printf "%.1f%% / %.1f%%", 100 * gh / n, 100 * gr / n}' "$scratch/frames.log" 2>/dev/null || echo "- / -")

  # The reference at the same size, in the same desktop.
  "$bare" >/dev/null 2>&1 &
  barepid=$!
  pids+=("$barepid")
  wait_for_window "bare display"
  sleep 2
  bare_cpu=$(measure_cpu "$barepid" "$xvfb")
  bare_hwm=$(hwm_kb "$barepid")
  kill "$barepid"; wait "$barepid" 2>/dev/null || true
  kill "$wm" "$xvfb"; wait "$wm" "$xvfb" 2>/dev/null || true

  awk -v s="$size" -v g="$game_cpu" -v b="$bare_cpu" -v gm="$game_hwm" -v bm="$bare_hwm" -v f="$frames" -v st="${stack:-none}" \
    'BEGIN {printf "%-11s | %8s%% | %8s%% | %5.2fx | %6.1f MiB | %6.1f MiB | %6.1f MiB | %15s | %s\n",
            s, g, b, (b > 0 ? g / b : 0), gm / 1024, bm / 1024, (gm - bm) / 1024, f, st}'
done
