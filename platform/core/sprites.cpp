// Sprites and quads under program-chosen ids, the quad batch, and the pixel hit test.
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/compositor.h"
#include "platform/core/display_state.h"
#include "platform/core/png_decode.h"
#include "platform/core/pointer_targets.h"
#include "platform/core/sprite_store.h"
#include "platform/display.h"
#include "platform/sprites.h"

namespace core {
namespace {

constexpr int kKnownFlags = QuadCapable | OwnAlpha;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;  // alpha and every colour channel 255
constexpr uint32_t kColourBytes = 0x00FFFFFFu;  // the colour channels of a 0xAARRGGBB pixel
constexpr size_t kMaxQueuedQuads = 1024;        // a longer batch is drawn in parts

struct Sprite {
  int width = 0;
  int height = 0;
  int flags = 0;
  uint64_t serial = 0;        // tells a re-made sprite from the one a quad was bound to
  // Non-premultiplied RGBA for drawing passes, made from the drawing form when a pass first
  // paints on the sprite and kept from then on; empty for the pictures nothing paints on, whose
  // pixels live in the drawing form alone.
  std::vector<uint8_t> rgba;
  SpriteImage image;  // drawing form, derived from the decoded or painted pixels
};

struct Quad {
  int spriteId = 0;
  uint64_t serial = 0;
};

std::unordered_map<int, std::unique_ptr<Sprite>> sprites;
std::unordered_map<int, Quad> quads;
uint64_t nextSerial = 1;
bool pngEnabled = false;
bool batchOpen = false;
std::vector<QuadDraw> queued;
bool clearPending = false;  // the framebuffer is to be filled with clearPixel before the quads
uint32_t clearPixel = 0;
bool composing = false;

Sprite* FindSprite(int spriteId) {
  const auto it = sprites.find(spriteId);
  return it == sprites.end() ? nullptr : it->second.get();
}

// The sprite a quad shows, or nullptr when the quad id is empty or its sprite was released.
const Sprite* QuadSprite(int quadId) {
  const auto it = quads.find(quadId);
  if (it == quads.end()) return nullptr;
  const Sprite* sprite = FindSprite(it->second.spriteId);
  return sprite != nullptr && sprite->serial == it->second.serial ? sprite : nullptr;
}

// Without OwnAlpha the colour decides: exactly black is transparent, everything else opaque.
void ApplyTransparentColour(Sprite& sprite) {
  if (sprite.flags & OwnAlpha) return;
  const size_t count = static_cast<size_t>(sprite.width) * sprite.height;
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = sprite.rgba.data() + i * 4;
    p[3] = (p[0] | p[1] | p[2]) != 0 ? 255 : 0;
  }
}

void RebuildDerived(Sprite& sprite) {
  ApplyTransparentColour(sprite);
  BuildSpriteImage(sprite.rgba.data(), sprite.width, sprite.height, sprite.image);
}

// Builds the drawing form from freshly made RGBA pixels and lets the RGBA go.
void BuildFromFreshPixels(Sprite& sprite) {
  RebuildDerived(sprite);
  std::vector<uint8_t>().swap(sprite.rgba);
}

// The RGBA pixels a drawing pass paints on, from the drawing form (0xAARRGGBB).
void MakeRgba(Sprite& sprite) {
  if (!sprite.rgba.empty()) return;
  const std::vector<uint32_t>& pixels = sprite.image.pixels;
  sprite.rgba.resize(pixels.size() * 4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    uint8_t* p = sprite.rgba.data() + i * 4;
    p[0] = static_cast<uint8_t>(pixels[i] >> 16);
    p[1] = static_cast<uint8_t>(pixels[i] >> 8);
    p[2] = static_cast<uint8_t>(pixels[i]);
    p[3] = static_cast<uint8_t>(pixels[i] >> 24);
  }
}

bool ValidSize(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxSpriteSide && height <= kMaxSpriteSide &&
         int64_t{width} * height <= kMaxSpritePixels;
}

// Flags as made: unknown bits dropped; OwnAlpha needs QuadCapable (-1: no sprite at all).
int EffectiveFlags(int flags) {
  flags &= kKnownFlags;
  if ((flags & OwnAlpha) && !(flags & QuadCapable)) return -1;
  return flags;
}

// Queued quads point into sprites: draw them before any sprite changes or goes away.
void ReleaseSprite(int spriteId) {
  DrawQueuedQuads();
  sprites.erase(spriteId);
}

Sprite* InstallSprite(int spriteId, std::unique_ptr<Sprite> sprite) {
  sprite->serial = nextSerial++;
  Sprite* raw = sprite.get();
  sprites[spriteId] = std::move(sprite);
  return raw;
}

// Solid pixels for the hit test. Without OwnAlpha: not the transparent colour (black).
// With OwnAlpha: everything but opaque pure white, fully transparent pixels included.
bool Solid(const Sprite& sprite, int64_t x, int64_t y) {
  const uint32_t pixel = sprite.image.pixels[static_cast<size_t>(y * sprite.width + x)];
  if (sprite.flags & OwnAlpha) return pixel != kOpaqueWhite;
  return (pixel & kColourBytes) != 0;
}

}  // namespace

void DrawQueuedQuads() {
  if ((queued.empty() && !clearPending) || composing) return;
  composing = true;
  std::vector<QuadDraw> draws;
  draws.swap(queued);
  const bool clear = clearPending;
  clearPending = false;
  if (DisplayOpen())
    ComposeQuads(Framebuffer(), draws.data(), draws.size(), clear ? &clearPixel : nullptr);
  draws.clear();
  queued.swap(draws);  // keep the storage for the next batch
  composing = false;
}

void ClearFrame(uint32_t pixel) {
  // Whatever was queued would be covered by the fill: it need not be drawn at all.
  queued.clear();
  clearPending = true;
  clearPixel = pixel;
}

