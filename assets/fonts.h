// The font slot table: two families, sizes 8 to 24 points, normal and bold.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int kFontSlotCount = 68;

// The slot of a family ("Runica" base 0, "Arial" base 34), size and weight.
constexpr int FontSlotFor(int familyBase, int size, bool bold) {
  return familyBase + 2 * (size - 8) + (bold ? 1 : 0);
}

// Fills all 68 slots; always 0.
int32_t LoadFonts();
