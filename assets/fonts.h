// The font slot table: two families, sizes 8 to 24 points, normal and bold.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int kFontSlotCount = 68;

// The first slot of each family.
constexpr int RunicaBase = 0;
constexpr int ArialBase = 34;

// The slot of a family, size (8 to 24 points) and weight.
constexpr int FontSlotFor(int familyBase, int size, bool bold) {
  return familyBase + 2 * (size - 8) + (bold ? 1 : 0);
}

// The scenes' fonts: "Arial" 12 bold for headings, "Arial" 12 for everything else.
constexpr int HeadingFontSlot = FontSlotFor(ArialBase, 12, true);
constexpr int TextFontSlot = FontSlotFor(ArialBase, 12, false);

// Fills all 68 slots; always 0.
int32_t LoadFonts();
