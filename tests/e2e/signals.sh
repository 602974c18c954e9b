#!/usr/bin/env bash
# SIGTERM ends the program at once, both in the running frame loop and while it waits,
# suspended, for its minimized window to be restored: a timeout or a logout never hangs on it.
source "$(dirname "$0")/e2e_common.bash"

# The default action of SIGTERM kills the process: bash reports 128 + 15.
readonly KILLED_BY_TERM=143

start_desktop
start_game
wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
sent=$(now_ms)
kill -TERM "$GAME_PID"
expect_exit "$KILLED_BY_TERM" 2
note "ended $(($(now_ms) - sent)) ms after SIGTERM in the frame loop"

start_game
wait_until 20 "a full-screen window titled '$GAME_TITLE'" has_fullscreen_window
start_other_program
wait_until 10 "a minimized window titled '$GAME_TITLE'" has_minimized_window
sent=$(now_ms)
kill -TERM "$GAME_PID"
expect_exit "$KILLED_BY_TERM" 2
note "ended $(($(now_ms) - sent)) ms after SIGTERM while suspended"
