// Fonts for the drawing passes: the system's font lookup (font_lookup.h), FreeType faces and
// per-font glyph caches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/drawing.h"

namespace core {

// Font slots are 0 to kFontSlotLimit - 1.
constexpr int kFontSlotLimit = 68;

// Dots per inch of the display; a font of p points is round(p x kDisplayDpi / 72) pixels.
constexpr int kDisplayDpi = 96;
constexpr int kPointsPerInch = 72;

// Larger sizes make no font: their glyphs alone would fill the memory.
constexpr int kLargestPointSize = 1000;

// The em height in pixels of a font of `points` points (0 for sizes that make no font).
constexpr int PixelSizeForPoints(int points) {
  if (points <= 0 || points > kLargestPointSize) return 0;
  return (points * kDisplayDpi + kPointsPerInch / 2) / kPointsPerInch;
}

// One rasterised glyph: grey coverage (0..255) rows, placed relative to the pen on the baseline.
struct Glyph {
  int left = 0;     // from the pen to the bitmap's first column
  int top = 0;      // from the baseline up to the bitmap's first row
  int width = 0;
  int height = 0;
  int advance = 0;  // whole pixels the pen moves on
  std::vector<uint8_t> coverage;  // width x height, row-major
};

// The vertical measures of a font in pixels.
struct FontMetrics {
  int ascender = 0;    // from the top of the character cell to the baseline
  int descender = 0;   // from the baseline to the bottom of the cell
  int lineHeight = 0;  // ascender + descender: the height of a text box
};

// What a loaded font resolved to; for tests and tools.
struct FontInfo {
  std::string requestedFamily;  // as asked for, UTF-8
  std::string family;           // the installed family that was used
  std::string file;             // the font file's path, or where the system handed over its bytes,
                                // a name of the face unique to its file (font_lookup.h)
  int pixelSize = 0;            // em height in pixels
  bool bold = false;            // bold weight, by the face itself or by emboldening
  FontMetrics metrics;
};

// A font as the rasteriser holds it; only the handles of platform/drawing.h leave the core.
// It lives until its slot is loaded again or freed.
struct Face;

// The live font a handle names; nullptr for none, and for a handle whose font was freed.
const Face* FindFont(Font font);

// The glyph of a code point, rasterised on first use and cached in the font. Code points the
// font lacks give its missing-glyph symbol, one FreeType cannot render an empty glyph.
// nullptr only for a nullptr font.
const Glyph* GlyphFor(const Face* face, char32_t codePoint);

// The font a pass starts with: the system's sans-serif at 16 pixels; none if none exists.
Font DefaultFont();

// Zero metrics for nullptr or a handle that names no font.
FontMetrics MetricsOf(const Face* face);
FontMetrics MetricsOf(Font font);

// False for a handle that names no font.
bool DescribeFont(Font font, FontInfo& out);

// Frees every font, FreeType and fontconfig; a later font is made from a fresh start.
void ReleaseFontSystem();

}  // namespace core
