#!/usr/bin/env bash
# Saves that cannot be kept, on the Windows program under Wine: a read-only Profiles.cfg is read
# but a new name is not kept and the file stays as it was; a Profiles.cfg that another program
# holds open without sharing (a virus scanner, a backup tool) all through the save is not
# replaced either (the save is retried for about a second, then given up); a "Data" that is a
# file leaves the game without music and without saves. The game runs on normally in each,
# leaves no stray file, and Escape ends it with exit code 0.
source "$(dirname "$0")/wine_common.bash"

start_desktop
unpack_game
profiles="$GAME_DIR/Data/Profiles.cfg"
printf '\xEF\xBB\xBF\r\n[Spiel 1]\r\nProfileName = Alt\r\n' >"$profiles"
chmod a-w "$profiles"
cp "$profiles" "$SCRATCH/before.cfg"
start_to_menu
type_name_with_the_mouse
wait_until 10 "the menu after the refused save" menu_shown
sleep 1
cmp -s "$SCRATCH/before.cfg" "$profiles" || fail "the read-only profiles file changed"
left="$(cd "$GAME_DIR/Data" && find . -type f ! -path './Bin/Sounds/*' | LC_ALL=C sort | tr '\n' ' ')"
[ "$left" = "./Profiles.cfg " ] || fail "files left in Data: $left"
press_escape
expect_exit 0 15
note "read-only file kept as it was"

# Held by another program without sharing.
chmod u+w "$profiles"
[ -f "${LUMORA_HOLD_FILE:-}" ] || fail "LUMORA_HOLD_FILE names no hold_file.exe (the Windows build makes it)"
"$WINE" "$LUMORA_HOLD_FILE" "$(windows_path "$profiles")" >"$SCRATCH/hold.log" 2>&1 &
HELPER_PIDS+=($!)
wait_until 20 "the other program to hold the profiles file" grep -q held "$SCRATCH/hold.log"
start_to_menu
type_name_with_the_mouse
wait_until 10 "the menu after the save" menu_shown
sleep 2
game_running || fail "the game ended while the file was held"
cmp -s "$SCRATCH/before.cfg" "$profiles" || fail "the held profiles file changed"
left="$(cd "$GAME_DIR/Data" && find . -type f ! -path './Bin/Sounds/*' | LC_ALL=C sort | tr '\n' ' ')"
[ "$left" = "./Profiles.cfg " ] || fail "files left in Data while the file was held: $left"
kill "${HELPER_PIDS[-1]}"
press_escape
expect_exit 0 15
note "held file kept as it was, no temporary file left"

# Data is a file.
rm -rf "$GAME_DIR/Data"
printf 'not a folder' >"$GAME_DIR/Data"
start_to_menu
type_name_with_the_mouse
wait_until 10 "the menu after the refused save" menu_shown
[ "$(cat "$GAME_DIR/Data")" = "not a folder" ] || fail "the file named Data changed"
press_escape
expect_exit 0 15
