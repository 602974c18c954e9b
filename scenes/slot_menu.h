// The save-slot menu.
#pragma once

#include <cstdint>

// Runs the menu until an element takes a click and returns its code (0 to 9); Escape released
// ends the program from inside the scene.
int32_t RunSlotMenu();
