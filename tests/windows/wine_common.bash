# Shared steps of the end-to-end tests of the Windows program under Wine: the steps of the Linux
# tests (a private Xvfb with openbox, window queries, input through xdotool), with the game run
# as lumora.exe from the portable zip, unpacked into a folder whose name has a space and
# non-ASCII letters, in a Wine prefix of the test's own.
# Sourced by tests/windows/*.sh, which are run as: bash <script> <portable zip> <repo-root>.
# LUMORA_WINE_TEMPLATE names a prepared prefix (tests/windows/wine-prefix) copied for each test.

# Linux SDL settings of the session would reach the Windows program through Wine: the tests
# choose their own.
unset SDL_VIDEODRIVER SDL_VIDEO_DRIVER SDL_AUDIODRIVER SDL_AUDIO_DRIVER SDL_RENDER_DRIVER
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/e2e_common.bash"

readonly PACKAGE_ZIP="$LUMORA"
# Every Wine run: a crash ends the program with an error code instead of Wine's dialog (which
# leaves the shell an exit code of 0), and Wine writes no menu entries into the Linux home.
export WINEDLLOVERRIDES="winedbg.exe=d;winemenubuilder.exe=d;mscoree=d;mshtml=d"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEPREFIX="$SCRATCH/wine"
# The prefix's own home, so that nothing of the test's user (an ALSA setting, say) counts.
export HOME="$SCRATCH/home"
mkdir -p "$HOME"
WINE="$(command -v wine)"
readonly WINE

# The folder the portable zip is unpacked into, and the game in it.
GAME_DIR="$SCRATCH/Spiele Prüfung"
GAME_EXE="$GAME_DIR/lumora.exe"

wine_cleanup() {
  # The wineserver of the test's prefix goes with the test, and its programs with it.
  [ -d "$WINEPREFIX" ] && wineserver -k >/dev/null 2>&1 || true
  [ -d "$WINEPREFIX" ] && wineserver -w >/dev/null 2>&1 || true
  cleanup
}
trap wine_cleanup EXIT

# The test's prefix, copied from the prepared one (or made here: about ten seconds).
prepare_prefix() {
  [ -d "$WINEPREFIX" ] && return 0
  if [ -n "${LUMORA_WINE_TEMPLATE:-}" ] && [ -f "$LUMORA_WINE_TEMPLATE/system.reg" ]; then
    cp -a "$LUMORA_WINE_TEMPLATE" "$WINEPREFIX"
  else
    bash "$REPO/tests/windows/wine-prefix" "$WINEPREFIX" >/dev/null
  fi
}

# No sound card on the test machine: ALSA's default device, the one Wine's sound driver opens,
# is the null device, so that SDL's Windows audio opens and plays into nothing.
null_sound_device() {
  printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$HOME/.asoundrc"
}

unpack_game() {
  [ -f "$GAME_EXE" ] && return 0
  mkdir -p "$GAME_DIR"
  unzip -q "$PACKAGE_ZIP" -d "$GAME_DIR"
  [ -f "$GAME_EXE" ] || fail "no lumora.exe in $PACKAGE_ZIP"
}

# A Linux path as the Windows program sees it (Z: is the Linux root).
windows_path() { winepath -w "$1" 2>/dev/null; }

# Starts lumora.exe under Wine with the unpacked game's folder as its working directory (or the
# folder in GAME_CWD); arguments of the form NAME=value are added to its environment. Sound goes
# to a file through SDL's disk driver unless the arguments name another. The variables in the
# array WINDOWS_ENV (NAME=value, Windows paths) are set inside Wine, by the tests' with_env.exe
# (LUMORA_WITH_ENV), for those Wine sets itself.
WINDOWS_ENV=()
start_game() {
  prepare_prefix
  unpack_game
  local audio program="$GAME_EXE" launcher=()
  audio="$(windows_path "$SCRATCH/audio.raw")"
  if [ ${#WINDOWS_ENV[@]} -gt 0 ]; then
    [ -f "${LUMORA_WITH_ENV:-}" ] || fail "LUMORA_WITH_ENV names no with_env.exe (the Windows build makes it)"
    launcher=("$LUMORA_WITH_ENV" "${WINDOWS_ENV[@]}" --)
    program="$(LC_ALL=C.UTF-8 windows_path "$GAME_EXE")"
  fi
  (cd "${GAME_CWD:-$GAME_DIR}" && exec env LC_ALL=C.UTF-8 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio" \
    "$@" "$WINE" "${launcher[@]}" "$program" >"$SCRATCH/game.log" 2>&1) &
  GAME_PID=$!
  GAME_STARTED_MS=$(now_ms)
  POINTER_X=0
  POINTER_Y=0
  note "started lumora.exe under Wine (pid $GAME_PID)"
}

# The game's first full-screen picture, the intro ended with Escape and the menu shown.
start_to_menu() {
  start_game "$@"
  wait_until 60 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
  note "full-screen window $(($(now_ms) - GAME_STARTED_MS)) ms after start"
  leave_intro
  home_pointer
}

# Puts the game's pointer in the picture's top left corner, where the game stops it, so that the
# relative moves of click_on start from a known place even if a move made while the game was
# still taking the mouse was lost (seen on a loaded 2-core machine).
home_pointer() {
  xdotool mousemove_relative -- -3000 -3000
  POINTER_X=0
  POINTER_Y=0
  wait_until 5 "the pointer in the top left corner" pointer_shown_at 0 0
}

# Slot 2 is free: a click opens its name entry; Q, a and the save key store "Qa".
readonly SLOT2="110 155"
type_name_with_the_mouse() {
  # shellcheck disable=SC2086
  click_on $SLOT2
  wait_until 5 "the name entry after a click on slot 2" name_entry_shown
  click_on 410 250
  click_on 260 300
  click_on 743 400
}

# The bytes a save of one name into one slot writes.
expect_profiles() {
  local file="$1" slot="$2" name="$3"
  printf '\xEF\xBB\xBF\r\n[Spiel %s]\r\nProfileName = %s\r\n' "$slot" "$name" >"$SCRATCH/expected.cfg"
  wait_until 10 "'$name' saved in slot $slot of $file" cmp -s "$SCRATCH/expected.cfg" "$file"
  note "saved byte-exact: $(od -An -c "$file" | tr -s ' ' | head -c 100)"
}

# The game's full-screen display. Wine gives every window that covers the screen the full-screen
# state, the minimized window of a suspension on a desktop of the game's size too, so a window
# that is iconic is no display.
fullscreen_game_windows() {
  local id state wmState
  for id in $(game_windows); do
    state="$(window_state "$id")"
    wmState="$(xprop -id "$id" WM_STATE 2>/dev/null || true)"
    [[ $state == *_NET_WM_STATE_FULLSCREEN* && $wmState != *"window state: Iconic"* ]] && covers_screen "$id" &&
      echo "$id"
  done
  return 0
}
