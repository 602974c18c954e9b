#!/usr/bin/env bash
# wayland_absolute_pointer.sh in GNOME's compositor, mutter, nested in Xvfb.
E2E_COMPOSITOR=mutter exec bash "$(dirname "$0")/wayland_absolute_pointer.sh" "$@"
