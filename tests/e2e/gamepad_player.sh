#!/usr/bin/env bash
# A player with a gamepad. The pads are SDL's own virtual joysticks, preloaded into the program
# by this test alone (tests/e2e/virtual_pad.c), which SDL reports as it reports real ones: B
# ends the intro; the d-pad puts the pointer on slot 1, A opens its name entry and B leaves it;
# the stick takes the pointer to the top-left corner, where it stops; a joystick without a
# mapping changes nothing; a pad unplugged while B is held does not end the game; a pad plugged
# in while the game is suspended changes nothing until the game is back and then works; a pad
# unplugged while A is held clicks nothing; Escape ends the program with exit code 0.
source "$(dirname "$0")/e2e_common.bash"

VIRTUAL_PAD="$(dirname "$LUMORA")/tests/libvirtual_pad.so"
readonly VIRTUAL_PAD
[ -f "$VIRTUAL_PAD" ] || fail "no virtual pad library at $VIRTUAL_PAD"
readonly PAD_FIFO="$SCRATCH/pad-commands"
mkfifo "$PAD_FIFO"
# The middle of slot 1's button with the pointer's dot on it, where the d-pad puts the pointer.
readonly SLOT1_MIDDLE="167 107"

# One command to the virtual pads (the program reads them once it has started its gamepads).
pad() {
  timeout 10 bash -c 'printf "%s\n" "$1" >"$2"' _ "$*" "$PAD_FIFO" ||
    fail "the program does not take virtual pad commands"
}

# A button pressed over several frames, then let go.
pad_press() {
  pad button "$1" "$2" 1
  sleep 0.2
  pad button "$1" "$2" 0
  sleep 0.3
}

# The game's window and input are the same under any window manager; one run is enough here.
start_desktop "$E2E_WM"
start_game LD_PRELOAD="$VIRTUAL_PAD" LUMORA_VIRTUAL_PAD_FIFO="$PAD_FIFO"
wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
pad attach one

tries=0
until menu_shown; do
  tries=$((tries + 1))
  [ "$tries" -le 10 ] || fail "the menu did not appear after B in the intro"
  pad_press one b
  sleep 0.5
done
note "menu shown after $tries press(es) of B"

# shellcheck disable=SC2086
{
  pad_press one dpdown
  wait_until 5 "the pointer on slot 1 after the d-pad" pointer_shown_at $SLOT1_MIDDLE
  pad_press one a
  wait_until 5 "the name entry after A on slot 1" name_entry_shown
  pad_press one b
  wait_until 5 "the menu again after B" name_entry_gone
  menu_shown || fail "the menu is not shown after B in the name entry"
  note "d-pad, A and B took the player into the name entry and back"

  # Full tilt up and left: the pointer reaches the corner within a second and stays there.
  pad axis one leftx -32768
  pad axis one lefty -32768
  sleep 1.5
  wait_until 5 "the pointer in the top-left corner after the stick" pointer_shown_at 0 0
  pad axis one leftx 0
  pad axis one lefty 0
  pad_press one dpdown
  wait_until 5 "the pointer on slot 1 again" pointer_shown_at $SLOT1_MIDDLE
}

# A joystick that SDL has no mapping for is not a gamepad: its first buttons, A and B on a
# mapped pad, do nothing.
pad attach-unmapped stray
for button in a b x y; do pad_press stray "$button"; done
sleep 0.5
name_entry_gone && menu_shown || fail "an unmapped joystick's buttons acted"
pad detach stray

# B held when the pad is unplugged: no Escape, which would end the program in the menu.
pad button one b 1
sleep 0.3
pad detach one
sleep 1
game_running || fail "unplugging a pad with B held ended the game"
menu_shown || fail "the menu is gone after a pad was unplugged"
note "unplugging a pad with B held left the menu running"

# A pad plugged in while the game is suspended, its A pressed there: nothing happens; once the
# game is back its d-pad and buttons work.
start_other_program
wait_until 10 "a minimized window titled '$GAME_TITLE'" has_minimized_window
pad attach two
pad_press two a
wmctrl -a "$GAME_TITLE"
wait_until 10 "the full-screen display after wmctrl -a" has_fullscreen_window
wait_until 10 "the menu after restoring" menu_shown
sleep 0.5
name_entry_gone || fail "A pressed while the game was suspended clicked after the return"
# shellcheck disable=SC2086
pointer_shown_at $SLOT1_MIDDLE || fail "the pointer left slot 1 during the suspension"

# A held on slot 1 when the pad is unplugged: the press is taken back, so the slot takes no
# click and no button stays held; a newly plugged pad's A then opens the name entry and its B
# goes back.
pad button two a 1
sleep 0.3
pad detach two
sleep 1
name_entry_gone || fail "unplugging a pad with A held clicked the slot"
pad attach three
# The program opens a pad at its next frame; a button already down when it does so is not a
# press, so the test lets it open the pad first, as a player's hand would.
sleep 0.5
pad_press three a
wait_until 5 "the name entry after A on a newly plugged pad" name_entry_shown
pad_press three b
wait_until 5 "the menu after B on a newly plugged pad" name_entry_gone

press_escape
expect_exit 0 10
