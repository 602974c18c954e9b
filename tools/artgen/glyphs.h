// Text for the art generator: FreeType outlines rendered into coverage masks.
#pragma once

#include <memory>
#include <string>

#include "tools/artgen/canvas.h"

namespace artgen {

// The file of a font: `path` when it exists, else fontconfig's closest match for `pattern`
// (for example "DejaVu Sans:bold"); empty when neither gives a file.
std::string FindFontFile(const std::string& path, const std::string& pattern);

// Ink extent of one glyph at a pixel size, relative to its pen position and baseline (y up).
struct GlyphBox {
  int left = 0, right = 0;  // columns [left, right)
  int top = 0, bottom = 0;  // rows above the baseline: top > bottom; bottom < 0 for descenders
};

// One font face.
class Font {
 public:
  // The face in `path`, or null when FreeType cannot open it.
  static std::unique_ptr<Font> Open(const std::string& path);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Pen advance of the text at the pixel size, plus `tracking` after every letter but the last.
  double TextWidth(const std::string& text, int pixelSize, double tracking) const;
  // Adds the coverage of the text to the mask (maximum), the pen starting at (x, baselineY);
  // x may be fractional. `hinted` snaps the outlines to the pixel grid (for small text).
  void DrawText(Mask& mask, double x, int baselineY, const std::string& text, int pixelSize,
                double tracking, bool hinted) const;
  // Ink box of one hinted glyph at the pixel size.
  GlyphBox Box(char c, int pixelSize) const;

 private:
  Font() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace artgen
