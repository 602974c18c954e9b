// Fonts for the drawing passes: fontconfig lookup, FreeType faces and per-font glyph caches.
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
  std::string file;
  int pixelSize = 0;            // em height in pixels
  bool bold = false;            // bold weight, by the face itself or by emboldening
  FontMetrics metrics;
};

// The glyph of a code point, rasterised on first use and cached in the font. Code points the
// font lacks give its missing-glyph symbol, one FreeType cannot render an empty glyph.
// nullptr only for a nullptr font.
const Glyph* GlyphFor(Font font, char32_t codePoint);

// The font a pass starts with: the system's sans-serif at 16 pixels; nullptr if none exists.
Font DefaultFont();

// Zero metrics for nullptr.
FontMetrics MetricsOf(Font font);

// True when font is a slot's font or the default font (not freed since).
bool IsLiveFont(Font font);

// False for nullptr.
bool DescribeFont(Font font, FontInfo& out);

// Called when a font is about to be freed, so that an open drawing pass stops using it.
void ForgetFont(Font font);

// Frees every font, FreeType and fontconfig; a later font is made from a fresh start.
void ReleaseFontSystem();

}  // namespace core
