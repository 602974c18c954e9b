#!/usr/bin/env bash
# The installer under Wine: installed silently into Program Files with a Start-menu entry and an
# uninstall entry (name, version, icon); the installed game, started as its shortcut starts it,
# keeps the player's save in the player's own folder (APPDATA pointing at a folder with
# non-ASCII letters), plays its music from the install folder and writes nothing there. The
# uninstaller removes every installed file and keeps the save, and a reinstalled game finds it.
source "$(dirname "$0")/wine_common.bash"

installer="${LUMORA_WINDOWS_INSTALLER:-${PACKAGE_ZIP%.zip}-setup.exe}"
[ -f "$installer" ] || fail "no installer at $installer (scripts/package-windows makes it)"
prepare_prefix
install_dir="$WINEPREFIX/drive_c/Program Files/Lumora Veydrin"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Lumora Veydrin.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\LumoraVeydrin'

install() {
  "$WINE" "$installer" /S >"$SCRATCH/install.log" 2>&1 || fail "the installer failed: $(cat "$SCRATCH/install.log")"
  wineserver -w
  [ -f "$install_dir/lumora.exe" ] || fail "no lumora.exe in $install_dir"
  [ -f "$shortcut" ] || fail "no Start-menu entry at $shortcut"
}
uninstall_value() {
  "$WINE" reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v n="$1" '$1 == n {$1 = ""; $2 = ""; sub(/^ +/, ""); print}'
}

install
note "installed: $(cd "$install_dir" && find . -type f | LC_ALL=C sort | tr '\n' ' ')"
[ "$(uninstall_value DisplayName)" = "Lumora: Veydrin" ] || fail "uninstall entry's name: '$(uninstall_value DisplayName)'"
[ -n "$(uninstall_value DisplayVersion)" ] || fail "the uninstall entry has no version"
[[ "$(uninstall_value DisplayIcon)" == *lumora.exe* ]] || fail "uninstall entry's icon: '$(uninstall_value DisplayIcon)'"
grep -qa 'l.u.m.o.r.a...e.x.e' "$shortcut" || strings -el "$shortcut" | grep -q 'lumora.exe' ||
  fail "the Start-menu entry does not start lumora.exe"

installed_tree() { (cd "$install_dir" && find . -printf '%p %y %s %T@\n' | LC_ALL=C sort); }
installed_tree >"$SCRATCH/tree.before"

# The player's folder under a name with non-ASCII letters.
roaming="$SCRATCH/Spieler Jörg Ærø/AppData/Roaming"
mkdir -p "$roaming"
player="$roaming/Lumora Veydrin"
start_desktop
GAME_DIR="$install_dir"
GAME_EXE="$install_dir/lumora.exe"
GAME_CWD="$install_dir"
WINDOWS_ENV=("APPDATA=$(LC_ALL=C.UTF-8 windows_path "$roaming")")
start_to_menu
type_name_with_the_mouse
expect_profiles "$player/Data/Profiles.cfg" 2 Qa
expect_music_playing
press_escape
expect_exit 0 15
installed_tree >"$SCRATCH/tree.after"
diff "$SCRATCH/tree.before" "$SCRATCH/tree.after" >&2 || fail "the game wrote into its install folder"
cp "$player/Data/Profiles.cfg" "$SCRATCH/saved.cfg"

# Uninstalled: every installed file, the Start-menu entry and the uninstall entry are gone; the
# save stays. (The uninstaller runs from a copy of itself and returns at once.)
"$WINE" "$install_dir/uninstall.exe" /S >"$SCRATCH/uninstall.log" 2>&1 || fail "the uninstaller failed"
wait_until 60 "the install folder to go" eval '[ ! -e "$install_dir" ]'
wineserver -w
[ ! -e "$shortcut" ] || fail "the Start-menu entry is still there"
[ -z "$(uninstall_value DisplayName)" ] || fail "the uninstall entry is still there"
cmp -s "$SCRATCH/saved.cfg" "$player/Data/Profiles.cfg" || fail "the uninstaller touched the save"
note "uninstalled; the save stays"

# Installed again: the game finds the save, and a second name goes beside the first.
install
WINDOWS_ENV=("APPDATA=$(LC_ALL=C.UTF-8 windows_path "$roaming")")
start_to_menu
click_on 110 105
wait_until 5 "the name entry after a click on slot 1" name_entry_shown
click_on 410 250
click_on 260 300
click_on 743 400
printf '\xEF\xBB\xBF\r\n[Spiel 2]\r\nProfileName = Qa\r\n[Spiel 1]\r\nProfileName = Qa\r\n' >"$SCRATCH/both.cfg"
wait_until 10 "both names in the player's file" cmp -s "$SCRATCH/both.cfg" "$player/Data/Profiles.cfg"
press_escape
expect_exit 0 15
