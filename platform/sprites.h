// Sprites and quads: pictures under program-chosen ids, drawn unscaled with per-quad alpha,
// and the pixel hit test between two sprites.
#pragma once

#include <cstddef>
#include <cstdint>

// Sprite flags.
constexpr int QuadCapable = 4;  // the sprite may be bound to quads
constexpr int OwnAlpha = 8;     // the sprite keeps its image's alpha (only with QuadCapable)

// Makes the sprite system available; non-zero on success.
int InitSprites();

// Makes the quad system available; non-zero on success.
int InitQuads();

// Makes PNG data acceptable to LoadSpriteFromMemory; later calls do nothing.
void EnablePngDecoder();

// Makes a black width x height sprite under spriteId, releasing the old one first.
// Needs an open display. Returns true when the sprite exists afterwards.
bool CreateSprite(int spriteId, int width, int height, int flags);

// Decodes a PNG held in memory into a sprite of the image's size under spriteId, releasing the
// old one first. A corrupt image leaves the id empty. Returns true when the sprite exists.
bool LoadSpriteFromMemory(int spriteId, const uint8_t* png, size_t size, int flags);

// Binds quadId to the sprite, releasing the old quad first. A missing sprite or one without
// QuadCapable leaves the quad id empty. Returns true when bound.
bool CreateQuad(int quadId, int spriteId);

// Opens quad drawing on the frame; returns 0 (and the batch's quads do not appear) when the
// display cannot draw now.
int BeginQuadBatch();

// Draws the quad's sprite with its top-left at (x, y), unscaled, clipped to the screen,
// coverage = pixel alpha x alpha / 255^2, rounded to nearest. An empty quad id draws nothing.
void DrawQuad(int quadId, int x, int y, int alpha);

// Ends the current quad batch.
void EndQuadBatch();

// Pixel hit test of sprite a at (xA, yA) against sprite b at (xB, yB): rectangles must
// intersect (touching edges do not) and some pixel of the intersection be solid in both.
// Non-zero on a hit; false for an empty id.
int SpritesOverlap(int spriteA, int xA, int yA, int spriteB, int xB, int yB);

// Frees every quad; called by shutdown after the display is closed.
void FreeAllQuads();
