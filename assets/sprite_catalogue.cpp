// The sprite and quad catalogue: the painted pointer, the embedded pictures and every quad.
#include "assets/sprite_catalogue.h"

#include "assets/embedded_images.h"
#include "platform/drawing.h"
#include "platform/sprites.h"
#include "shell/settings.h"

namespace {

constexpr int kPictureFlags = QuadCapable | OwnAlpha;
constexpr int kCursorFlags = QuadCapable;

using namespace catalogue;

constexpr int kEmblemQuads[] = {TopPieceQuad, LeftPieceQuad, RightPieceQuad};
constexpr int kCloudQuads[] = {CloudQuadA, CloudQuadB};
// Buttons, tabs, name bar and confirmation panel: sprites 27, 29, ..., 39, each shown by the
// quad one above.
constexpr int kFirstBarSprite = ButtonSprite;
constexpr int kLastBarSprite = ConfirmPanelSprite;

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

  for (int quad : kEmblemQuads) CreateQuad(quad, EmblemSprite);
  CreateQuad(TitleQuad, TitleSprite);
  CreateQuad(PanelQuad, PanelSprite);
  for (int quad : kCloudQuads) CreateQuad(quad, CloudSprite);
  for (int sprite = kFirstBarSprite; sprite <= kLastBarSprite; sprite += 2)
    CreateQuad(sprite + 1, sprite);
  for (int letter = 0; letter < LetterKeyCount; ++letter) {
    CreateQuad(LetterKeyQuad(letter), LetterKeySprite(letter));
    CreateQuad(LetterKeyHoverQuad(letter), LetterKeyHoverSprite(letter));
  }
  return 0;
}
