// Fonts: the system picks the installed face (font_lookup.h), FreeType rasterises it, each font
// caches its glyphs.
#include "platform/core/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H

#include <array>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/core/font_lookup.h"
#include "platform/files.h"

namespace {

constexpr int kFirstUncachedCodePoint = 256;  // Latin-1 glyphs sit in a table, the rest in a map
constexpr int kDefaultFontPixels = 16;
constexpr char kDefaultFamily[] = "sans-serif";

}  // namespace

namespace core {

// A FreeType face of one font file, shared by every font made from that file: the file is
// opened and mapped once, whatever the number of sizes the game asks for.
struct SharedFace {
  FT_Face face = nullptr;
  // The file's bytes, where the system handed them over instead of a path; FreeType reads
  // them for as long as the face lives (the face is done before they go).
  std::vector<uint8_t> bytes;

  SharedFace() = default;
  SharedFace(const SharedFace&) = delete;
  SharedFace& operator=(const SharedFace&) = delete;
  ~SharedFace() {
    if (face != nullptr) FT_Done_Face(face);
  }
};

struct Face {
  uint64_t serial = 0;  // the number its handles carry
  std::shared_ptr<SharedFace> shared;
  FT_Size size = nullptr;  // this font's own size on the shared face
  bool embolden = false;
  FontInfo info;
  mutable std::array<std::unique_ptr<Glyph>, kFirstUncachedCodePoint> latin;
  mutable std::unordered_map<char32_t, std::unique_ptr<Glyph>> others;

