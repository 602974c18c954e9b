#!/usr/bin/env bash
# The installed launcher on its own: this build's install rules into a scratch root whose path
# has a space and non-ASCII letters, the program replaced by a stand-in that reports where it
# runs. Where the player's folder goes for each XDG_DATA_HOME and HOME, the links to the music
# (made, renewed when stale, a player's own file kept), the exit status passed on, refusals
# with one clear message and status 1, two launchers at once, and nothing written beside the
# installed files.
# Run as: bash launcher_test.sh <build-dir>
set -euo pipefail
build="$(realpath "$1")"
scratch="$(mktemp -d /tmp/lumora-launcher.XXXXXX)"
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
chmod 755 "$scratch"  # the read-only cases run as an unprivileged user when we are root

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

root="$scratch/root with spaces ü"
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
launcher="$root/usr/games/lumora-veydrin"
tracks="$(realpath "$root/usr/share/games/lumora-veydrin")"
program="$root/usr/lib/games/lumora-veydrin/lumora"
if [ ! -x "$launcher" ] || [ ! -f "$tracks/Lumora - Menu.ogg" ]; then
  echo "FAIL: incomplete install in $root" >&2
  exit 1
fi

# The stand-in program: writes its working directory to $REPORT and exits with $STATUS.
report="$scratch/report"
cat >"$program" <<'STANDIN'
#!/bin/sh
pwd -P >"$REPORT"
[ -z "${HOLD:-}" ] || sleep "$HOLD"
exit "${STATUS:-0}"
STANDIN
chmod 755 "$program"

installed_tree() { (cd "$root" && find . -printf '%p %y %s %m %T@\n' | LC_ALL=C sort); }
installed_tree >"$scratch/tree.before"

elsewhere="$scratch/elsewhere"
mkdir -p "$elsewhere"
# Runs the launcher from another folder with a clean environment plus the given assignments;
# its status in $status, its standard error in $scratch/stderr.
run() {
  rm -f "$report"
  status=0
  (cd "$elsewhere" && env -i PATH="$PATH" REPORT="$report" "$@" "$launcher" 2>"$scratch/stderr") || status=$?
}
# As run, as an unprivileged user when we are root (so that permissions hold).
run_unprivileged() {
  if [ "$(id -u)" -eq 0 ]; then
    run setpriv --reuid=65534 --regid=65534 --clear-groups env "$@"
  else
    run "$@"
  fi
}

# A successful start: the program ran in the expected folder with working music links.
expect_started() {
  local what="$1" folder="$2" name
  [ "$status" -eq 0 ] || { fail "$what: status $status ($(cat "$scratch/stderr"))"; return; }
  [ -f "$report" ] || { fail "$what: the program did not run"; return; }
  [ "$(cat "$report")" = "$(realpath "$folder")" ] || fail "$what: ran in '$(cat "$report")', not '$folder'"
  [ -d "$folder/Data" ] || fail "$what: no Data folder in '$folder'"
  for name in "Lumora - Intro.ogg" "Lumora - Menu.ogg"; do
    [ "$(readlink "$folder/Data/Bin/Sounds/$name")" = "$tracks/$name" ] ||
      fail "$what: '$name' links to '$(readlink "$folder/Data/Bin/Sounds/$name")'"
  done
  [ ! -s "$scratch/stderr" ] || fail "$what: said '$(cat "$scratch/stderr")'"
}

# A refusal: status 1, one line on standard error naming the launcher and the reason, and the
# program not started.
expect_refused() {
  local what="$1" reason="$2"
  [ "$status" -eq 1 ] || fail "$what: status $status, expected 1"
  [ ! -e "$report" ] || fail "$what: the program was started"
  [ "$(wc -l <"$scratch/stderr")" -eq 1 ] || fail "$what: expected one line, got: $(cat "$scratch/stderr")"
  grep -q "^lumora-veydrin: .*$reason" "$scratch/stderr" || fail "$what: message '$(cat "$scratch/stderr")' lacks '$reason'"
}

home="$scratch/Spieler Jörg Ærø"
mkdir -p "$home"
default="$home/.local/share/lumora-veydrin"

# XDG_DATA_HOME unset, empty or relative: the default folder under HOME.
for setting in unset empty relative; do
  rm -rf "$home/.local"
  case $setting in
    unset) run HOME="$home" ;;
    empty) run HOME="$home" XDG_DATA_HOME= ;;
    relative) run HOME="$home" XDG_DATA_HOME="rel data" ;;
  esac
  expect_started "XDG_DATA_HOME $setting" "$default"
done
[ ! -e "$elsewhere/rel data" ] || fail "a relative XDG_DATA_HOME made a folder in the working directory"

# An absolute XDG_DATA_HOME with spaces and non-ASCII letters, not yet made.
xdg="$scratch/Daten für Spiele/å b"
run HOME="$home" XDG_DATA_HOME="$xdg"
expect_started "XDG_DATA_HOME absolute" "$xdg/lumora-veydrin"

# The program's exit status is passed on.
run HOME="$home" STATUS=7
[ "$status" -eq 7 ] || fail "exit status 7 of the program came back as $status"

