// The frame cycle of the menu-like scenes: input, click detection, the scrolling background,
// the hover test and the pointer.
#pragma once

#include <cstdint>

#include "assets/sprite_catalogue.h"

// States of the left-button click detector.
enum ClickStateValue : int32_t { Idle = 0, Pressed = 1, Held = 2, Clicked = 3 };

// The click detector; changed only by UpdateClickState and by a scene taking a click.
extern int32_t ClickState;

// Advances ClickState once from the button state of the latest PollMouse.
void UpdateClickState();

// True when the pointer sprite at the pointer overlaps the sprite placed at (x, y).
bool PointerOver(int spriteId, int x, int y);

// Moves one background offset by one frame: up to 1279, then back to -1280.
int32_t NextScrollOffset(int32_t offset);

// Steps 1 to 8 of every menu-like frame: re-open, poll, click detector, present, clear,
// scroll, and the clouds and panel drawn in the frame's open quad batch.
void BeginMenuFrame();

// The hover test of one clickable element: when hovered and ClickState is Clicked the element
// takes the click (result = code, ClickState = Idle). Draws hoverQuad or normalQuad at (x, y).
// Returns whether the element was hovered.
bool ClickableElement(int hitSprite, int x, int y, int normalQuad, int hoverQuad, int32_t code,
                      int32_t& result);

// Begins the frame's text pass on the screen in transparent mode.
void BeginScreenText();

// The pointer in a quad batch of its own, over everything else.
void DrawCursorPass();

// Suspends when the display lost the foreground during the frame.
void SuspendIfInactive();
