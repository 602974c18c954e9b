#!/usr/bin/env bash
# On an 800 x 600 desktop, smaller than the picture, the picture is scaled down to fill it and
# the pointer still moves one picture pixel per unit: a click on a slot opens the name entry.
source "$(dirname "$0")/e2e_common.bash"

E2E_SCREEN=800x600x24 start_desktop
slot_journey
