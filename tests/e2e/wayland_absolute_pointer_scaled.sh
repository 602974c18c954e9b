#!/usr/bin/env bash
# wayland_absolute_pointer.sh on an output at scale 2: weston reports its pointer's places in
# logical pixels, half the real ones, and the game scales them as the window is counted.
E2E_WESTON_SCALE=2 exec bash "$(dirname "$0")/wayland_absolute_pointer.sh" "$@"
