#!/usr/bin/env bash
# A new player's whole journey on the Windows program under Wine, unpacked from the portable zip
# into a folder whose name has a space and an umlaut: the intro with its music, Escape, the menu
# full screen (pillarboxed in black on a wider desktop), a click on slot 2, a name entered on the
# letter grid and saved, byte-exact, in Data\Profiles.cfg beside the exe; Escape ends the program
# with exit code 0. With LUMORA_WINDOWS_LEAK=linux-settings, Linux SDL settings leak in
# (SDL_VIDEODRIVER=x11, SDL_AUDIODRIVER=pulseaudio, which the Windows program's SDL lacks) and
# change nothing: the game takes Windows' own drivers (its sound through Wine into ALSA's null
# device).
source "$(dirname "$0")/wine_common.bash"

start_desktop
case "${LUMORA_WINDOWS_LEAK:-}" in
  linux-settings)
    null_sound_device
    start_to_menu SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=pulseaudio
    ;;
  *) start_to_menu ;;
esac
bars_black || fail "the bars around the picture are not black"
[ "$(game_windows | count_lines)" -eq 1 ] || fail "expected exactly one window titled '$GAME_TITLE'"

type_name_with_the_mouse
expect_profiles "$GAME_DIR/Data/Profiles.cfg" 2 Qa
wait_until 10 "the menu after the save" menu_shown

if [ -z "${LUMORA_WINDOWS_LEAK:-}" ]; then
  expect_music_playing
fi

press_escape
expect_exit 0 15
# Nothing but the save beside the game: no temporary file left.
left="$(cd "$GAME_DIR/Data" && find . -type f ! -path './Bin/Sounds/*' | LC_ALL=C sort | tr '\n' ' ')"
[ "$left" = "./Profiles.cfg " ] || fail "files left in Data: $left"
