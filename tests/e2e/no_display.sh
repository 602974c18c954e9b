#!/usr/bin/env bash
# With no display server answering the program writes the keyboard failure under the caption
# "Lumora" to standard error and ends with exit code 0 within a second: where zenity (SDL's
# message box helper) is installed, where no helper can be found, and where DISPLAY names an X
# server that is not there. With zenity on the search path SDL 2.32.10 died of a segmentation
# fault here: its Wayland box reads the version of a zenity that could not open a display.
source "$(dirname "$0")/e2e_common.bash"

command -v zenity >/dev/null || fail "zenity is not installed (scripts/install-deps installs it)"
mkdir -p "$SCRATCH/no-helpers"
cp -r "$REPO/data" "$SCRATCH/data"

# A display number no X server has taken.
absent=600
while [ -e "/tmp/.X11-unix/X$absent" ] || [ -e "/tmp/.X$absent-lock" ]; do absent=$((absent + 1)); done

# Case name, the PATH the program runs with, and the DISPLAY it is given (none when empty).
cases=(
  "zenity-installed|$PATH|"
  "no-message-helper|$SCRATCH/no-helpers|"
  "display-not-answering|$PATH|:$absent"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name search_path display <<<"$entry"
  display_env=(-u DISPLAY)
  [ -z "$display" ] || display_env=(DISPLAY="$display")
  started=$(now_ms)
  status=0
  (cd "$SCRATCH/data" && timeout 10 env -u WAYLAND_DISPLAY "${display_env[@]}" PATH="$search_path" \
    SDL_AUDIODRIVER=dummy "$LUMORA" >"$SCRATCH/stdout.log" 2>"$SCRATCH/game.log") ||
    status=$?
  elapsed=$(($(now_ms) - started))
  note "$name: exit code $status after $elapsed ms"
  [ "$status" -eq 0 ] || fail "$name: exit code $status, expected 0"
  grep -qx "Lumora: Can't initialize Keyboard environment" "$SCRATCH/game.log" ||
    fail "$name: the keyboard failure message is missing from standard error"
  [ "$elapsed" -lt 1000 ] || fail "$name: took $elapsed ms to give up"
done
