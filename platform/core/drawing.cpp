// Drawing passes: text and filled circles on the frame or on a sprite's RGBA pixels.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "platform/core/display_state.h"
#include "platform/core/font.h"
#include "platform/core/sprite_store.h"
#include "platform/core/text.h"
#include "platform/display.h"
#include "platform/drawing.h"

namespace {

constexpr uint32_t kDefaultFrontColour = Rgb(255, 255, 255);
constexpr uint32_t kDefaultBackColour = 0;
constexpr int kOpaqueTextMode = 0;       // text on a box of the back colour
constexpr int kTransparentTextMode = 1;  // text alone over what is there
constexpr uint8_t kOpaque = 255;

struct Pass {
  bool open = false;
  DrawTarget target;
  uint32_t frontColour = kDefaultFrontColour;
  uint32_t backColour = kDefaultBackColour;
  int mode = kOpaqueTextMode;
  Font font;
};

Pass pass;

struct Colour {
  uint32_t r, g, b;
};

Colour ColourFromRgb(uint32_t rgb) { return {rgb & 0xFFu, (rgb >> 8) & 0xFFu, (rgb >> 16) & 0xFFu}; }

// round((coverage x colour + (255 - coverage) x under) / 255)
uint32_t Mix(uint32_t coverage, uint32_t colour, uint32_t under) {
  return (coverage * colour + (255 - coverage) * under + 127) / 255;
}

// The frame: 0x00RRGGBB pixels.
struct ScreenSurface {
  uint32_t* pixels;
  int width = core::kScreenWidth;
  int height = core::kScreenHeight;

  void Put(int x, int y, Colour c) {
    pixels[static_cast<size_t>(y) * width + x] = (c.r << 16) | (c.g << 8) | c.b;
  }
  void Blend(int x, int y, uint32_t coverage, Colour c) {
    uint32_t& p = pixels[static_cast<size_t>(y) * width + x];
    p = (Mix(coverage, c.r, (p >> 16) & 0xFFu) << 16) | (Mix(coverage, c.g, (p >> 8) & 0xFFu) << 8) |
        Mix(coverage, c.b, p & 0xFFu);
  }
};

// A sprite: non-premultiplied R, G, B, A bytes; every painted pixel becomes opaque.
struct SpriteSurface {
  uint8_t* rgba;
  int width;
  int height;

  uint8_t* At(int x, int y) { return rgba + (static_cast<size_t>(y) * width + x) * 4; }
  void Put(int x, int y, Colour c) {
    uint8_t* p = At(x, y);
    p[0] = static_cast<uint8_t>(c.r);
    p[1] = static_cast<uint8_t>(c.g);
    p[2] = static_cast<uint8_t>(c.b);
    p[3] = kOpaque;
  }
  void Blend(int x, int y, uint32_t coverage, Colour c) {
    uint8_t* p = At(x, y);
    p[0] = static_cast<uint8_t>(Mix(coverage, c.r, p[0]));
    p[1] = static_cast<uint8_t>(Mix(coverage, c.g, p[1]));
    p[2] = static_cast<uint8_t>(Mix(coverage, c.b, p[2]));
    p[3] = kOpaque;
  }
};

// Positions are 64-bit so that text or circles far off the target cannot overflow.
template <class Surface>
void FillRect(Surface& s, int64_t left, int64_t top, int64_t right, int64_t bottom, Colour c) {
  const int x0 = static_cast<int>(std::max<int64_t>(left, 0));
  const int x1 = static_cast<int>(std::min<int64_t>(right, s.width));
  const int y0 = static_cast<int>(std::max<int64_t>(top, 0));
  const int y1 = static_cast<int>(std::min<int64_t>(bottom, s.height));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) s.Put(x, y, c);
  }
}

template <class Surface>
void PaintGlyph(Surface& s, const core::Glyph& glyph, int64_t penX, int64_t baseline, Colour c) {
  const int64_t left = penX + glyph.left;
  const int64_t top = baseline - glyph.top;
  const int64_t col0 = std::max<int64_t>(0, -left);
  const int64_t col1 = std::min<int64_t>(glyph.width, s.width - left);
  const int64_t row0 = std::max<int64_t>(0, -top);
  const int64_t row1 = std::min<int64_t>(glyph.height, s.height - top);
  for (int64_t row = row0; row < row1; ++row) {
    const uint8_t* coverage = glyph.coverage.data() + row * glyph.width;
    const int y = static_cast<int>(top + row);
    for (int64_t col = col0; col < col1; ++col) {
      const uint32_t a = coverage[col];
      if (a != 0) s.Blend(static_cast<int>(left + col), y, a, c);
    }
  }
}

