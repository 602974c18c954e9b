// LoadSprites: every sprite and quad of the catalogue under its id, the painted pointer, the
// reloads after the display closes, and the pointer's hit behaviour on the real pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "assets/embedded_images.h"
#include "assets/sprite_catalogue.h"
#include "platform/core/sprite_store.h"
#include "platform/display.h"
#include "platform/headless/headless.h"
#include "platform/sprites.h"
#include "shell/settings.h"

namespace {

// Runs LoadSprites against a headless display and compares the resulting sprite store with tables
// written out by hand. The pointer is painted by code and so exists in every build, while the
// pictures come from EmbeddedImages and may be absent, so expectations either adapt to the
// embedded ids or the test skips. Each test starts from the fixture's open display and fresh
// settings, and calls LoadSprites itself, so it can change a setting or close the display around
// that call.
constexpr int kCursorSprite = 20;
constexpr int kCursorQuad = 21;
constexpr int kCatalogueImages = 115;
constexpr int kPictureFlags = QuadCapable | OwnAlpha;

// Quad -> sprite, written out from the catalogue's tables.
std::map<int, int> CatalogueQuads() {
  // Several quads may share one sprite: 3, 5 and 7 all show sprite 0, and 25 and 26 both show 24.
  std::map<int, int> quads = {{3, 0},   {5, 0},   {7, 0},   {9, 8},   {21, 20}, {23, 22},
                              {25, 24}, {26, 24}, {28, 27}, {30, 29}, {32, 31}, {34, 33},
                              {36, 35}, {38, 37}, {40, 39}};
  // Each step adds two letter-key quads, every one showing the sprite numbered one below it. The
  // last step, k = 51, gives 252 -> 251 and 254 -> 253.
  for (int k = 0; k < 52; ++k) {
    quads[48 + 4 * k] = 47 + 4 * k;
    quads[50 + 4 * k] = 49 + 4 * k;
  }
  return quads;
}

// Sprite -> size, from the catalogue's tables (letter keys 20 x 20).
std::map<int, std::pair<int, int>> CatalogueSizes() {
  std::map<int, std::pair<int, int>> sizes = {
      {0, {200, 180}}, {8, {700, 400}},  {20, {16, 16}},  {22, {1280, 768}}, {24, {1280, 768}},
      {27, {150, 30}}, {29, {150, 30}},  {31, {150, 30}}, {33, {50, 15}},    {35, {150, 30}},
      {37, {250, 30}}, {39, {400, 100}}};
  // The odd ids from 47 to 253 are 104 keys. With the 12 entries above that makes 116 sprites: the
  // 115 pictures and the pointer.
  for (int id = 47; id <= 253; id += 2) sizes[id] = {20, 20};
  return sizes;
}

// Returns a copy, so the bytes can still be compared after the sprite has been remade or its
// display closed. A sprite that doesn't exist gives an empty vector.
std::vector<uint8_t> PixelsOf(int spriteId) {
  core::SpritePixels pixels;
  if (!core::AccessSpritePixels(spriteId, pixels)) return {};
  return {pixels.rgba, pixels.rgba + static_cast<size_t>(pixels.width) * pixels.height * 4};
}

class SpriteCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    InitSettings();
    ASSERT_NE(OpenDisplay(1024, 768, 32, u"t", 2, 60), 0);
  }
  void TearDown() override {
    CloseDisplay();
    // Closing the display leaves the quads and their ids in place, so they are freed separately to
    // keep them out of the next test's QuadCount.
    FreeAllQuads();
  }

  static std::set<int> EmbeddedIds() {
    std::set<int> ids;
    for (const EmbeddedImage& image : EmbeddedImages()) ids.insert(image.spriteId);
    return ids;
  }
};

TEST_F(SpriteCatalogueTest, MakesEverySpriteAndBindsEveryQuad) {
  EXPECT_EQ(LoadSprites(), 0);
  const std::set<int> embedded = EmbeddedIds();
  // The extra one is the painted pointer, which has no embedded image.
  EXPECT_EQ(core::SpriteCount(), embedded.size() + 1);
  for (const EmbeddedImage& image : EmbeddedImages()) {
    core::SpritePixels pixels;
    ASSERT_TRUE(core::AccessSpritePixels(image.spriteId, pixels)) << image.spriteId;
    EXPECT_EQ(pixels.flags, kPictureFlags) << image.spriteId;
  }
  size_t bound = 0;
  for (const auto& [quad, sprite] : CatalogueQuads()) {
    // A quad whose picture isn't built in must report -1. The pointer's quad is expected in every
    // build.
    const bool present = sprite == kCursorSprite || embedded.count(sprite) != 0;
    EXPECT_EQ(core::QuadSpriteId(quad), present ? sprite : -1) << "quad " << quad;
    bound += present ? 1 : 0;
  }
  EXPECT_EQ(core::QuadCount(), bound) << "no other quad id is in use";
}