# Through a symbolic link to the launcher, found on PATH.
mkdir -p "$scratch/bin"
ln -s "$launcher" "$scratch/bin/lumora-veydrin"
rm -f "$report"
status=0
(cd "$elsewhere" && env -i PATH="$scratch/bin:$PATH" REPORT="$report" HOME="$home" lumora-veydrin 2>"$scratch/stderr") || status=$?
expect_started "started through a link on PATH" "$default"

# A stale link to tracks that moved is renewed; a file of the player's own is kept.
sounds="$default/Data/Bin/Sounds"
ln -sfn "/old/place/Lumora - Intro.ogg" "$sounds/Lumora - Intro.ogg"
rm -f "$sounds/Lumora - Menu.ogg"
echo "my own music" >"$sounds/Lumora - Menu.ogg"
run HOME="$home"
[ "$(readlink "$sounds/Lumora - Intro.ogg")" = "$tracks/Lumora - Intro.ogg" ] || fail "the stale link was not renewed"
[ "$(cat "$sounds/Lumora - Menu.ogg")" = "my own music" ] || fail "the player's own file was replaced"
rm -f "$sounds/Lumora - Menu.ogg"

# Saved names are never touched by the launcher.
printf '\xEF\xBB\xBF\r\n[Spiel 1]\r\nProfileName = Qa\r\n' >"$default/Data/Profiles.cfg"
cp "$default/Data/Profiles.cfg" "$scratch/profiles.before"
run HOME="$home"
expect_started "a second start" "$default"
cmp -s "$scratch/profiles.before" "$default/Data/Profiles.cfg" || fail "the launcher changed Profiles.cfg"

# The installed tree moved: the links follow it.
moved="$scratch/moved ø"
cp -a "$root" "$moved"
rm -f "$report"
status=0
(cd "$elsewhere" && env -i PATH="$PATH" REPORT="$report" HOME="$home" "$moved/usr/games/lumora-veydrin" 2>"$scratch/stderr") || status=$?
[ "$status" -eq 0 ] || fail "the moved copy did not start: $(cat "$scratch/stderr")"
[ "$(readlink "$sounds/Lumora - Menu.ogg")" = "$(realpath "$moved")/usr/share/games/lumora-veydrin/Lumora - Menu.ogg" ] ||
  fail "the links were not renewed for the moved copy: $(readlink "$sounds/Lumora - Menu.ogg")"
rm -rf "$moved"

# Two launchers at once, each holding its program a moment: both start, the links stay whole.
rm -rf "$default"
pids=()
for i in 1 2 3 4; do
  (cd "$elsewhere" && exec env -i PATH="$PATH" REPORT="$scratch/report.$i" HOLD=0.3 HOME="$home" "$launcher" 2>"$scratch/stderr.$i") &
  pids+=($!)
done
for i in 1 2 3 4; do
  wait "${pids[$((i - 1))]}" || fail "launcher $i of four at once failed: $(cat "$scratch/stderr.$i")"
  [ "$(cat "$scratch/report.$i" 2>/dev/null)" = "$(realpath "$default")" ] || fail "launcher $i of four ran elsewhere"
done
for name in "Lumora - Intro.ogg" "Lumora - Menu.ogg"; do
  [ "$(readlink "$sounds/$name")" = "$tracks/$name" ] || fail "'$name' broken after launchers at once"
done
[ -z "$(find "$sounds" -name '.*')" ] || fail "launchers at once left temporary links: $(ls -A "$sounds")"

# Refusals.
file="$scratch/a file"
echo x >"$file"
run HOME="$home" XDG_DATA_HOME="$file"
expect_refused "XDG_DATA_HOME is a file" "Not a directory"

mkdir -p "$scratch/xdg-with-file"
echo x >"$scratch/xdg-with-file/lumora-veydrin"
run HOME="$home" XDG_DATA_HOME="$scratch/xdg-with-file"
expect_refused "the player's folder is a file" "Not a directory"

run
expect_refused "HOME and XDG_DATA_HOME unset" "HOME"
run HOME="relative/home"
expect_refused "HOME relative" "HOME"

run HOME="$home" XDG_DATA_HOME="$tracks"
expect_refused "XDG_DATA_HOME among the installed tracks" "installed files"
run HOME="$home" XDG_DATA_HOME=/usr/share
expect_refused "XDG_DATA_HOME under /usr" "installed files"
[ ! -e /usr/share/lumora-veydrin ] || fail "a folder was made under /usr/share"

# A home the player cannot write in, and a Data folder that became read-only.
locked="$scratch/locked home"
mkdir -p "$locked"
chmod 555 "$locked"
run_unprivileged HOME="$locked"
expect_refused "unwritable home" "Permission denied"
chmod 755 "$locked"
mkdir -p "$locked/.local/share/lumora-veydrin/Data/Bin/Sounds"
chmod -R a+rwX "$locked/.local"
chmod 555 "$locked/.local/share/lumora-veydrin/Data"
run_unprivileged HOME="$locked"
expect_refused "read-only Data folder" "read-only"

installed_tree >"$scratch/tree.after"
diff "$scratch/tree.before" "$scratch/tree.after" >&2 || fail "files changed beside the installed ones"

# The program missing: a clear refusal, not the shell's "not found".
mv "$program" "$program.away"
run HOME="$home"
expect_refused "program missing" "program is missing"
mv "$program.away" "$program"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "launcher: all checks passed"
