#!/usr/bin/env bash
# absolute_pointer.sh on a 1920 x 1080 desktop: the picture lies between black bars, and the
# device's positions are mapped into it.
E2E_SCREEN=1920x1080x24 exec bash "$(dirname "$0")/absolute_pointer.sh" "$@"
