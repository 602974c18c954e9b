// The sprite and quad catalogue: the painted pointer, the embedded pictures and every quad.
#include "assets/sprite_catalogue.h"

#include "assets/embedded_images.h"
#include "platform/drawing.h"
#include "platform/sprites.h"
#include "shell/frame.h"
#include "shell/settings.h"

namespace {

constexpr int kPictureFlags = QuadCapable | OwnAlpha;
constexpr int kCursorFlags = QuadCapable;

constexpr int kEmblemSprite = 0;
constexpr int kEmblemQuads[] = {3, 5, 7};
constexpr int kTitleSprite = 8;
constexpr int kTitleQuad = 9;
constexpr int kPanelSprite = 22;
constexpr int kPanelQuad = 23;
constexpr int kCloudSprite = 24;
constexpr int kCloudQuads[] = {25, 26};
// Buttons, tabs, name bar and confirmation panel: sprites 27, 29, ..., 39, each shown by the
// quad one above.
constexpr int kFirstBarSprite = 27;
constexpr int kLastBarSprite = 39;
// Letter keys: for letter k, sprites 47 + 4k (normal) and 49 + 4k (hovered), quads one above.
constexpr int kLetterCount = 52;
constexpr int kFirstLetterSprite = 47;
constexpr int kLetterIdStep = 4;
constexpr int kHoverOffset = 2;

constexpr uint32_t kCursorRing = Rgb(200, 200, 200);
constexpr uint32_t kCursorDot = Rgb(0, 160, 50);
constexpr int kCursorRingInset = 2;
constexpr int kCursorDotInset = 3;

// The pointer: a green disc inside a light-grey ring, on black (its transparent colour).
void PaintCursor(int size) {
  BeginDrawing(SpriteCanvas(CursorSprite));
  SetTransparentText(1);
  DrawCircle(size / 2, size / 2, size / 2 - kCursorRingInset, kCursorRing);
  DrawCircle(size / 2, size / 2, size / 2 - kCursorDotInset, kCursorDot);
  EndDrawing();
}

}  // namespace

int32_t LoadSprites() {
  EnablePngDecoder();

  const int cursorSize = GameSettings.cursorSize;
  CreateSprite(CursorSprite, cursorSize, cursorSize, kCursorFlags);
  CreateQuad(CursorQuad, CursorSprite);
  PaintCursor(cursorSize);

  for (const EmbeddedImage& image : EmbeddedImages())
    LoadSpriteFromMemory(image.spriteId, image.data, image.size, kPictureFlags);

  for (int quad : kEmblemQuads) CreateQuad(quad, kEmblemSprite);
  CreateQuad(kTitleQuad, kTitleSprite);
  CreateQuad(kPanelQuad, kPanelSprite);
  for (int quad : kCloudQuads) CreateQuad(quad, kCloudSprite);
  for (int sprite = kFirstBarSprite; sprite <= kLastBarSprite; sprite += 2)
    CreateQuad(sprite + 1, sprite);
  for (int letter = 0; letter < kLetterCount; ++letter) {
    const int normal = kFirstLetterSprite + kLetterIdStep * letter;
    CreateQuad(normal + 1, normal);
    CreateQuad(normal + kHoverOffset + 1, normal + kHoverOffset);
  }
  return 0;
}
