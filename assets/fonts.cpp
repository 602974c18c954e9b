// The font slot table: "Runica" and "Arial", every size from 8 to 24 points, normal and bold.
#include "assets/fonts.h"

#include <string_view>

#include "platform/drawing.h"

namespace {

struct FontFamily {
  std::u16string_view name;
  int base;
};

constexpr FontFamily kFamilies[] = {{u"Runica", RunicaBase}, {u"Arial", ArialBase}};
constexpr int kSmallestSize = 8;
constexpr int kLargestSize = 24;

static_assert(FontSlotFor(ArialBase, kLargestSize, true) == kFontSlotCount - 1);

}  // namespace

int32_t LoadFonts() {
  for (const FontFamily& family : kFamilies) {
    for (int size = kSmallestSize; size <= kLargestSize; ++size) {
      const int slot = FontSlotFor(family.base, size, false);
      LoadFont(slot, family.name, size);
      LoadFont(slot + 1, family.name, size, kFontBold);
    }
  }
  return 0;
}
