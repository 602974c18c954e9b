#!/usr/bin/env bash
# Desktops of other shapes and depths: a portrait 768 x 1024 screen (bars above and below) and
# a 16-bit 1366 x 768 one (converted on the way to the screen) both show the picture and take
# the player's clicks.
source "$(dirname "$0")/e2e_common.bash"

for screen in 768x1024x24 1366x768x16; do
  E2E_SCREEN="$screen" start_desktop
  slot_journey
  kill "$WM_PID" "$XVFB_PID" 2>/dev/null || true
  wait "$WM_PID" "$XVFB_PID" 2>/dev/null || true
  WM_PID="" XVFB_PID=""
  rm -rf "$SCRATCH/data"
  note "the journey held on a $screen desktop"
done
