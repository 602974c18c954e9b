// FreeType glyph rendering into coverage masks for the art generator.
#include "tools/artgen/glyphs.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace artgen {

// Finds a font file on disk or through fontconfig, then uses FreeType to measure text and render
// it into masks. An open Font holds one library handle and one face, and its measuring, drawing
// and box calls set the pixel size again before loading a glyph, so calls at different sizes can
// be mixed freely. Every load overwrites the face's single glyph slot, so even the const methods
// change shared state and one Font must not be used from two threads at once.
std::string FindFontFile(const std::string& path, const std::string& pattern) {
  std::error_code ec;
  if (!path.empty() && std::filesystem::is_regular_file(path, ec)) return path;
  std::string found;
  if (!FcInit()) return found;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (pat) {
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      // The string belongs to the match pattern, so it is copied before that pattern is destroyed.
      found = reinterpret_cast<const char*>(file);
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pat);
  }
  return found;
}

struct Font::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

std::unique_ptr<Font> Font::Open(const std::string& path) {
  std::unique_ptr<Font> font(new Font());
  font->impl_ = std::make_unique<Impl>();
  if (FT_Init_FreeType(&font->impl_->library) != 0) return nullptr;
  // Returning here destroys the half-built Font, whose destructor releases the library already
  // initialised.
  if (FT_New_Face(font->impl_->library, path.c_str(), 0, &font->impl_->face) != 0) return nullptr;
  return font;
}

Font::~Font() {
  if (!impl_) return;
  // The face goes first: closing the library also frees its faces, which would leave this handle
  // dangling.
  if (impl_->face) FT_Done_Face(impl_->face);
  if (impl_->library) FT_Done_FreeType(impl_->library);
}

double Font::TextWidth(const std::string& text, int pixelSize, double tracking) const {
  FT_Face face = impl_->face;
  FT_Set_Pixel_Sizes(face, 0, pixelSize);
  double width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (FT_Load_Char(face, static_cast<unsigned char>(text[i]), FT_LOAD_NO_HINTING) != 0) continue;
    // Advances are in 1/64 pixel: 650 units give 10.15625 pixels.
    width += face->glyph->advance.x / 64.0;
    if (i + 1 < text.size()) width += tracking;
  }
  return width;
}

void Font::DrawText(Mask& mask, double x, int baselineY, const std::string& text, int pixelSize,
                    double tracking, bool hinted) const {
  FT_Face face = impl_->face;
  FT_Set_Pixel_Sizes(face, 0, pixelSize);
  FT_Int32 flags = hinted ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING;
  double pen = x;
  for (unsigned char ch : text) {
    if (FT_Load_Char(face, ch, flags) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    // Whole pixels go to the bitmap position; the fraction shifts the outline itself.
    double whole = std::floor(pen);
    // A pen at 10.25 gives whole 10 and a shift of 16 units; floor keeps the shift non-negative
    // for pens left of zero too.
    FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(std::lround((pen - whole) * 64)), 0);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bm = slot->bitmap;
      int ox = static_cast<int>(whole) + slot->bitmap_left;
      // bitmap_top counts upwards while mask rows count downwards: baseline 236 with top 110
      // starts at row 126.
      int oy = baselineY - slot->bitmap_top;
      for (unsigned row = 0; row < bm.rows; ++row) {
        for (unsigned col = 0; col < bm.width; ++col) {
          int mx = ox + static_cast<int>(col), my = oy + static_cast<int>(row);
          if (mx < 0 || my < 0 || mx >= mask.Width() || my >= mask.Height()) continue;
          float v = bm.buffer[row * bm.pitch + col] / 255.0f;
          // The maximum keeps overlapping soft edges from adding up: 0.3 over 0.6 stays 0.6.
          mask.At(mx, my) = std::max(mask.At(mx, my), v);
        }
      }
    }
    pen += slot->advance.x / 64.0 + tracking;
  }
}

GlyphBox Font::Box(char c, int pixelSize) const {
  FT_Face face = impl_->face;
  FT_Set_Pixel_Sizes(face, 0, pixelSize);
  GlyphBox box;
  // Light hinting matches DrawText's hinted mode, so the box fits what that draws; a failed load
  // returns an all-zero box.
  if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_TARGET_LIGHT | FT_LOAD_RENDER) != 0) {
    return box;
  }
  FT_GlyphSlot slot = face->glyph;
  box.left = slot->bitmap_left;
  box.right = slot->bitmap_left + static_cast<int>(slot->bitmap.width);
  box.top = slot->bitmap_top;
  box.bottom = slot->bitmap_top - static_cast<int>(slot->bitmap.rows);
  return box;
}

}  // namespace artgen
