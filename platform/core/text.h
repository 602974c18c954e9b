// Text layout for the drawing passes: UTF-16 decoding and the advance of a line of text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/drawing.h"

namespace core {

// The replacement character stands for an unpaired surrogate.
constexpr char32_t kReplacementCharacter = 0xFFFD;

// Reads the code point at text[pos] and moves pos past it (past both halves of a surrogate
// pair). pos must be below text.size().
char32_t NextCodePoint(std::u16string_view text, size_t& pos);

struct Face;

// Pixels the pen moves while drawing the text in the font: the sum of the glyph advances.
// 0 for no font or an empty text.
int64_t TextAdvance(const Face* face, std::u16string_view text);
int64_t TextAdvance(Font font, std::u16string_view text);

}  // namespace core
