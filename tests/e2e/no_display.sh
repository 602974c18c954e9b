#!/usr/bin/env bash
# With no display server at all the program writes the keyboard failure under the caption
# "Lumora" to standard error and ends with exit code 0 within a second: both where zenity
# (SDL's message box helper, which fails without a display just as a closed box ends) is
# installed and where no helper can be found.
source "$(dirname "$0")/e2e_common.bash"

command -v zenity >/dev/null || fail "zenity is not installed (scripts/install-deps installs it)"
mkdir -p "$SCRATCH/no-helpers"
cp -r "$REPO/data" "$SCRATCH/data"

# Case name and the PATH the program runs with.
cases=(
  "zenity-installed|$PATH"
  "no-message-helper|$SCRATCH/no-helpers"
)
for entry in "${cases[@]}"; do
  name="${entry%%|*}"
  search_path="${entry#*|}"
  started=$(now_ms)
  status=0
  (cd "$SCRATCH/data" && timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY PATH="$search_path" \
    SDL_AUDIODRIVER=dummy "$LUMORA" >"$SCRATCH/stdout.log" 2>"$SCRATCH/game.log") ||
    status=$?
  elapsed=$(($(now_ms) - started))
  note "$name: exit code $status after $elapsed ms"
  [ "$status" -eq 0 ] || fail "$name: exit code $status, expected 0"
  grep -qx "Lumora: Can't initialize Keyboard environment" "$SCRATCH/game.log" ||
    fail "$name: the keyboard failure message is missing from standard error"
  [ "$elapsed" -lt 1000 ] || fail "$name: took $elapsed ms to give up"
done
