// Drawing passes and fonts: text and circles on the frame or on a sprite's pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Rgb(r, g, b) = r + 256 g + 65536 b, red in the low byte.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r + 256u * g + 65536u * b; }

// Font style bit for LoadFont.
constexpr int kFontBold = 256;

// A loaded font, named by a number that every font made gets once and no other font gets
// again in the run: a handle kept across the reloading of its slot names no font, wherever
// the new font lies in memory. Font{}, equal to nullptr, means none.
struct Font {
  uint64_t serial = 0;

  constexpr Font() = default;
  constexpr Font(std::nullptr_t) {}  // NOLINT: none converts implicitly, as a pointer would
  constexpr explicit Font(uint64_t number) : serial(number) {}
  friend constexpr bool operator==(Font, Font) = default;
};

// Where a drawing pass paints: the frame being built, or one sprite's pixels.
struct DrawTarget {
  enum Kind : int { None, Screen, Sprite } kind = None;
  int spriteId = -1;
};

// Makes a font of the family (or the closest installed match) with characters size points high
// at 96 dpi (an em of round(size x 96 / 72) pixels), bold when style holds kFontBold, into
// fontSlot (0 to 67; other slots do nothing), freeing what was there first. A slot that cannot
// be filled stays empty. Returns non-zero on success.
int LoadFont(int fontSlot, std::u16string_view family, int size, int style = 0);

// The slot's font, or nullptr for an empty slot.
Font FontHandle(int fontSlot);

// A target for drawing on the frame; first closes the frame's open quad batch so that what is
// drawn next lies over every quad drawn before.
DrawTarget ScreenCanvas();

// A target for painting the sprite's pixels, or a None target when the sprite does not exist.
DrawTarget SpriteCanvas(int spriteId);

// Begins a pass on target with the defaults: front white, back black, mode 0, default font
// (the system's sans-serif, 16 pixels). Ends a pass still open first. Fails on a None target,
// a missing sprite, or a screen that is closed or inactive. Non-zero when the pass began; while
// none is open the drawing calls do nothing.
int BeginDrawing(DrawTarget target);

// Ends the pass. On a sprite the painted pixels become the sprite's and, without OwnAlpha,
// black turns transparent and every other colour opaque.
void EndDrawing();

// Mode 1: text without its background box; shapes stay filled.
void SetTransparentText(int transparent);

// Text of this pass uses the font; nullptr, or a handle whose slot was loaded again since,
// leaves the font as it was.
void SetDrawingFont(Font font);

// Draws one line of text with the top-left of its first cell at (x, y) (baseline at y plus the
// font's ascender), in the colour or in the pass's front colour, clipped to the target. Mode 0
// first fills the text's box (its advance x the font's line height) with the back colour.
// UTF-16; an unpaired surrogate draws as U+FFFD. Returns the x just after the text: x plus
// the glyph advances, also when the target cannot be drawn now; x for an empty text or
// outside a pass.
int DrawText(int x, int y, std::u16string_view text, uint32_t colour);
int DrawText(int x, int y, std::u16string_view text);

// Fills the disc inscribed in the square (x - r, y - r)..(x + r, y + r), corners included:
// the pixels with dx^2 + dy^2 <= r^2 + r / 2 - 1, so the disc reaches x +- r and a disc of
// radius r - 1 drawn over it leaves a closed ring one pixel wide. Radius 1 sets the single
// pixel (x, y); radius 0 or less draws nothing. Written plainly in both modes.
void DrawCircle(int x, int y, int radius, uint32_t colour);

// Frees every loaded font; called by shutdown.
void FreeAllFonts();

// Forgets an open pass and frees every font with its glyph cache, the default font, FreeType
// and fontconfig; called last by shutdown. Fonts loaded later start afresh.
void ReleaseDrawing();
