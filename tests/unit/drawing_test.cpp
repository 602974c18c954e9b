// Filled circles and painting on sprites: the pointer's disc and ring, small and huge radii,
// clipping, and a sprite pass ending in the transparent-colour rule.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assets/fonts.h"
#include "platform/core/display_state.h"
#include "platform/core/sprite_store.h"
#include "platform/display.h"
#include "platform/drawing.h"
#include "platform/headless/headless.h"
#include "platform/sprites.h"

namespace {

// Paints circles and text inside a BeginDrawing and EndDrawing pass, then checks the raw result in
// memory: framebuffer words for the screen, RGBA bytes for sprites. The screen tests clear to
// black first, so a nonzero word means a painted pixel, and they read only after the pass has
// ended. One painting helper and one character picture serve both a screen test and a sprite test,
// so the two targets are held to the same shape.
constexpr int kW = core::kScreenWidth;
constexpr int kH = core::kScreenHeight;
constexpr uint32_t kRingColour = Rgb(200, 200, 200);
constexpr uint32_t kDiscColour = Rgb(0, 160, 50);
// The even size leaves no middle pixel. The centre is taken as 16 / 2 = 8, so the radius 6 circle
// spans 2 to 14, with two blank columns on the left and one on the right.
constexpr int kCursorSize = 16;

// The pointer as painted at (0, 0): 'o' ring, '#' disc, '.' untouched.
const char* const kCursorPicture[kCursorSize] = {
    "................",  //
    "................",  //
    ".......ooo......",  //
    ".....oo###oo....",  //
    "....o#######o...",  //
    "...o#########o..",  //
    "...o#########o..",  //
    "..o###########o.",  //
    "..o###########o.",  //
    "..o###########o.",  //
    "...o#########o..",  //
    "...o#########o..",  //
    "....o#######o...",  //
    ".....oo###oo....",  //
    ".......ooo......",  //
    "................",  //
};

using PixelSet = std::set<std::pair<int, int>>;

class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    // A fatal failure in SetUp keeps the test body from running, which matters because the helpers
    // index the framebuffer without checking that a display is open.
    ASSERT_NE(OpenDisplay(kW, kH, 32, u"t", 2, 60), 0);
  }

  // Rows are kW words apart and nothing is range-checked, so callers must stay on the screen. The
  // result is in framebuffer format and has to be compared with PixelFromRgb(colour), not with the
  // Rgb value itself.
  static uint32_t Pixel(int x, int y) { return core::Framebuffer()[static_cast<size_t>(y) * kW + x]; }

  // Pixels of the colour inside the box (x0, y0) + size.
  static PixelSet PixelsOf(uint32_t rgb, int x0, int y0, int size) {
    PixelSet set;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // Only exact colour matches count. Coordinates are stored relative to the box, so a set
        // taken at (300, 200) can be compared directly with the cells of the picture.
        if (Pixel(x0 + x, y0 + y) == core::PixelFromRgb(rgb)) set.insert({x, y});
      }
    }
    return set;
  }

  // Scans the whole screen, and so finds stray pixels outside the box that PixelsOf looks at. The
  // count means something only after ClearDisplay(0).
  static int CountNonBlack() {
    int n = 0;
    const uint32_t* fb = core::Framebuffer();
    for (size_t i = 0; i < static_cast<size_t>(kW) * kH; ++i) n += fb[i] != 0 ? 1 : 0;
    return n;
  }

  // The cursor painting of the sprite catalogue, on any target.
  static void PaintCursor(DrawTarget target, int x0, int y0) {
    // The assertion leaves only this helper, not the test that called it; the caller's comparisons
    // still run on the unpainted target.
    ASSERT_NE(BeginDrawing(target), 0);
    SetTransparentText(1);
    // The order matters: the grey circle of radius 6 is solid, and the green one of radius 5 then
    // covers all but its outermost pixels. Drawn the other way round, grey would hide the green
    // completely.
    DrawCircle(x0 + kCursorSize / 2, y0 + kCursorSize / 2, kCursorSize / 2 - 2, kRingColour);
    DrawCircle(x0 + kCursorSize / 2, y0 + kCursorSize / 2, kCursorSize / 2 - 3, kDiscColour);
    EndDrawing();
  }

  static PixelSet PictureCells(char mark) {
    PixelSet set;
    for (int y = 0; y < kCursorSize; ++y) {
      for (int x = 0; x < kCursorSize; ++x) {
        // The picture is indexed row first, but cells are stored as (x, y) to match PixelsOf.
        if (kCursorPicture[y][x] == mark) set.insert({x, y});
      }
    }
    return set;
  }
};

