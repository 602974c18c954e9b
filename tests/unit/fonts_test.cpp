// The font slot table and LoadFont: families, sizes, weights, slot range and replacement.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "assets/fonts.h"
#include "platform/core/font.h"
#include "platform/display.h"
#include "platform/drawing.h"
#include "platform/headless/headless.h"

namespace {

constexpr int kRunicaBase = 0;
constexpr int kArialBase = 34;

class FontsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadFonts(); }
  static void TearDownTestSuite() {
    FreeAllFonts();
    ReleaseDrawing();
  }
  void SetUp() override {
    headless::Reset();
    ASSERT_NE(OpenDisplay(1024, 768, 32, u"t", 2, 60), 0);
  }

  static core::FontInfo Describe(int slot) {
    core::FontInfo info;
    EXPECT_TRUE(core::DescribeFont(FontHandle(slot), info)) << "slot " << slot << " is empty";
    return info;
  }

  // Rows from the topmost to the bottommost lit pixel of text drawn in mode 1 on black.
  static int InkHeight(Font font, std::u16string_view text) {
    ClearDisplay(0);
    EXPECT_NE(BeginDrawing(ScreenCanvas()), 0);
    SetTransparentText(1);
    SetDrawingFont(font);
    DrawText(100, 100, text);
    EndDrawing();
    const std::vector<uint32_t> frame = headless::CaptureFrame();
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < 768; ++y) {
      for (int x = 0; x < 1024; ++x) {
        if (frame[static_cast<size_t>(y) * 1024 + x] != 0) {
          if (top < 0) top = y;
          bottom = y;
        }
      }
    }
    return top < 0 ? 0 : bottom - top + 1;
  }
};

struct SlotCase {
  int slot;
  const char* family;
  int points;
  bool bold;
};

const SlotCase kSlotCases[] = {
    {0, "Runica", 8, false},  {1, "Runica", 8, true},   {17, "Runica", 16, true},
    {33, "Runica", 24, true}, {34, "Arial", 8, false},  {42, "Arial", 12, false},
    {43, "Arial", 12, true},  {66, "Arial", 24, false}, {67, "Arial", 24, true},
};

TEST_F(FontsTest, SlotsHoldTheirFamilySizeAndWeight) {
  for (const SlotCase& c : kSlotCases) {
    SCOPED_TRACE("slot " + std::to_string(c.slot));
    const int base = std::string(c.family) == "Arial" ? kArialBase : kRunicaBase;
    EXPECT_EQ(FontSlotFor(base, c.points, c.bold), c.slot);
    const core::FontInfo info = Describe(c.slot);
    EXPECT_EQ(info.requestedFamily, c.family);
    EXPECT_EQ(info.pixelSize, (c.points * 96 + 36) / 72);
    EXPECT_EQ(info.bold, c.bold);
    EXPECT_FALSE(info.family.empty());
    // A file fontconfig chose (Linux), or the face Windows' font mapper chose, whose bytes it
    // handed over without a path.
    EXPECT_TRUE(std::filesystem::exists(info.file) || info.file.starts_with("gdi:" + info.family + ":"))
        << info.file;
    EXPECT_GE(info.metrics.lineHeight, info.pixelSize);
  }
}

TEST_F(FontsTest, EverySlotIsFilledAndNoneBeyond) {
  for (int slot = 0; slot < kFontSlotCount; ++slot) EXPECT_NE(FontHandle(slot), nullptr) << slot;
  EXPECT_EQ(FontHandle(kFontSlotCount), nullptr);
  EXPECT_EQ(FontHandle(-1), nullptr);
  EXPECT_EQ(LoadFont(kFontSlotCount, u"Arial", 12), 0);
  EXPECT_EQ(LoadFont(-1, u"Arial", 12), 0);
  EXPECT_EQ(FontHandle(kFontSlotCount), nullptr);
}

// Arial resolves to its metric twin, so Arial text keeps Arial's widths.
TEST_F(FontsTest, ArialResolvesToItsMetricTwin) {
  EXPECT_EQ(Describe(42).family, "Liberation Sans");
  EXPECT_EQ(Describe(43).family, "Liberation Sans");
}

// 12 points at 96 dpi: a 16-pixel em. Arial's capitals are 0.716 em high, so an "H" drawn at a
// 16-pixel em is 11 or 12 pixels tall (a 16-pixel line height would give about 9).
TEST_F(FontsTest, TwelvePointSlotsGiveSixteenPixelCharacters) {
  for (int slot : {42, 43}) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    EXPECT_EQ(Describe(slot).pixelSize, 16);
    const int h = InkHeight(FontHandle(slot), u"H");
    EXPECT_GE(h, 11);
    EXPECT_LE(h, 12);
  }
}

TEST_F(FontsTest, BoldSlotsUseABoldFace) {
  core::FontInfo normal = Describe(42);
  core::FontInfo bold = Describe(43);
  EXPECT_NE(normal.file, bold.file);
  EXPECT_FALSE(normal.bold);
  EXPECT_TRUE(bold.bold);
}

