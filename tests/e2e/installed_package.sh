#!/usr/bin/env bash
# The installed game: the package (LUMORA_DEB, as scripts/test passes it; else this build's own
# install rules, the same layout) unpacked into a scratch root and started through its launcher from
# another folder, with HOME and XDG_DATA_HOME in a folder whose name has a space and non-ASCII
# letters. Its window carries the installed desktop entry's id. A name saved through the menu and
# the name entry lands byte-exact in the player's folder, the music plays from the installed tracks,
# and nothing is written beside the installed files.
source "$(dirname "$0")/e2e_common.bash"

root="$SCRATCH/installed root"
if [ -n "${LUMORA_DEB:-}" ]; then
  dpkg-deb -x "$(realpath "$LUMORA_DEB")" "$root"
  note "unpacked $LUMORA_DEB"
else
  DESTDIR="$root" cmake --install "$(dirname "$LUMORA")" --prefix /usr >/dev/null
  note "installed with this build's install rules (LUMORA_DEB names a package to test instead)"
fi
launcher="$root/usr/games/lumora-veydrin"
tracks="$(realpath "$root/usr/share/games/lumora-veydrin")"
[ -x "$launcher" ] || fail "no launcher at $launcher"

# Every installed file and folder with its size, mode and modification time.
installed_tree() { (cd "$root" && find . -printf '%p %y %s %m %T@\n' | LC_ALL=C sort); }
installed_tree >"$SCRATCH/tree.before"

player_home="$SCRATCH/Spieler Jörg Ærø"
data_home="$player_home/Daten für Spiele"
player="$data_home/lumora-veydrin"
elsewhere="$SCRATCH/anderswo"
mkdir -p "$player_home" "$elsewhere"

start_desktop
(cd "$elsewhere" && exec env HOME="$player_home" XDG_DATA_HOME="$data_home" SDL_AUDIODRIVER=disk \
  SDL_DISKAUDIOFILE="$SCRATCH/audio.raw" "$launcher" >"$SCRATCH/game.log" 2>&1) &
GAME_PID=$!
GAME_STARTED_MS=$(now_ms)
wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
# The window belongs to the desktop entry the package installs.
entries=("$root"/usr/share/applications/*.desktop)
[ ${#entries[@]} -eq 1 ] && [ -f "${entries[0]}" ] || fail "expected one installed desktop entry"
expect_window_class "$(fullscreen_game_windows)" "${entries[0]}"
leave_intro

# Slot 1 is free: the name entry opens; Q, a, then the save key.
click_on 110 105
click_on 410 250
click_on 260 300
click_on 743 400

profiles="$player/Data/Profiles.cfg"
expected="$SCRATCH/expected.cfg"
printf '\xEF\xBB\xBF\r\n[Spiel 1]\r\nProfileName = Qa\r\n' >"$expected"
wait_until 10 "the name saved in $profiles" cmp -s "$expected" "$profiles"
note "saved: $(od -An -c "$profiles" | tr -s ' ' | head -c 120)"

# The music tracks are links to the installed ones, and the menu track plays.
for name in "Lumora - Intro.ogg" "Lumora - Menu.ogg"; do
  link="$player/Data/Bin/Sounds/$name"
  [ -L "$link" ] || fail "$link is not a link"
  [ "$(readlink "$link")" = "$tracks/$name" ] || fail "$link points at $(readlink "$link")"
  cmp -s "$link" "$REPO/data/Data/Bin/Sounds/$name" || fail "$link does not reach the installed track"
done
expect_music_playing

press_escape
expect_exit 0 10

# The player's folder holds only what the game and the launcher made; the installed tree is
# untouched, and the working directory stays empty.
installed_tree >"$SCRATCH/tree.after"
diff "$SCRATCH/tree.before" "$SCRATCH/tree.after" >&2 || fail "files changed beside the installed ones"
[ -z "$(ls -A "$elsewhere")" ] || fail "files written into the working directory: $(ls -A "$elsewhere")"
[ "$(find "$player_home" -mindepth 1 -maxdepth 1 -printf '%f\n')" = "$(basename "$data_home")" ] ||
  fail "files written into HOME beside the data folder: $(ls -A "$player_home")"
note "installed tree unchanged ($(wc -l <"$SCRATCH/tree.after") entries)"
