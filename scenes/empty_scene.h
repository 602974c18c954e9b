// The frame of a menu-like scene that has no elements of its own yet.
#pragma once

// One frame: the shared background, an empty text pass and the pointer. Returns whether
// Escape was released in it; the caller reacts, then checks the display.
bool EmptySceneFrame();
