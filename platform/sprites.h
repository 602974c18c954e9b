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

// Makes a black width x height sprite under spriteId, releasing the old one first. Without
// OwnAlpha black is the transparent colour, so the new sprite is invisible; with OwnAlpha it is
// opaque black. OwnAlpha without QuadCapable, a side of 0 or less or above 8192, more than
// 4096 x 4096 pixels, or no open display: no sprite (the id stays empty). Any int id works.
// Returns true when the sprite exists afterwards.
bool CreateSprite(int spriteId, int width, int height, int flags);

// Decodes a PNG held in memory (any colour type and depth, read as 8-bit RGBA) into a sprite of
// the image's size under spriteId, releasing the old one first. An image without alpha loaded
// with OwnAlpha is made as if the flag were absent. A corrupt, truncated or oversized image, a
// call before EnablePngDecoder, or the limits of CreateSprite leave the id empty. Returns true
// when the sprite exists.
bool LoadSpriteFromMemory(int spriteId, const uint8_t* png, size_t size, int flags);

// Binds quadId to the sprite, releasing the old quad first. A missing sprite or one without
// QuadCapable leaves the quad id empty. Returns true when bound.
bool CreateQuad(int quadId, int spriteId);

// Opens quad drawing on the frame (an open batch stays open); returns 0, and the batch's quads
// do not appear, when no display is open or it is not active.
int BeginQuadBatch();

// Draws the quad's sprite with its top-left at (x, y), unscaled, clipped to the screen. Per
// channel, with A = pixel alpha x alpha (alpha clamped to 0..255):
//   result = (sprite x A + screen x (65025 - A) + 32512) / 65025,
// that is coverage a x sprite + (1 - a) x screen rounded to nearest. Later quads cover earlier
// ones. Counts only inside a batch; an empty quad id, or one whose sprite was released, draws
// nothing. The batch's quads are composed together, at the latest when the framebuffer is
// next used (core::Framebuffer()).
void DrawQuad(int quadId, int x, int y, int alpha);

// Ends the current quad batch; its quads are on the framebuffer afterwards.
void EndQuadBatch();

// Pixel hit test of sprite a at (xA, yA) against sprite b at (xB, yB): rectangles must
// intersect (touching edges do not) and some pixel of the intersection be solid in both.
// Solid without OwnAlpha: not the transparent colour (black). Solid with OwnAlpha: anything
// but opaque pure white (R, G, B, A all 255); fully transparent pixels count as solid.
// Non-zero on a hit; 0 for an empty id. Reads no pixel unless the rectangles intersect.
int SpritesOverlap(int spriteA, int xA, int yA, int spriteB, int xB, int yB);

// Frees every quad; called by shutdown after the display is closed.
void FreeAllQuads();
