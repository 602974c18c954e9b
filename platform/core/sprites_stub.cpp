// Placeholder until the compositor is built: no sprite or quad can be made, so nothing is
// drawn and nothing is hit.
#include "platform/core/sprite_store.h"
#include "platform/sprites.h"

void EnablePngDecoder() {}
bool CreateSprite(int, int, int, int) { return false; }
bool LoadSpriteFromMemory(int, const uint8_t*, size_t, int) { return false; }
bool CreateQuad(int, int) { return false; }
int BeginQuadBatch() { return 0; }
void DrawQuad(int, int, int, int) {}
void EndQuadBatch() {}
int SpritesOverlap(int, int, int, int, int, int) { return 0; }
void FreeAllQuads() {}

namespace core {
bool AccessSpritePixels(int, SpritePixels&) { return false; }
void SpritePixelsChanged(int) {}
void ReleaseAllSprites() {}
void CloseQuadBatch() {}
}  // namespace core