bool AccessSpritePixels(int spriteId, SpritePixels& out) {
  Sprite* sprite = FindSprite(spriteId);
  if (sprite == nullptr) return false;
  out.width = sprite->width;
  out.height = sprite->height;
  out.flags = sprite->flags;
  MakeRgba(*sprite);
  out.rgba = sprite->rgba.data();
  return true;
}

void SpritePixelsChanged(int spriteId) {
  Sprite* sprite = FindSprite(spriteId);
  if (sprite == nullptr) return;
  DrawQueuedQuads();  // queued draws still show the pixels as they were
  RebuildDerived(*sprite);
}

void ReleaseAllSprites() {
  DrawQueuedQuads();
  batchOpen = false;
  sprites.clear();
}

size_t SpriteCount() { return sprites.size(); }

size_t QuadCount() { return quads.size(); }

int QuadSpriteId(int quadId) {
  const Sprite* sprite = QuadSprite(quadId);
  return sprite != nullptr ? quads.find(quadId)->second.spriteId : -1;
}

void CloseQuadBatch() {
  DrawQueuedQuads();
  batchOpen = false;
}

}  // namespace core

using core::Sprite;

void EnablePngDecoder() { core::pngEnabled = true; }

bool CreateSprite(int spriteId, int width, int height, int flags) {
  core::ReleaseSprite(spriteId);
  const int effective = core::EffectiveFlags(flags);
  if (!core::DisplayOpen() || effective < 0 || !core::ValidSize(width, height)) return false;
  auto sprite = std::make_unique<Sprite>();
  sprite->width = width;
  sprite->height = height;
  sprite->flags = effective;
  sprite->rgba.assign(static_cast<size_t>(width) * height * 4, 0);
  // Black everywhere. With OwnAlpha black is a colour like any other, so it shows.
  if (effective & OwnAlpha)
    for (size_t i = 3; i < sprite->rgba.size(); i += 4) sprite->rgba[i] = 255;
  core::BuildFromFreshPixels(*sprite);
  core::InstallSprite(spriteId, std::move(sprite));
  return true;
}

bool LoadSpriteFromMemory(int spriteId, const uint8_t* png, size_t size, int flags) {
  core::ReleaseSprite(spriteId);
  int effective = core::EffectiveFlags(flags);
  if (!core::DisplayOpen() || !core::pngEnabled || effective < 0) return false;
  core::DecodedPng decoded;
  if (!core::DecodePng(png, size, decoded) || !core::ValidSize(decoded.width, decoded.height))
    return false;
  // A picture without alpha cannot keep its own: the transparent colour applies instead.
  if (!decoded.hasAlpha) effective &= ~OwnAlpha;
  auto sprite = std::make_unique<Sprite>();
  sprite->width = decoded.width;
  sprite->height = decoded.height;
  sprite->flags = effective;
  sprite->rgba = std::move(decoded.rgba);
  core::BuildFromFreshPixels(*sprite);
  core::InstallSprite(spriteId, std::move(sprite));
  return true;
}

bool CreateQuad(int quadId, int spriteId) {
  // Queued draws hold their sprite's pixels, not the quad: rebinding does not disturb them.
  core::quads.erase(quadId);
  const Sprite* sprite = core::FindSprite(spriteId);
  if (sprite == nullptr || !(sprite->flags & QuadCapable)) return false;
  core::quads[quadId] = core::Quad{spriteId, sprite->serial};
  return true;
}

int BeginQuadBatch() {
  if (!core::DisplayOpen() || !IsDisplayActive()) {
    core::CloseQuadBatch();
    return 0;
  }
  core::batchOpen = true;
  return 1;
}

void DrawQuad(int quadId, int x, int y, int alpha) {
  if (!core::batchOpen || !core::DisplayOpen()) return;
  const Sprite* sprite = core::QuadSprite(quadId);
  if (sprite == nullptr) return;
  core::queued.push_back({&sprite->image, x, y, alpha});
  if (core::queued.size() >= core::kMaxQueuedQuads) core::DrawQueuedQuads();
}

void EndQuadBatch() { core::CloseQuadBatch(); }

namespace {

// The pixel test of SpritesOverlap on two sprites that exist.
bool Overlap(const Sprite& a, int xA, int yA, const Sprite& b, int xB, int yB) {
  // 64-bit edges: positions near the int limits must not wrap.
  const int64_t left = std::max<int64_t>(xA, xB);
  const int64_t right = std::min<int64_t>(int64_t{xA} + a.width, int64_t{xB} + b.width);
  const int64_t top = std::max<int64_t>(yA, yB);
  const int64_t bottom = std::min<int64_t>(int64_t{yA} + a.height, int64_t{yB} + b.height);
  if (left >= right || top >= bottom) return false;
  for (int64_t y = top; y < bottom; ++y)
    for (int64_t x = left; x < right; ++x)
      if (core::Solid(a, x - xA, y - yA) && core::Solid(b, x - xB, y - yB)) return true;
  return false;
}

}  // namespace

int SpritesOverlap(int spriteA, int xA, int yA, int spriteB, int xB, int yB) {
  const Sprite* a = core::FindSprite(spriteA);
  const Sprite* b = core::FindSprite(spriteB);
  if (a == nullptr || b == nullptr) return 0;
  const bool hit = Overlap(*a, xA, yA, *b, xB, yB);
  // The scenes test the pointer against each clickable element: keys and the gamepad move the
  // pointer among the elements these tests name.
  core::NoteHitTest(spriteA, xA, yA, a->width, a->height, spriteB, xB, yB, b->width, b->height,
                    hit);
  return hit ? 1 : 0;
}

void FreeAllQuads() {
  core::quads.clear();
}
