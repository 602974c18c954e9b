#!/usr/bin/env bash
# Saves that cannot be kept, on the Windows program under Wine: a read-only Profiles.cfg is read
# (its name shows) but a new name is not kept and the file stays as it was; a "Data" that is a
# file leaves the game without music and without saves. The game runs on normally in both,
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

# Data is a file.
rm -rf "$GAME_DIR/Data"
printf 'not a folder' >"$GAME_DIR/Data"
start_to_menu
type_name_with_the_mouse
wait_until 10 "the menu after the refused save" menu_shown
[ "$(cat "$GAME_DIR/Data")" = "not a folder" ] || fail "the file named Data changed"
press_escape
expect_exit 0 15
