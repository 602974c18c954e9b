// Access to the compositor's sprites for the other parts of the platform: drawing passes
// paint sprite pixels, the display closes them all, text ends the frame's quad batch.
#pragma once

#include <cstdint>

namespace core {

// A sprite's decoded, non-premultiplied RGBA pixels (4 bytes per pixel, row-major).
struct SpritePixels {
  int width = 0;
  int height = 0;
  int flags = 0;
  uint8_t* rgba = nullptr;
};

// Mutable pixel access for a drawing pass; false when the id holds no sprite.
bool AccessSpritePixels(int spriteId, SpritePixels& out);

// After a drawing pass changed a sprite's pixels: applies the transparent-colour rule (without
// OwnAlpha, black becomes alpha 0 and every other colour alpha 255) and rebuilds derived forms.
void SpritePixelsChanged(int spriteId);

// Frees every sprite; quads keep their ids but show nothing until bound again.
void ReleaseAllSprites();

// Ends the frame's open quad batch, if any (a screen drawing pass begins).
void CloseQuadBatch();

}  // namespace core