  Face() = default;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  ~Face() {
    if (size != nullptr) FT_Done_Size(size);
  }
};

namespace {

FT_Library freetype = nullptr;
std::array<std::unique_ptr<Face>, kFontSlotLimit> slots;
std::unique_ptr<Face> defaultFont;
bool defaultFontTried = false;
// The faces open now, by file and face index; a face closes with the last font made from it.
std::map<std::pair<std::string, int>, std::weak_ptr<SharedFace>> openFaces;
// The serial of the last font made. Never reset, not even when the font system is released,
// so that no handle ever names a later font.
uint64_t lastSerial = 0;

// Releases everything when the process ends without shutdown (tests and tools). Defined after
// the fonts so that it runs before their destructors. Fontconfig links its patterns by offsets
// that leak checkers cannot follow, so only an explicit release keeps them quiet.
struct ReleaseAtExit {
  ReleaseAtExit() = default;
  ReleaseAtExit(const ReleaseAtExit&) = delete;
  ReleaseAtExit& operator=(const ReleaseAtExit&) = delete;
  ~ReleaseAtExit() { ReleaseFontSystem(); }
} releaseAtExit;

FT_Library FreeType() {
  if (freetype == nullptr && FT_Init_FreeType(&freetype) != 0) freetype = nullptr;
  return freetype;
}

// FreeType measures in 1/64 pixel.
int CeilPixels(FT_Pos value) { return static_cast<int>((value + 63) >> 6); }
int RoundPixels(FT_Pos value) { return static_cast<int>((value + 32) >> 6); }

// The face of the choice, opened from its file or from the bytes handed over.
std::shared_ptr<SharedFace> OpenFace(FT_Library library, FontChoice& choice) {
  std::weak_ptr<SharedFace>& known = openFaces[{choice.source, choice.index}];
  if (std::shared_ptr<SharedFace> open = known.lock()) return open;
  auto face = std::make_shared<SharedFace>();
  FT_Error error = 0;
  if (choice.bytes.empty()) {
    error = FT_New_Face(library, choice.source.c_str(), choice.index, &face->face);
  } else {
    face->bytes = std::move(choice.bytes);
    error = FT_New_Memory_Face(library, face->bytes.data(), static_cast<FT_Long>(face->bytes.size()),
                               choice.index, &face->face);
  }
  if (error != 0) {
    face->face = nullptr;
    return nullptr;
  }
  known = face;
  return face;
}

std::unique_ptr<Face> MakeFont(const std::string& family, int pixelSize, bool bold) {
  if (pixelSize <= 0) return nullptr;
  FT_Library library = FreeType();
  if (library == nullptr) return nullptr;
  FontChoice choice;
  if (!LookUpFont(family, pixelSize, bold, choice)) return nullptr;

  auto font = std::make_unique<Face>();
  font->serial = ++lastSerial;
  font->info.requestedFamily = family;
  font->info.family = choice.family;
  font->info.file = choice.source;
  font->embolden = choice.embolden;
  font->info.bold = choice.boldFace || choice.embolden;

  if (font->info.file.empty()) return nullptr;
  font->shared = OpenFace(library, choice);
  if (font->shared == nullptr) return nullptr;
  if (FT_New_Size(font->shared->face, &font->size) != 0) {
    font->size = nullptr;
    return nullptr;
  }
  if (FT_Activate_Size(font->size) != 0 ||
      FT_Set_Pixel_Sizes(font->shared->face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
    return nullptr;
  font->info.pixelSize = pixelSize;
  const FT_Size_Metrics& metrics = font->size->metrics;
  font->info.metrics.ascender = CeilPixels(metrics.ascender);
  font->info.metrics.descender = CeilPixels(-metrics.descender);
  font->info.metrics.lineHeight = font->info.metrics.ascender + font->info.metrics.descender;
  return font;
}

// Copies FreeType's rendered bitmap into the glyph as 8-bit coverage.
void CopyBitmap(const FT_Bitmap& bitmap, Glyph& glyph) {
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return;
  if (bitmap.buffer == nullptr || bitmap.width == 0 || bitmap.rows == 0) return;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.height = static_cast<int>(bitmap.rows);
  glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
  const bool grey = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
  const int greyLevels = grey && bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
  for (int row = 0; row < glyph.height; ++row) {
    const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    uint8_t* dst = glyph.coverage.data() + static_cast<size_t>(row) * glyph.width;
    for (int col = 0; col < glyph.width; ++col) {
      if (grey) {
        dst[col] = static_cast<uint8_t>(src[col] * 255 / greyLevels);
      } else {
        dst[col] = (src[col >> 3] & (0x80 >> (col & 7))) != 0 ? 255 : 0;
      }
    }
  }
}

std::unique_ptr<Glyph> Rasterise(const Face& font, char32_t codePoint) {
  auto glyph = std::make_unique<Glyph>();
  FT_Face face = font.shared->face;
  // The face is shared: its glyphs come in the size of whichever font is active.
  if (FT_Activate_Size(font.size) != 0) return glyph;
  const FT_UInt index = FT_Get_Char_Index(face, codePoint);
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) return glyph;
  FT_GlyphSlot slot = face->glyph;
  if (font.embolden) FT_GlyphSlot_Embolden(slot);
  glyph->advance = RoundPixels(slot->advance.x);
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
    return glyph;
  }
  glyph->left = slot->bitmap_left;
  glyph->top = slot->bitmap_top;
  CopyBitmap(slot->bitmap, *glyph);
  return glyph;
}

}  // namespace

const Face* FindFont(Font font) {
  if (font.serial == 0) return nullptr;
  if (defaultFont != nullptr && defaultFont->serial == font.serial) return defaultFont.get();
  for (const auto& slot : slots) {
    if (slot != nullptr && slot->serial == font.serial) return slot.get();
  }
  return nullptr;
}

const Glyph* GlyphFor(const Face* face, char32_t codePoint) {
  if (face == nullptr) return nullptr;
  std::unique_ptr<Glyph>& cached = codePoint < static_cast<char32_t>(kFirstUncachedCodePoint)
                                       ? face->latin[codePoint]
                                       : face->others[codePoint];
  if (cached == nullptr) cached = Rasterise(*face, codePoint);
  return cached.get();
}

Font DefaultFont() {
  if (!defaultFontTried) {
    defaultFontTried = true;
    defaultFont = MakeFont(kDefaultFamily, kDefaultFontPixels, false);
  }
  return defaultFont != nullptr ? Font(defaultFont->serial) : Font{};
}

FontMetrics MetricsOf(const Face* face) { return face != nullptr ? face->info.metrics : FontMetrics{}; }

FontMetrics MetricsOf(Font font) { return MetricsOf(FindFont(font)); }

bool DescribeFont(Font font, FontInfo& out) {
  const Face* face = FindFont(font);
  if (face == nullptr) return false;
  out = face->info;
  return true;
}

void ReleaseFontSystem() {
  FreeAllFonts();
  defaultFont.reset();
  defaultFontTried = false;
  openFaces.clear();
  if (freetype != nullptr) FT_Done_FreeType(freetype);
  freetype = nullptr;
  ReleaseFontLookup();
}

}  // namespace core

int LoadFont(int fontSlot, std::u16string_view family, int size, int style) {
  if (fontSlot < 0 || fontSlot >= core::kFontSlotLimit) return 0;
  auto& slot = core::slots[static_cast<size_t>(fontSlot)];
  slot.reset();
  slot = core::MakeFont(Utf16ToUtf8(family), core::PixelSizeForPoints(size), (style & kFontBold) != 0);
  return slot != nullptr ? 1 : 0;
}

Font FontHandle(int fontSlot) {
  if (fontSlot < 0 || fontSlot >= core::kFontSlotLimit) return {};
  const auto& slot = core::slots[static_cast<size_t>(fontSlot)];
  return slot != nullptr ? Font(slot->serial) : Font{};
}

void FreeAllFonts() {
  for (auto& slot : core::slots) slot.reset();
}