TEST_F(DrawingTest, CursorPaintingGivesTheDiscInsideAClosedOnePixelRing) {
  ClearDisplay(0);
  PaintCursor(ScreenCanvas(), 300, 200);
  const PixelSet ring = PixelsOf(kRingColour, 300, 200, kCursorSize);
  const PixelSet disc = PixelsOf(kDiscColour, 300, 200, kCursorSize);
  EXPECT_EQ(ring, PictureCells('o'));
  EXPECT_EQ(disc, PictureCells('#'));
  // A pixel has one colour, so the two sets cannot overlap; equal totals therefore prove that
  // nothing else on the screen was lit.
  EXPECT_EQ(CountNonBlack(), static_cast<int>(ring.size() + disc.size()));

  // The disc spans columns and rows 3 to 13, the ring 2 to 14.
  auto span = [](const PixelSet& s, bool columns) {
    // With these start values an empty set yields (INT_MAX, INT_MIN), which fails the comparisons
    // below instead of passing unnoticed.
    int lo = INT_MAX, hi = INT_MIN;
    for (auto [x, y] : s) {
      lo = std::min(lo, columns ? x : y);
      hi = std::max(hi, columns ? x : y);
    }
    return std::make_pair(lo, hi);
  };
  EXPECT_EQ(span(disc, true), std::make_pair(3, 13));
  EXPECT_EQ(span(disc, false), std::make_pair(3, 13));
  EXPECT_EQ(span(ring, true), std::make_pair(2, 14));
  EXPECT_EQ(span(ring, false), std::make_pair(2, 14));

  // Closed: no disc pixel shares an edge with the outside. One pixel wide: every ring pixel
  // shares an edge with the disc.
  const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (auto [x, y] : disc) {
    for (auto& s : steps) {
      const std::pair<int, int> n{x + s[0], y + s[1]};
      // The sum is 1 when the neighbour is disc or ring and 0 when it is neither, which would be a
      // gap in the ring.
      EXPECT_TRUE(disc.count(n) + ring.count(n) == 1) << x << "," << y;
    }
  }
  for (auto [x, y] : ring) {
    bool touches = false;
    for (auto& s : steps) touches |= disc.count({x + s[0], y + s[1]}) == 1;
    EXPECT_TRUE(touches) << x << "," << y;
  }
}

TEST_F(DrawingTest, RadiusOneIsTheCentrePixelAndSmallerRadiiDrawNothing) {
  ClearDisplay(0);
  ASSERT_NE(BeginDrawing(ScreenCanvas()), 0);
  DrawCircle(500, 400, 1, kRingColour);
  DrawCircle(600, 400, 0, kRingColour);
  DrawCircle(700, 400, -3, kRingColour);
  // INT_MIN has no positive counterpart in int, so a radius check that negates its input would
  // overflow here. The final count of 1 covers all the calls together.
  DrawCircle(800, 400, INT_MIN, kRingColour);
  EndDrawing();
  EXPECT_EQ(Pixel(500, 400), core::PixelFromRgb(kRingColour));
  EXPECT_EQ(CountNonBlack(), 1);
}

