#!/usr/bin/env bash
# A start-up failure on a desktop (no sound output): a box titled "Lumora" shows the failure
# over the desktop, before any display is opened, and the same text is on standard error while
# the box waits; confirming the box, with Return or a click on OK, ends the program with exit
# code 0. Each way runs with zenity on the search path and without it, for SDL 3, which shows
# zenity's dialog where it can and its own box otherwise (see message_box.bash).
source "$(dirname "$0")/e2e_common.bash"
source "$(dirname "$0")/message_box.bash"

readonly MESSAGE="Can't initialize Sound environment"

message_boxes() { windows_titled Lumora; }
has_message_box() { [ "$(message_boxes | count_lines)" -eq 1 ]; }

command -v zenity >/dev/null || fail "zenity is not installed (scripts/install-deps installs it)"
mkdir -p "$SCRATCH/no-helpers"

# How the box is confirmed, and whether zenity can be found on the program's PATH.
cases=(
  "Return|zenity"
  "click|zenity"
  "Return|no-helper"
  "click|no-helper"
)
start_desktop
for entry in "${cases[@]}"; do
  how="${entry%%|*}"
  helpers="${entry#*|}"
  search_path="$PATH"
  [ "$helpers" = zenity ] || search_path="$SCRATCH/no-helpers"
  start_game SDL_AUDIODRIVER=no-such-driver PATH="$search_path"
  wait_until 20 "a message box titled 'Lumora'" has_message_box
  note "$how, $helpers: message box after $(($(now_ms) - GAME_STARTED_MS)) ms"
  sleep 0.5
  game_running || fail "the program did not wait for the box to be confirmed"
  grep -qx "Lumora: $MESSAGE" "$SCRATCH/game.log" ||
    fail "the failure message is missing from standard error while the box is shown"
  [ "$(game_windows | count_lines)" -eq 0 ] || fail "a display was opened beside the fatal message"

  confirm_message_box "$(message_boxes)" "$how"
  expect_exit 0 10
done
