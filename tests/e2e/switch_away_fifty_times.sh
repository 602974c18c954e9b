#!/usr/bin/env bash
# Fifty switches (or LUMORA_E2E_SWITCHES) to another program and back, half in the save-slot
# menu and half in the name entry with three letters chosen: throughout, exactly one window
# titled with the game's name (apart from the instant in which the display and the minimized
# window hand over), resident memory not growing after the first five switches, the letters still
# there after every return and saved at the end, and exit code 0 on Escape in the menu.
source "$(dirname "$0")/e2e_common.bash"

# LUMORA_E2E_SWITCHES sets another count (at least 10), half of them in each scene.
readonly SWITCHES="${LUMORA_E2E_SWITCHES:-50}"
[[ $SWITCHES =~ ^[0-9]+$ ]] && ((SWITCHES >= 10)) ||
  { echo "FAIL: LUMORA_E2E_SWITCHES must be a number of at least 10, not '$SWITCHES'" >&2; exit 1; }
readonly MENU_SWITCHES=$((SWITCHES / 2)) WARM_UP=5
readonly RSS_GROWTH_LIMIT_KB=2048
# Longest time without any window titled with the game's name: the display closes before the
# minimized window opens, and the minimized window is taken down before the display opens.
readonly HANDOVER_LIMIT_MS=500
readonly SAMPLE_PERIOD=0.05

# Slot 1, the letter keys Q, a and b, the save key (pointer positions whose dot lies on one
# element only), and a resting place away from the name bar.
readonly SLOT1="110 105" KEY_Q="410 250" KEY_SMALL_A="260 300" KEY_SMALL_B="310 300"
readonly SAVE_KEY="743 400" REST="600 600"
readonly NAME_BAR_CROP="240x22+262+104"

cp -r "$REPO/data" "$SCRATCH/data"
rm -f "$SCRATCH/data/Data/Profiles.cfg"
profiles="$SCRATCH/data/Data/Profiles.cfg"

resident_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$GAME_PID/status"; }
# The letters on the name bar: its near-white pixels (the bar lets the moving clouds show
# through, the letters do not), as a fingerprint and as a count.
name_bar_letters() {
  import -window root -crop "$NAME_BAR_CROP" png:- 2>/dev/null |
    convert - -colorspace Gray -threshold 80% "$@"
}
name_bar() { name_bar_letters -depth 8 gray:- | md5sum; }
letter_pixels() { name_bar_letters -format '%[fx:round(mean*w*h)]' info:; }
name_bar_unchanged() { [ "$(name_bar)" = "$letters_shown" ]; }

# Counts the windows titled with the game's name every SAMPLE_PERIOD into a file of
# "milliseconds count" lines, for as long as the test runs.
sample_windows() {
  while :; do
    echo "$(now_ms) $(windows_titled "$GAME_TITLE" | count_lines)"
    sleep "$SAMPLE_PERIOD"
  done >"$SCRATCH/windows.log"
}

# Another program takes the focus (the first time by mapping its window), the game stands
# minimized, and wmctrl restores it; then the given check of the scene shown must hold.
switch_away_and_back() {
  local number="$1" shown="$2"
  if [ -z "${other:-}" ]; then
    start_other_program
    wait_until 10 "the other program's window" found_window windows_titled xmessage
    other="$FOUND_WINDOW"
  else
    wmctrl -i -a "$other"
  fi
  wait_until 10 "a minimized window titled '$GAME_TITLE' (switch $number)" found_window minimized_game_windows
  [ "$(game_windows | count_lines)" -eq 1 ] || fail "switch $number: more than one window while suspended"
  wmctrl -i -a "$FOUND_WINDOW"
  wait_until 10 "the full-screen display (switch $number)" has_fullscreen_window
  wait_until 10 "the scene again after switch $number" "$shown"
  [ "$(game_windows | count_lines)" -eq 1 ] || fail "switch $number: more than one window after restoring"
  rss[number]="$(resident_kb)"
}

start_desktop
sample_windows &
sampler=$!
HELPER_PIDS+=("$sampler")
start_game
wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
leave_intro
started=$(now_ms)

declare -a rss
for ((i = 1; i <= MENU_SWITCHES; i++)); do switch_away_and_back "$i" menu_shown; done
note "$MENU_SWITCHES switches in the menu in $(($(now_ms) - started)) ms"

# The name entry of slot 1 with three letters; the name bar as it shows them.
# shellcheck disable=SC2086
{
  click_on $SLOT1
  click_on $KEY_Q
  click_on $KEY_SMALL_A
  click_on $KEY_SMALL_B
  pointer_to $REST
}
sleep 0.3
letters_shown="$(name_bar)"
pixels="$(letter_pixels)"
note "name bar with three letters: $pixels letter pixels"
[ "$pixels" -ge 50 ] || fail "the chosen letters are not on the name bar"

for ((i = MENU_SWITCHES + 1; i <= SWITCHES; i++)); do
  switch_away_and_back "$i" name_bar_unchanged
done
note "$SWITCHES switches in $(($(now_ms) - started)) ms"

# shellcheck disable=SC2086
click_on $SAVE_KEY
expected="$SCRATCH/expected.cfg"
printf '\xEF\xBB\xBF\r\n[Spiel 1]\r\nProfileName = Qab\r\n' >"$expected"
wait_until 10 "the letters saved in the profiles file" cmp -s "$expected" "$profiles"
wait_until 10 "the menu after the save" menu_shown
kill "$sampler"
press_escape
expect_exit 0 10

# Resident memory after each return, flat once the first switches have warmed up. A sample can
# catch a picture-sized buffer that is freed a frame later (seen once or twice in twenty switches
# on SDL 2.32: 3072 kB up, then back), so growth is the rise of the floor: the lowest of the last
# five samples against the lowest of the five after the warm-up. A leak raises every later sample.
floor_of() { printf '%s\n' "$@" | sort -n | head -n 1; }
early_floor="$(floor_of "${rss[@]:WARM_UP:5}")"
late_floor="$(floor_of "${rss[@]:SWITCHES-4:5}")"
low="$(floor_of "${rss[@]:WARM_UP}")"
high="$(printf '%s\n' "${rss[@]:WARM_UP}" | sort -n | tail -n 1)"
note "resident memory: ${rss[1]} kB after the first switch, $low to $high kB from switch $WARM_UP on" \
  "(lowest $early_floor kB at switches $WARM_UP to $((WARM_UP + 4)), $late_floor kB at the last five)"
((late_floor - early_floor <= RSS_GROWTH_LIMIT_KB)) ||
  fail "resident memory grew by $((late_floor - early_floor)) kB from switches $WARM_UP-$((WARM_UP + 4)) to the last five: ${rss[*]}"

# The window samples of the whole run: never two, and none only during a handover.
awk -v limit="$HANDOVER_LIMIT_MS" '
  $2 > 1 { print "FAIL: " $2 " windows titled with the game'"'"'s name at " $1; bad = 1 }
  $2 == 0 && seen { if (!gap) gapStart = $1; gap = 1; if ($1 - gapStart > longest) longest = $1 - gapStart }
  $2 == 1 { seen = 1; gap = 0; samples++ }
  END {
    printf "window samples: %d with one window, longest gap %d ms\n", samples, longest
    if (longest > limit) { print "FAIL: no window for " longest " ms"; bad = 1 }
    exit bad
  }' "$SCRATCH/windows.log" || fail "the window count broke the rule (see above)"