TEST_F(SpriteCatalogueTest, PicturesHaveTheCatalogueSizes) {
  if (EmbeddedImages().size() != kCatalogueImages)
    GTEST_SKIP() << "the pictures are not built in";
  LoadSprites();
  // Together with the size check on each of the 116 table entries, this count leaves no room for a
  // sprite outside the table.
  EXPECT_EQ(core::SpriteCount(), static_cast<size_t>(kCatalogueImages) + 1);
  for (const auto& [sprite, size] : CatalogueSizes()) {
    core::SpritePixels pixels;
    ASSERT_TRUE(core::AccessSpritePixels(sprite, pixels)) << sprite;
    EXPECT_EQ(std::make_pair(pixels.width, pixels.height), size) << "sprite " << sprite;
  }
  EXPECT_EQ(core::QuadCount(), CatalogueQuads().size());
}

TEST_F(SpriteCatalogueTest, RunningTwiceLeavesOneOfEachWithTheSamePictures) {
  LoadSprites();
  const size_t sprites = core::SpriteCount();
  const size_t quads = core::QuadCount();
  std::map<int, std::vector<uint8_t>> before;
  // Pictures that aren't built in are stored as empty vectors and must still be empty after the
  // second load.
  for (const auto& [sprite, size] : CatalogueSizes()) before[sprite] = PixelsOf(sprite);
  LoadSprites();
  EXPECT_EQ(core::SpriteCount(), sprites);
  EXPECT_EQ(core::QuadCount(), quads);
  for (const auto& [sprite, pixels] : before) EXPECT_EQ(PixelsOf(sprite), pixels) << sprite;
}

TEST_F(SpriteCatalogueTest, ClosingTheDisplayAndReloadingRestoresEverything) {
  LoadSprites();
  const size_t sprites = core::SpriteCount();
  const size_t quads = core::QuadCount();
  const std::vector<uint8_t> cursor = PixelsOf(kCursorSprite);
  CloseDisplay();
  EXPECT_EQ(core::SpriteCount(), 0u);
  EXPECT_EQ(core::QuadCount(), quads) << "quads keep their ids";
  EXPECT_EQ(core::QuadSpriteId(kCursorQuad), -1) << "but show nothing";

  LoadSprites();  // with the display closed nothing can be made
  EXPECT_EQ(core::SpriteCount(), 0u);

  ASSERT_NE(OpenDisplay(1024, 768, 32, u"t", 2, 60), 0);
  LoadSprites();
  EXPECT_EQ(core::SpriteCount(), sprites);
  EXPECT_EQ(core::QuadCount(), quads);
  EXPECT_EQ(core::QuadSpriteId(kCursorQuad), kCursorSprite);
  EXPECT_EQ(PixelsOf(kCursorSprite), cursor);
}

TEST_F(SpriteCatalogueTest, PointerSizeComesFromTheSettings) {
  // Set after SetUp, whose InitSettings would overwrite it, and before LoadSprites, which reads it
  // when painting the pointer.
  GameSettings.cursorSize = 20;
  LoadSprites();
  core::SpritePixels pixels;
  ASSERT_TRUE(core::AccessSpritePixels(kCursorSprite, pixels));
  EXPECT_EQ(pixels.width, 20);
  EXPECT_EQ(pixels.height, 20);
  EXPECT_EQ(pixels.flags, QuadCapable);
}

