// Access to the compositor's sprites for the other parts of the platform: drawing passes
// paint sprite pixels, the display closes them all, text ends the frame's quad batch.
#pragma once

#include <cstddef>
#include <cstdint>

namespace core {

// A sprite's decoded, non-premultiplied RGBA pixels (4 bytes per pixel, row-major).
struct SpritePixels {
  int width = 0;
  int height = 0;
  int flags = 0;
  uint8_t* rgba = nullptr;
};

// Mutable pixel access for a drawing pass; false when the id holds no sprite. The pointer
// stays valid until the sprite is released or made again.
bool AccessSpritePixels(int spriteId, SpritePixels& out);

// After a drawing pass changed a sprite's pixels: applies the transparent-colour rule (without
// OwnAlpha, black becomes alpha 0 and every other colour alpha 255) and rebuilds derived forms.
void SpritePixelsChanged(int spriteId);

// Frees every sprite; quads keep their ids but show nothing until bound again.
void ReleaseAllSprites();

// Ends the frame's open quad batch, if any (a screen drawing pass begins).
void CloseQuadBatch();

// How many sprites and quads exist, and the sprite a quad shows (-1 when it shows none).
size_t SpriteCount();
size_t QuadCount();
int QuadSpriteId(int quadId);

// Quads of the open batch are queued and composed together; this draws the queued ones now.
// Whatever reads or writes the framebuffer calls it first (core::Framebuffer() does), so the
// framebuffer always shows every quad drawn so far.
void DrawQueuedQuads();

// Fills the framebuffer with the pixel (0x00RRGGBB). The fill is done together with the next
// batch's quads, or at the latest when something touches the framebuffer.
void ClearFrame(uint32_t pixel);

}  // namespace core
