// Text layout: UTF-16 decoding and line advances.
#include "platform/core/text.h"

#include "platform/core/font.h"

namespace core {
namespace {

// Decodes UTF-16 one code point at a time and sums glyph advances over a line. NextCodePoint moves
// the caller's position, so the loop in TextAdvance has no increment of its own.
bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

char32_t NextCodePoint(std::u16string_view text, size_t& pos) {
  const char16_t unit = text[pos++];
  if (IsHighSurrogate(unit)) {
    if (pos < text.size() && IsLowSurrogate(text[pos])) {
      const char16_t low = text[pos++];
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
    }
    // Only the high half is consumed, so the unit after it is still decoded on its own.
    return kReplacementCharacter;
  }
  if (IsLowSurrogate(unit)) return kReplacementCharacter;
  return unit;
}

int64_t TextAdvance(const Face* face, std::u16string_view text) {
  if (face == nullptr) return 0;
  int64_t advance = 0;
  for (size_t pos = 0; pos < text.size();) {
    const Glyph* glyph = GlyphFor(face, NextCodePoint(text, pos));
    if (glyph != nullptr) advance += glyph->advance;
  }
  return advance;
}

int64_t TextAdvance(Font font, std::u16string_view text) { return TextAdvance(FindFont(font), text); }

}  // namespace core