template <class Surface>
int DrawTextOn(Surface& s, const core::Face* face, int x, int y, std::u16string_view text,
               uint32_t colour) {
  static std::vector<const core::Glyph*> glyphs;  // reused: drawing a frame allocates nothing
  glyphs.clear();
  int64_t end = x;
  for (size_t pos = 0; pos < text.size();) {
    const core::Glyph* glyph = core::GlyphFor(face, core::NextCodePoint(text, pos));
    if (glyph == nullptr) continue;
    glyphs.push_back(glyph);
    end += glyph->advance;
  }
  const core::FontMetrics metrics = core::MetricsOf(face);
  if (pass.mode == kOpaqueTextMode) {
    FillRect(s, x, y, end, static_cast<int64_t>(y) + metrics.lineHeight,
             ColourFromRgb(pass.backColour));
  }
  const Colour c = ColourFromRgb(colour);
  const int64_t baseline = static_cast<int64_t>(y) + metrics.ascender;
  int64_t pen = x;
  for (const core::Glyph* glyph : glyphs) {
    PaintGlyph(s, *glyph, pen, baseline, c);
    pen += glyph->advance;
  }
  return static_cast<int>(std::clamp<int64_t>(end, INT_MIN, INT_MAX));
}

// The disc keeps the axis extremes x +- radius and rounds its rim so that a disc one smaller
// fits inside it behind a closed border one pixel wide; radius 1 is the centre pixel alone.
template <class Surface>
void FillDisc(Surface& s, int x, int y, int radius, Colour c) {
  const int64_t r = radius;
  const int64_t limit = r * r + r / 2 - 1;  // largest dx^2 + dy^2 inside
  const int64_t yFirst = std::max<int64_t>(static_cast<int64_t>(y) - r, 0);
  const int64_t yLast = std::min<int64_t>(static_cast<int64_t>(y) + r, s.height - 1);
  for (int64_t py = yFirst; py <= yLast; ++py) {
    const int64_t dy = py - y;
    const int64_t room = limit - dy * dy;
    if (room < 0) continue;
    int64_t half = static_cast<int64_t>(std::sqrt(static_cast<double>(room)));
    while (half * half > room) --half;
    while ((half + 1) * (half + 1) <= room) ++half;
    FillRect(s, x - half, py, x + half + 1, py + 1, c);
  }
}

// Runs paint on the pass's target when it can be drawn now.
template <class Paint>
void OnTarget(Paint paint) {
  if (!pass.open) return;
  if (pass.target.kind == DrawTarget::Screen) {
    if (!IsDisplayActive()) return;
    ScreenSurface surface{core::Framebuffer()};
    paint(surface);
  } else if (pass.target.kind == DrawTarget::Sprite) {
    core::SpritePixels pixels;
    if (!core::AccessSpritePixels(pass.target.spriteId, pixels) || pixels.rgba == nullptr) return;
    SpriteSurface surface{pixels.rgba, pixels.width, pixels.height};
    paint(surface);
  }
}

// The pass's font; the default font once the pass's font was freed (its slot loaded again
// during the pass).
const core::Face* PassFace() {
  if (const core::Face* face = core::FindFont(pass.font)) return face;
  return core::FindFont(core::DefaultFont());
}

}  // namespace

DrawTarget ScreenCanvas() {
  core::CloseQuadBatch();
  return {DrawTarget::Screen, -1};
}

DrawTarget SpriteCanvas(int spriteId) {
  core::SpritePixels pixels;
  if (!core::AccessSpritePixels(spriteId, pixels)) return {};
  return {DrawTarget::Sprite, spriteId};
}

int BeginDrawing(DrawTarget target) {
  if (pass.open) EndDrawing();
  bool ready = false;
  if (target.kind == DrawTarget::Screen) {
    ready = IsDisplayActive();
  } else if (target.kind == DrawTarget::Sprite) {
    core::SpritePixels pixels;
    ready = core::AccessSpritePixels(target.spriteId, pixels);
  }
  if (!ready) return 0;
  pass = Pass{};
  pass.open = true;
  pass.target = target;
  pass.font = core::DefaultFont();
  return 1;
}

void EndDrawing() {
  if (!pass.open) return;
  if (pass.target.kind == DrawTarget::Sprite) core::SpritePixelsChanged(pass.target.spriteId);
  pass = Pass{};
}

void SetTransparentText(int transparent) {
  if (!pass.open) return;
  pass.mode = transparent != 0 ? kTransparentTextMode : kOpaqueTextMode;
}

void SetDrawingFont(Font font) {
  // A handle kept across the reloading of its slot no longer names a font.
  if (!pass.open || core::FindFont(font) == nullptr) return;
  pass.font = font;
}

int DrawText(int x, int y, std::u16string_view text, uint32_t colour) {
  if (!pass.open || text.empty()) return x;
  const core::Face* face = PassFace();
  if (face == nullptr) return x;
  int end = x;
  bool drawn = false;
  OnTarget([&](auto& surface) {
    end = DrawTextOn(surface, face, x, y, text, colour);
    drawn = true;
  });
  if (!drawn) {
    end = static_cast<int>(std::clamp<int64_t>(x + core::TextAdvance(face, text), INT_MIN, INT_MAX));
  }
  return end;
}

int DrawText(int x, int y, std::u16string_view text) {
  return DrawText(x, y, text, pass.frontColour);
}

void DrawCircle(int x, int y, int radius, uint32_t colour) {
  if (radius <= 0) return;
  OnTarget([&](auto& surface) { FillDisc(surface, x, y, radius, ColourFromRgb(colour)); });
}

void ReleaseDrawing() {
  pass = Pass{};
  core::ReleaseFontSystem();
}