// Each radius reaches exactly radius pixels along the axes and stays symmetric.
TEST_F(DrawingTest, DiscsReachTheirRadiusAlongTheAxes) {
  for (int radius : {2, 3, 4, 7, 12, 50}) {
    SCOPED_TRACE("radius " + std::to_string(radius));
    ClearDisplay(0);
    ASSERT_NE(BeginDrawing(ScreenCanvas()), 0);
    DrawCircle(400, 300, radius, kDiscColour);
    EndDrawing();
    const uint32_t on = core::PixelFromRgb(kDiscColour);
    EXPECT_EQ(Pixel(400 + radius, 300), on);
    EXPECT_EQ(Pixel(400 - radius, 300), on);
    EXPECT_EQ(Pixel(400, 300 + radius), on);
    EXPECT_EQ(Pixel(400, 300 - radius), on);
    // The reach is bounded from both sides: for radius 2, x = 402 is lit and x = 403 is black.
    EXPECT_EQ(Pixel(400 + radius + 1, 300), 0u);
    EXPECT_EQ(Pixel(400 + radius, 300 + radius), 0u);  // the square's corner is outside
    for (int dy = -radius; dy <= radius; ++dy) {
      for (int dx = -radius; dx <= radius; ++dx) {
        EXPECT_EQ(Pixel(400 + dx, 300 + dy), Pixel(400 - dx, 300 + dy));
        // Swapping dx and dy mirrors across the diagonal. Together with the left-right check
        // above, this also implies top-bottom symmetry, so all eight octants must agree.
        EXPECT_EQ(Pixel(400 + dx, 300 + dy), Pixel(400 + dy, 300 + dx));
      }
    }
  }
}

TEST_F(DrawingTest, ShapesAreFilledInBothModes) {
  ClearDisplay(0);
  ASSERT_NE(BeginDrawing(ScreenCanvas()), 0);
  DrawCircle(100, 100, 6, kDiscColour);
  EndDrawing();
  const PixelSet opaqueMode = PixelsOf(kDiscColour, 90, 90, 20);
  ClearDisplay(0);
  ASSERT_NE(BeginDrawing(ScreenCanvas()), 0);
  SetTransparentText(1);
  DrawCircle(100, 100, 6, kDiscColour);
  EndDrawing();
  EXPECT_EQ(PixelsOf(kDiscColour, 90, 90, 20), opaqueMode);
  // Proves the circle is filled and that the sets compared above are not both empty: the picture's
  // radius 6 circle has 121 pixels, while an outline alone would have far fewer than 100.
  EXPECT_GT(opaqueMode.size(), 100u);
}

TEST_F(DrawingTest, CirclesAreClippedAtTheEdges) {
  struct Case {
    int x, y, radius;
    int expectLitX, expectLitY;  // a pixel the disc must cover, or -1
  };
  // The extreme rows probe the bounds arithmetic. INT_MIN + INT_MAX is -1, so that disc ends just
  // short of the screen, while INT_MAX + 10 does not fit in an int. The disc at -3 with radius 5
  // reaches x = 2 and must light column 0.
  const Case cases[] = {
      {0, 0, 5, 0, 0},
      {kW - 1, kH - 1, 5, kW - 1, kH - 1},
      {-3, 100, 5, 0, 100},
      {512, 384, INT_MAX, 0, 0},  // covers the screen without overflowing
      {INT_MIN, INT_MIN, INT_MAX, -1, -1},
      {INT_MAX, 0, 10, -1, -1},
      {-20, -20, 5, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " r" + std::to_string(c.radius));
    ClearDisplay(0);
    ASSERT_NE(BeginDrawing(ScreenCanvas()), 0);
    DrawCircle(c.x, c.y, c.radius, kDiscColour);
    EndDrawing();
    if (c.expectLitX >= 0) {
      EXPECT_EQ(Pixel(c.expectLitX, c.expectLitY), core::PixelFromRgb(kDiscColour));
    } else {
      EXPECT_EQ(CountNonBlack(), 0);
    }
  }
  ClearDisplay(0);
  ASSERT_NE(BeginDrawing(ScreenCanvas()), 0);
  DrawCircle(512, 384, INT_MAX, kDiscColour);
  EndDrawing();
  // The table checks a single pixel for the huge radius; this counts a whole square of side kH, so
  // gaps between rows or columns would show.
  EXPECT_EQ(PixelsOf(kDiscColour, 0, 0, kH).size(), static_cast<size_t>(kH) * kH);
}