// The pointer: a green disc 11 pixels across (3 to 13) inside a one-pixel light-grey ring
// (2 to 14) around (8, 8), everything else black and so transparent.
TEST_F(SpriteCatalogueTest, PointerIsAGreenDiscInAGreyRing) {
  LoadSprites();
  core::SpritePixels pixels;
  ASSERT_TRUE(core::AccessSpritePixels(kCursorSprite, pixels));
  ASSERT_EQ(pixels.width, 16);
  ASSERT_EQ(pixels.height, 16);
  EXPECT_EQ(pixels.flags, QuadCapable);
  // Rows follow each other without padding, four bytes to a pixel, so (8, 2) starts at byte (2 *
  // 16 + 8) * 4 = 160. The fixed 16 relies on the width asserted above.
  auto at = [&](int x, int y) {
    const uint8_t* p = pixels.rgba + (y * 16 + x) * 4;
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  const std::vector<int> clear = {0, 0, 0, 0};
  const std::vector<int> ring = {200, 200, 200, 255};
  const std::vector<int> dot = {0, 160, 50, 255};
  for (int i = 0; i < 16; ++i) {
    // Along either line through the centre, 0, 1 and 15 are clear, 2 and 14 are ring, and 3 to 13
    // are dot.
    const std::vector<int>& want = i < 2 || i > 14 ? clear : i == 2 || i == 14 ? ring : dot;
    EXPECT_EQ(at(i, 8), want) << "row 8, column " << i;
    EXPECT_EQ(at(8, i), want) << "column 8, row " << i;
  }
  // Points such as (3, 3) lie within the ring's bounding square but about 7.1 pixels from the
  // centre, beyond the ring's 6, so a filled square would fail here.
  const std::pair<int, int> corners[] = {{0, 0}, {15, 0},  {0, 15},  {15, 15}, {2, 2},
                                         {14, 14}, {3, 3}, {13, 13}, {2, 14},  {14, 2}};
  for (const auto& [x, y] : corners)
    EXPECT_EQ(at(x, y), clear) << x << "," << y;
  int painted = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const auto p = at(x, y);
      EXPECT_TRUE(p == clear || p == ring || p == dot) << x << "," << y;
      if (p != clear) {
        ++painted;
        EXPECT_TRUE(x >= 2 && x <= 14 && y >= 2 && y <= 14) << x << "," << y;
        // The centre is pixel 8, not the middle of the 16-pixel picture, so the mirror of x is 16
        // - x: 2 pairs with 14, and 8 with itself.
        EXPECT_EQ(at(16 - x, y), p) << "symmetric about column 8 at " << x << "," << y;
        EXPECT_EQ(at(x, 16 - y), p) << "symmetric about row 8 at " << x << "," << y;
      }
    }
  // Integer arithmetic makes the bound 90. A cross of two one-pixel bars from 2 to 14 would paint
  // only 25.
  EXPECT_GT(painted, 11 * 11 * 3 / 4) << "a disc, not a cross";
}

// Against the real buttons: the pointer's transparent corner never hits, one of its painted
// pixels inside the button's rectangle does.
TEST_F(SpriteCatalogueTest, PointerHitsButtonsOnlyWithItsPaintedDot) {
  LoadSprites();
  for (const int button : {27, 31}) {
    // Without its picture a button has no sprite to test against, so it is passed over.
    if (EmbeddedIds().count(button) == 0) continue;
    SCOPED_TRACE(button);
    const int bx = 100, by = 300;
    // Pointer columns and rows 14 and 15 cover the button's first two columns and rows, and all
    // four of those pointer pixels are clear.
    EXPECT_EQ(SpritesOverlap(kCursorSprite, bx - 14, by - 14, button, bx, by), 0)
        << "only the pointer's transparent corner overlaps";
    // Pointer pixel (14, 8) now falls on (100, 310), the button's column 0, row 10.
    EXPECT_EQ(SpritesOverlap(kCursorSprite, bx - 14, by + 2, button, bx, by), 1)
        << "the ring's right end lies in the button's first column";
    // One pixel further left, only pointer column 15 reaches the button, and nothing is painted
    // there.
    EXPECT_EQ(SpritesOverlap(kCursorSprite, bx - 15, by + 2, button, bx, by), 0)
        << "only the pointer's transparent column overlaps";
    // The pointer covers columns 84 to 99 and the button starts at 100, so the rectangles share no
    // pixel.
    EXPECT_EQ(SpritesOverlap(kCursorSprite, bx - 16, by, button, bx, by), 0) << "edges touch";
    // Here the whole pointer, columns 160 to 175 and rows 305 to 320, lies inside the 150 x 30
    // button.
    EXPECT_EQ(SpritesOverlap(kCursorSprite, bx + 60, by + 5, button, bx, by), 1);
  }
}

}  // namespace