TEST_F(FontsTest, LoadingIntoATakenSlotReplacesItsFont) {
  constexpr int kSlot = 40;  // "Arial" 11 normal
  ASSERT_EQ(Describe(kSlot).pixelSize, 15);
  EXPECT_EQ(LoadFont(kSlot, u"Arial", 20, kFontBold), 1);
  const core::FontInfo replaced = Describe(kSlot);
  EXPECT_EQ(replaced.pixelSize, 27);
  EXPECT_TRUE(replaced.bold);

  // A size that makes no font leaves the slot empty, not holding the old font.
  EXPECT_EQ(LoadFont(kSlot, u"Arial", 0), 0);
  EXPECT_EQ(FontHandle(kSlot), nullptr);
  EXPECT_EQ(LoadFont(kSlot, u"Arial", -12), 0);
  EXPECT_EQ(FontHandle(kSlot), nullptr);

  EXPECT_EQ(LoadFont(kSlot, u"Arial", 11), 1);
  EXPECT_EQ(Describe(kSlot).pixelSize, 15);
}

TEST_F(FontsTest, UnknownOrOddFamiliesFallBackToAnInstalledFont) {
  constexpr int kSlot = 2;
  for (std::u16string_view family : {std::u16string_view(u"No Such Family \u00c4\u00d6"),
                                     std::u16string_view(u""),
                                     std::u16string_view(u"\xD800 broken")}) {
    EXPECT_EQ(LoadFont(kSlot, family, 9), 1);
    EXPECT_FALSE(Describe(kSlot).family.empty());
  }
  LoadFonts();
  EXPECT_EQ(Describe(kSlot).requestedFamily, "Runica");
}

// A handle names one font for good. Reloading its slot again and again (the allocator may
// well put a new font where an old one lay) never lets an old handle name the new font: a
// pass given one keeps the font it had, and the handle describes nothing. Releasing the
// whole font system and loading again does not bring old handles back either.
TEST_F(FontsTest, AHandleKeptAcrossReloadingNamesNoFontAnyMore) {
  // "Arial" 8 normal, 11 pixels: narrower than the default font (16 pixels) whichever family
  // the system takes for that (on Windows the same as for Arial).
  constexpr int kSlot = 34;
  constexpr int kReloads = 32;
  const auto advanceWith = [](Font font) {
    EXPECT_NE(BeginDrawing(ScreenCanvas()), 0);
    SetDrawingFont(font);
    const int end = DrawText(0, 0, u"Mm");
    EndDrawing();
    return end;
  };
  const int defaultAdvance = advanceWith(nullptr);
  ASSERT_NE(advanceWith(FontHandle(kSlot)), defaultAdvance);

  std::vector<Font> earlier;
  for (int reload = 0; reload < kReloads; ++reload) {
    earlier.push_back(FontHandle(kSlot));
    ASSERT_EQ(LoadFont(kSlot, u"Arial", 8), 1);
    ASSERT_NE(advanceWith(FontHandle(kSlot)), defaultAdvance);
    for (const Font old : earlier) {
      EXPECT_NE(old, FontHandle(kSlot));
      EXPECT_EQ(advanceWith(old), defaultAdvance) << "reload " << reload;
      core::FontInfo info;
      EXPECT_FALSE(core::DescribeFont(old, info));
    }
  }

  const Font beforeRelease = FontHandle(kSlot);
  ReleaseDrawing();
  ASSERT_EQ(LoadFonts(), 0);
  EXPECT_NE(FontHandle(kSlot), beforeRelease);
  EXPECT_EQ(advanceWith(beforeRelease), defaultAdvance);
}

// The fonts belong to the run, not to the display: closing it keeps them.
TEST_F(FontsTest, FontsSurviveClosingTheDisplay) {
  const Font before = FontHandle(43);
  CloseDisplay();
  ASSERT_NE(OpenDisplay(1024, 768, 32, u"t", 2, 60), 0);
  EXPECT_EQ(FontHandle(43), before);
}

TEST_F(FontsTest, FreeAllFontsEmptiesEverySlot) {
  FreeAllFonts();
  for (int slot = 0; slot < kFontSlotCount; ++slot) EXPECT_EQ(FontHandle(slot), nullptr) << slot;
  EXPECT_EQ(LoadFonts(), 0);
  EXPECT_NE(FontHandle(67), nullptr);
}

// Shutdown releases FreeType and fontconfig; a later start-up makes every font again.
TEST_F(FontsTest, FontsCanBeLoadedAgainAfterTheDrawingSystemWasReleased) {
  const int before = InkHeight(FontHandle(42), u"H");
  ReleaseDrawing();
  EXPECT_EQ(FontHandle(42), nullptr);
  EXPECT_EQ(LoadFonts(), 0);
  EXPECT_EQ(Describe(42).pixelSize, 16);
  EXPECT_EQ(InkHeight(FontHandle(42), u"H"), before);
}

}  // namespace