// The pointer sprite painted as the catalogue does: ring and disc opaque, the rest transparent.
TEST_F(DrawingTest, PaintingASpriteAppliesItsTransparentColour) {
  constexpr int kCursorSprite = 20;
  ASSERT_TRUE(CreateSprite(kCursorSprite, kCursorSize, kCursorSize, QuadCapable));
  ASSERT_EQ(SpriteCanvas(kCursorSprite).kind, DrawTarget::Sprite);
  PaintCursor(SpriteCanvas(kCursorSprite), 0, 0);

  core::SpritePixels pixels;
  ASSERT_TRUE(core::AccessSpritePixels(kCursorSprite, pixels));
  ASSERT_EQ(pixels.width, kCursorSize);
  ASSERT_EQ(pixels.height, kCursorSize);
  for (int y = 0; y < kCursorSize; ++y) {
    for (int x = 0; x < kCursorSize; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      // Four bytes per pixel and no padding between rows: (5, 2) starts at byte (2 * 16 + 5) * 4 =
      // 148, with its alpha at byte 151.
      const uint8_t* p = pixels.rgba + (static_cast<size_t>(y) * kCursorSize + x) * 4;
      const char mark = kCursorPicture[y][x];
      const uint32_t expected = mark == 'o' ? kRingColour : mark == '#' ? kDiscColour : 0;
      EXPECT_EQ(Rgb(p[0], p[1], p[2]), expected);
      EXPECT_EQ(p[3], mark == '.' ? 0 : 255);
    }
  }
}

// Anti-aliased text on a black sprite: its grey edge pixels become fully opaque, the black
// between the glyphs transparent.
TEST_F(DrawingTest, TextOnASpriteIsOpaqueWhereverItPainted) {
  constexpr int kSprite = 400;
  LoadFonts();
  ASSERT_TRUE(CreateSprite(kSprite, 60, 24, QuadCapable));
  ASSERT_NE(BeginDrawing(SpriteCanvas(kSprite)), 0);
  SetTransparentText(1);
  SetDrawingFont(FontHandle(42));
  DrawText(2, 2, u"Wo");
  EndDrawing();

  core::SpritePixels pixels;
  ASSERT_TRUE(core::AccessSpritePixels(kSprite, pixels));
  int white = 0, grey = 0, clear = 0;
  for (int i = 0; i < pixels.width * pixels.height; ++i) {
    const uint8_t* p = pixels.rgba + static_cast<size_t>(i) * 4;
    if (p[0] == 0 && p[1] == 0 && p[2] == 0) {
      EXPECT_EQ(p[3], 0);
      ++clear;
    } else {
      EXPECT_EQ(p[3], 255);
      (p[0] == 255 ? white : grey) += 1;
    }
  }
  // Without these three checks a blank sprite would pass the loop, being black and transparent
  // throughout, and so would text without grey edges.
  EXPECT_GT(white, 0);
  EXPECT_GT(grey, 0);
  EXPECT_GT(clear, 0);
}

// Text at any position on a small sprite stays inside its pixels.
TEST_F(DrawingTest, SpritePaintingIsClippedToTheSprite) {
  constexpr int kSprite = 401;
  LoadFonts();
  ASSERT_TRUE(CreateSprite(kSprite, 5, 3, QuadCapable));
  ASSERT_NE(BeginDrawing(SpriteCanvas(kSprite)), 0);
  SetDrawingFont(FontHandle(67));
  // The positions straddle the 5 by 3 sprite: x = 4 and y = 2 are its last column and row, x = 5
  // is the first column outside, and the rest start before it or far beyond it.
  for (int x : {-40, -3, 0, 2, 4, 5, 100}) {
    for (int y : {-40, -3, 0, 2, 4, 100}) {
      DrawText(x, y, u"Wg\u00c4", Rgb(255, 255, 0));
      DrawCircle(x, y, 9, Rgb(0, 0, 255));
    }
  }
  EndDrawing();
  core::SpritePixels pixels;
  ASSERT_TRUE(core::AccessSpritePixels(kSprite, pixels));
  // Pixel (0, 0) lies under several discs, including the one centred on it, and blue is not the
  // transparent black. An alpha of 255 shows that clipping did not suppress the painting inside.
  EXPECT_EQ(pixels.rgba[3], 255);
}

}  // namespace
