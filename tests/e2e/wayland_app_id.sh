#!/usr/bin/env bash
# On Wayland (weston) the game's toplevel carries the desktop entry's id as its app id, so the
# desktop groups it with the entry; a class the player gives in the environment is kept instead,
# the X11 one naming the Wayland window too, as SDL's Wayland driver does. The app id is read
# from the program's own Wayland protocol log (WAYLAND_DEBUG=client).
source "$(dirname "$0")/wayland_common.bash"

app_id="$(desktop_entry_id "$(source_desktop_entry)")"

# Environment given to the program (empty for none) and the app id its window must carry.
cases=(
  "|$app_id"
  "SDL_VIDEO_X11_WMCLASS=player.Class|player.Class"
  "SDL_VIDEO_WAYLAND_WMCLASS=player.WaylandId|player.WaylandId"
)
# SDL 3 (under sdl2-compat) has a variable of its own for the app id, which SDL 2 does not read.
if program_on_sdl3; then cases+=("SDL_APP_ID=player.AppId|player.AppId"); fi

# The app ids the program gave its toplevels, one per line.
app_ids_set() {
  sed -n 's/.*xdg_toplevel@[0-9]*\.set_app_id("\([^"]*\)").*/\1/p' "$SCRATCH/game.log" | sort -u
}

start_weston 1024 768
for entry in "${cases[@]}"; do
  setting="${entry%%|*}"
  expected="${entry#*|}"
  env_args=(WAYLAND_DEBUG=client)
  [ -z "$setting" ] || env_args+=("$setting")
  start_wayland_game "${env_args[@]}"
  wait_until 20 "an app id set by the program (${setting:-nothing set})" eval '[ -n "$(app_ids_set)" ]'
  # Protocol logs crowd out the program's own messages should the check fail.
  set_ids="$(app_ids_set | paste -sd ' ')"
  if [ "$set_ids" != "$expected" ]; then
    grep -v '^\[' "$SCRATCH/game.log" >"$SCRATCH/messages.log" || true
    mv "$SCRATCH/messages.log" "$SCRATCH/game.log"
    fail "with ${setting:-nothing set} the app id is '$set_ids', expected '$expected'"
  fi
  note "${setting:-nothing set}: app id $set_ids"
  game_running || fail "the program ended after showing its window"
  kill "$GAME_PID"
  wait "$GAME_PID" 2>/dev/null || true
  GAME_PID=""
done
