// Fuzz target: arbitrary bytes as a PNG for LoadSpriteFromMemory, then the sprite drawn, its
// pixels read and hit-tested, so decoding faults and bad sizes reach the compositor too.
#include <cstddef>
#include <cstdint>

#include "platform/core/sprite_store.h"
#include "platform/display.h"
#include "platform/headless/headless.h"
#include "platform/sprites.h"

namespace {

constexpr int kSprite = 1;
constexpr int kQuad = 2;
constexpr int kVisibleCorner = 48;  // only this much of the sprite lands on the screen

bool OpenScreen() {
  headless::Reset();
  OpenDisplay(1024, 768, 32, u"fuzz", 2, 60);
  EnablePngDecoder();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = OpenScreen();
  (void)ready;
  // Alternate between keeping the picture's alpha and the transparent-colour rule.
  const int flags = (size % 2 == 0) ? (QuadCapable | OwnAlpha) : QuadCapable;
  if (!LoadSpriteFromMemory(kSprite, data, size, flags)) {
    core::SpritePixels none;
    if (core::AccessSpritePixels(kSprite, none)) __builtin_trap();  // a failure leaves no sprite
    return 0;
  }
  core::SpritePixels pixels;
  if (!core::AccessSpritePixels(kSprite, pixels) || pixels.width <= 0 || pixels.height <= 0)
    __builtin_trap();
  // Touch the last pixel: the buffer must hold width x height RGBA pixels.
  const size_t last = (static_cast<size_t>(pixels.width) * pixels.height - 1) * 4;
  volatile uint8_t sink = pixels.rgba[last + 3];
  (void)sink;

  CreateQuad(kQuad, kSprite);
  ClearDisplay(0);
  if (BeginQuadBatch()) {
    DrawQuad(kQuad, 1024 - kVisibleCorner, 768 - kVisibleCorner, 255);
    DrawQuad(kQuad, kVisibleCorner - pixels.width, kVisibleCorner - pixels.height, 77);
    EndQuadBatch();
  }
  SpritesOverlap(kSprite, 0, 0, kSprite, pixels.width / 2, pixels.height / 2);
  return 0;
}
