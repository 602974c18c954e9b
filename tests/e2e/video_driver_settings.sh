#!/usr/bin/env bash
# The player's SDL_VIDEODRIVER on an X11 desktop: x11 gives the normal game; a driver that shows
# nothing there (wayland without a compositor, kmsdrm in a desktop session, the memory-only
# offscreen and dummy, a name no SDL has) gives the display's message once, in a box and on
# standard error, and exit code 0 once the box is confirmed. SDL_FRAMEBUFFER_ACCELERATION=1
# in the environment changes nothing: the window surface stays the shared-memory one, with no
# OpenGL library mapped.
source "$(dirname "$0")/e2e_common.bash"
source "$(dirname "$0")/message_box.bash"

readonly MESSAGE="Can't open the game's display"
message_boxes() { windows_titled Lumora; }
has_message_box() { [ "$(message_boxes | count_lines)" -eq 1 ]; }
message_lines() { grep -cx "Lumora: $MESSAGE" "$SCRATCH/game.log" || true; }

# The setting given to the program, and what it must lead to.
cases=(
  "SDL_VIDEODRIVER=x11|game"
  "SDL_FRAMEBUFFER_ACCELERATION=1|game"
  "SDL_VIDEODRIVER=wayland|message"
  "SDL_VIDEODRIVER=kmsdrm|message"
  "SDL_VIDEODRIVER=offscreen|message"
  "SDL_VIDEODRIVER=dummy|message"
  "SDL_VIDEODRIVER=no-such-driver|message"
)

# Under openbox only (an argument keeps the metacity run away): no window manager plays a part.
start_desktop "$E2E_WM"
for entry in "${cases[@]}"; do
  setting="${entry%%|*}"
  outcome="${entry#*|}"
  # No compositor for the Wayland driver to find, whatever the machine runs.
  start_game WAYLAND_DISPLAY= XDG_RUNTIME_DIR="$SCRATCH" "$setting"
  if [ "$outcome" = game ]; then
    wait_until 20 "a full-screen window titled '$GAME_TITLE' ($setting)" has_fullscreen_window
    leave_intro
    stack="$(graphics_stack "$GAME_PID")"
    [ -z "$stack" ] || fail "$setting: an OpenGL stack is loaded: $stack"
    press_escape
    expect_exit 0 10
  else
    wait_until 20 "a message box titled 'Lumora' ($setting)" has_message_box
    [ "$(message_lines)" -eq 1 ] || fail "$setting: the display's message is on standard error $(message_lines) times, not once"
    [ "$(game_windows | count_lines)" -eq 0 ] || fail "$setting: a window titled '$GAME_TITLE' stands beside the message"
    confirm_message_box "$(message_boxes)" Return
    expect_exit 0 10
  fi
  note "$setting: $outcome, exit code 0"
done
