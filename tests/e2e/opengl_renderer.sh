#!/usr/bin/env bash
# The OpenGL path, which only machines with a graphics processor take by themselves, forced on
# Mesa's software OpenGL through SDL's own renderer setting: the scaled picture between black
# bars, the player's clicks, and exit code 0.
source "$(dirname "$0")/e2e_common.bash"

E2E_SCREEN=1920x1080x24 start_desktop
start_game SDL_RENDER_DRIVER=opengl
wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
leave_intro
stack="$(graphics_stack "$GAME_PID")"
[ -n "$stack" ] || fail "no OpenGL stack loaded: the OpenGL renderer did not run"
note "OpenGL stack: $(tr '\n' ' ' <<<"$stack")"
bars_black || fail "the bars beside the picture are not black"
name_entry_gone || fail "the letter keys show in the menu"
click_on 110 105
wait_until 5 "the name entry after a click on slot 1" name_entry_shown
press_escape
wait_until 5 "the menu again after Escape" name_entry_gone
press_escape
expect_exit 0 10
