// Text drawing passes on the frame: boxes, transparency, defaults, advances, non-ASCII text,
// clipping, a missing display, and the order of text among quad batches.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "assets/fonts.h"
#include "platform/core/display_state.h"
#include "platform/core/font.h"
#include "platform/core/text.h"
#include "platform/display.h"
#include "platform/drawing.h"
#include "platform/headless/headless.h"
#include "platform/sprites.h"

namespace {

constexpr int kW = core::kScreenWidth;
constexpr int kH = core::kScreenHeight;
constexpr int kHeadingSlot = 43;
constexpr int kTextSlot = 42;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBackground = Rgb(30, 60, 90);

struct Box {
  int left, top, right, bottom;  // right and bottom excluded
};

class TextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadFonts(); }
  void SetUp() override {
    headless::Reset();
    ASSERT_NE(OpenDisplay(kW, kH, 32, u"t", 2, 60), 0);
  }

  static uint32_t Pixel(int x, int y) { return core::Framebuffer()[static_cast<size_t>(y) * kW + x]; }

  static std::vector<uint32_t> Frame() {
    const uint32_t* fb = core::Framebuffer();
    return {fb, fb + static_cast<size_t>(kW) * kH};
  }

  // The smallest box holding every pixel that differs from `background`; empty when none.
  static Box InkBox(uint32_t background) {
    Box box{kW, kH, 0, 0};
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        if (Pixel(x, y) == background) continue;
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
    }
    return box;
  }

  static int Count(const Box& box, uint32_t pixel) {
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x) n += Pixel(x, y) == pixel ? 1 : 0;
    }
    return n;
  }

  // One screen pass drawing text with the slot's font; returns DrawText's result.
  static int DrawOnScreen(int x, int y, std::u16string_view text, int mode, int slot = kTextSlot) {
    EXPECT_NE(BeginDrawing(ScreenCanvas()), 0);
    if (mode == 1) SetTransparentText(1);
    SetDrawingFont(FontHandle(slot));
    const int end = DrawText(x, y, text);
    EndDrawing();
    return end;
  }
};

TEST_F(TextTest, ModeZeroDrawsTheTextOnABlackBoxModeOneOnlyTheGlyphs) {
  const std::u16string text = u"Hallo";
  const core::FontMetrics metrics = core::MetricsOf(FontHandle(kTextSlot));

  ClearDisplay(kBackground);
  const int end = DrawOnScreen(100, 200, text, 0);
  const Box box{100, 200, end, 200 + metrics.lineHeight};
  const Box painted = InkBox(core::PixelFromRgb(kBackground));
  EXPECT_EQ(painted.left, box.left);
  EXPECT_EQ(painted.top, box.top);
  EXPECT_EQ(painted.right, box.right);
  EXPECT_EQ(painted.bottom, box.bottom);
  EXPECT_EQ(Count(box, core::PixelFromRgb(kBackground)), 0);
  EXPECT_GT(Count(box, 0), (end - 100) * metrics.lineHeight / 2);  // mostly box
  EXPECT_GT(Count(box, kWhite), 0);                                // solid strokes are white

  ClearDisplay(kBackground);
  EXPECT_EQ(DrawOnScreen(100, 200, text, 1), end);
  const Box ink = InkBox(core::PixelFromRgb(kBackground));
  EXPECT_GE(ink.left, box.left);
  EXPECT_GE(ink.top, box.top);
  EXPECT_LE(ink.right, box.right);
  EXPECT_LE(ink.bottom, box.bottom);
  EXPECT_EQ(Count(box, 0), 0);  // no box: nothing black between the glyphs
  EXPECT_GT(Count(box, core::PixelFromRgb(kBackground)), (end - 100) * metrics.lineHeight / 2);
  EXPECT_GT(Count(box, kWhite), 0);
}

TEST_F(TextTest, TextTakesTheGivenColourOrTheFrontColour) {
  ClearDisplay(0);
  ASSERT_NE(BeginDrawing(ScreenCanvas()), 0);
  SetTransparentText(1);
  SetDrawingFont(FontHandle(kHeadingSlot));
  DrawText(10, 10, u"I", Rgb(200, 100, 50));
  EndDrawing();
  EXPECT_GT(Count({0, 0, 200, 100}, 0xC86432), 0);
  EXPECT_EQ(Count({0, 0, 200, 100}, kWhite), 0);
}

// The first pass changes mode and font; the second must again draw white text on black boxes
// in the default font.
TEST_F(TextTest, ASecondPassStartsFromTheDefaults) {
  const std::u16string text = u"Mm";
  const int defaultAdvance = static_cast<int>(core::TextAdvance(core::DefaultFont(), text));
  const int bigAdvance = static_cast<int>(core::TextAdvance(FontHandle(67), text));
  ASSERT_NE(defaultAdvance, bigAdvance);

  ClearDisplay(kBackground);
  ASSERT_NE(BeginDrawing(ScreenCanvas()), 0);
  SetTransparentText(1);
  SetDrawingFont(FontHandle(67));
  EXPECT_EQ(DrawText(50, 50, text), 50 + bigAdvance);
  EndDrawing();

  ClearDisplay(kBackground);
  ASSERT_NE(BeginDrawing(ScreenCanvas()), 0);
  EXPECT_EQ(DrawText(50, 50, text), 50 + defaultAdvance);
  EndDrawing();
  const Box box{50, 50, 50 + defaultAdvance, 50 + core::MetricsOf(core::DefaultFont()).lineHeight};
  EXPECT_EQ(Count(box, core::PixelFromRgb(kBackground)), 0);
  EXPECT_GT(Count(box, 0), 0);
  EXPECT_GT(Count(box, kWhite), 0);
}

TEST_F(TextTest, DrawTextReturnsTheXAfterTheText) {
  const Font font = FontHandle(kTextSlot);
  const std::u16string texts[] = {u"", u"S", u"Sp", u"Spi", u"Spiel 1", u"Spiel 1 Zur\u00fcck"};
  int previous = INT_MIN;
  for (const std::u16string& text : texts) {
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    ClearDisplay(0);
    ASSERT_NE(BeginDrawing(ScreenCanvas()), 0);
    SetDrawingFont(font);
    const int end = DrawText(300, 40, text);
    EXPECT_EQ(DrawText(300, 80, text, Rgb(1, 2, 3)), end);
    EndDrawing();
    EXPECT_EQ(end, 300 + core::TextAdvance(font, text));
    EXPECT_GT(end, previous);
    previous = end;
  }
  // The glyphs follow one another: "AV" is as wide as "A" then "V".
  EXPECT_EQ(core::TextAdvance(font, u"AV"), core::TextAdvance(font, u"A") + core::TextAdvance(font, u"V"));
}

TEST_F(TextTest, EmptyTextDrawsNothingAndReturnsX) {
  ClearDisplay(kBackground);
  const std::vector<uint32_t> before = Frame();
  EXPECT_EQ(DrawOnScreen(123, 45, u"", 0), 123);
  EXPECT_EQ(Frame(), before);
}

// Each marked letter has ink above its plain letter's top, and is drawn, not a missing glyph.
TEST_F(TextTest, UmlautsAreDrawnWithTheirMarks) {
  struct Pair {
    std::u16string_view plain, marked;
  };
  const Pair pairs[] = {{u"A", u"\u00c4"}, {u"O", u"\u00d6"}, {u"U", u"\u00dc"},
                        {u"a", u"\u00e4"}, {u"o", u"\u00f6"}, {u"u", u"\u00fc"}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(std::string(1, static_cast<char>(p.plain[0])));
    ClearDisplay(0);
    DrawOnScreen(200, 200, p.plain, 1);
    const Box plain = InkBox(0);
    ClearDisplay(0);
    DrawOnScreen(200, 200, p.marked, 1);
    const Box marked = InkBox(0);
    EXPECT_LT(marked.top, plain.top - 1);
    EXPECT_EQ(marked.bottom, plain.bottom);
  }
  // The captions in full: "Zurück" differs from "Zuruck" only above the u.
  ClearDisplay(0);
  const int end = DrawOnScreen(200, 200, u"Zur\u00fcck", 1);
  const std::vector<uint32_t> marked = Frame();
  ClearDisplay(0);
  EXPECT_EQ(DrawOnScreen(200, 200, u"Zuruck", 1), end);
  EXPECT_NE(Frame(), marked);
}

TEST_F(TextTest, Utf16IsDecodedIntoCodePoints) {
  struct Case {
    std::u16string text;
    std::u32string codePoints;
  };
  const Case cases[] = {
      {u"L\u00f6schen", U"L\u00f6schen"},
      {u"\xD83D\xDE00!", U"\U0001F600!"},   // a surrogate pair is one code point
      {u"a\xD83D", U"a\uFFFD"},              // high surrogate at the end
      {u"\xD83Dx", U"\uFFFDx"},              // high surrogate before a plain unit
      {u"\xDE00\xD83D", U"\uFFFD\uFFFD"},    // low before high: two unpaired halves
      {u"\xD83D\xD83D\xDE00", U"\uFFFD\U0001F600"},
  };
  for (const Case& c : cases) {
    std::u32string decoded;
    for (size_t pos = 0; pos < c.text.size();) decoded += core::NextCodePoint(c.text, pos);
    EXPECT_EQ(decoded, c.codePoints);
  }
}

TEST_F(TextTest, TextWithSurrogatesOrUnknownCharactersIsDrawn) {
  for (std::u16string_view text : {std::u16string_view(u"\xD83D\xDE00 ok"),
                                   std::u16string_view(u"\xDC00\xD800"),
                                   std::u16string_view(u"\uFFFF\u0000\u4E2D")}) {
    ClearDisplay(0);
    const int end = DrawOnScreen(10, 10, text, 0);
    EXPECT_GT(end, 10);
    EXPECT_EQ(end, 10 + core::TextAdvance(FontHandle(kTextSlot), text));
  }
}

// Text partly or wholly off the screen is cut at the edges; nothing outside is written.
TEST_F(TextTest, TextIsClippedAtTheScreenEdges) {
  const std::u16string text = u"Speichern";
  const int advance = static_cast<int>(core::TextAdvance(FontHandle(kTextSlot), text));
  struct Case {
    int x, y;
    int cornerX, cornerY;  // a screen corner the box must cover, or -1
  };
  const Case cases[] = {
      {-5, -5, 0, 0},
      {kW - 3, kH - 3, kW - 1, kH - 1},
      {-advance + 2, kH - 2, 0, kH - 1},
      {-advance, 100, -1, -1},
      {kW, 100, -1, -1},
      {100, kH, -1, -1},
      {INT_MIN, INT_MIN, -1, -1},
      {INT_MIN / 2, 0, -1, -1},
      {0, INT_MAX - 3, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    ClearDisplay(kBackground);
    EXPECT_EQ(DrawOnScreen(c.x, c.y, text, 0), c.x + advance);
    if (c.cornerX >= 0) {
      EXPECT_NE(Pixel(c.cornerX, c.cornerY), core::PixelFromRgb(kBackground));
    } else {
      EXPECT_EQ(InkBox(core::PixelFromRgb(kBackground)).right, 0);
    }
  }
  // The end saturates instead of wrapping.
  ClearDisplay(kBackground);
  EXPECT_EQ(DrawOnScreen(INT_MAX - 3, 0, text, 0), INT_MAX);
}

TEST_F(TextTest, NothingIsDrawnWithoutADisplay) {
  // Closed display.
  CloseDisplay();
  std::vector<uint32_t> before = Frame();
  EXPECT_EQ(BeginDrawing(ScreenCanvas()), 0);
  SetTransparentText(1);
  SetDrawingFont(FontHandle(kTextSlot));
  EXPECT_EQ(DrawText(10, 10, u"Spiel"), 10);
  DrawCircle(50, 50, 10, Rgb(255, 0, 0));
  EndDrawing();
  EXPECT_EQ(Frame(), before);

  // Open but lost (the player switched away).
  ASSERT_NE(OpenDisplay(kW, kH, 32, u"t", 2, 60), 0);
  core::SetDisplayActive(false);
  before = Frame();
  EXPECT_EQ(BeginDrawing(ScreenCanvas()), 0);
  EXPECT_EQ(DrawText(10, 10, u"Spiel"), 10);
  DrawCircle(50, 50, 10, Rgb(255, 0, 0));
  EndDrawing();
  EXPECT_EQ(Frame(), before);

  // Lost while a pass is open: the pass draws nothing more, though positions still advance.
  core::SetDisplayActive(true);
  ASSERT_NE(BeginDrawing(ScreenCanvas()), 0);
  SetDrawingFont(FontHandle(kTextSlot));
  core::SetDisplayActive(false);
  EXPECT_EQ(DrawText(10, 10, u"Spiel"), 10 + core::TextAdvance(FontHandle(kTextSlot), u"Spiel"));
  EndDrawing();
  EXPECT_EQ(Frame(), before);
}

TEST_F(TextTest, CallsOutsideAPassOrOnNoTargetDoNothing) {
  ClearDisplay(kBackground);
  const std::vector<uint32_t> before = Frame();
  EXPECT_EQ(DrawText(10, 10, u"Spiel"), 10);
  DrawCircle(50, 50, 10, Rgb(255, 0, 0));
  EXPECT_EQ(BeginDrawing(DrawTarget{}), 0);
  EXPECT_EQ(DrawText(10, 10, u"Spiel"), 10);
  EXPECT_EQ(SpriteCanvas(9999).kind, DrawTarget::None);
  EXPECT_EQ(BeginDrawing(SpriteCanvas(9999)), 0);
  EXPECT_EQ(DrawText(10, 10, u"Spiel"), 10);
  EndDrawing();
  EndDrawing();
  EXPECT_EQ(Frame(), before);
}

// A handle kept across the reloading of its slot names a freed font; the pass keeps its font.
TEST_F(TextTest, AStaleFontHandleIsIgnored) {
  const Font stale = FontHandle(kTextSlot);
  ASSERT_EQ(LoadFont(kTextSlot, u"Arial", 12), 1);
  ASSERT_NE(BeginDrawing(ScreenCanvas()), 0);
  SetDrawingFont(stale);
  EXPECT_EQ(DrawText(0, 0, u"Mm"), core::TextAdvance(core::DefaultFont(), u"Mm"));
  SetDrawingFont(FontHandle(kTextSlot));
  SetDrawingFont(nullptr);  // none keeps the font
  EXPECT_EQ(DrawText(0, 0, u"Mm"), core::TextAdvance(FontHandle(kTextSlot), u"Mm"));
  // Reloading the slot in the middle of a pass falls back to the default font.
  ASSERT_EQ(LoadFont(kTextSlot, u"Arial", 12), 1);
  EXPECT_EQ(DrawText(0, 0, u"Mm"), core::TextAdvance(core::DefaultFont(), u"Mm"));
  EndDrawing();
}

// A red square quad, opaque everywhere: the sprite painted by a drawing pass.
class TextOverQuadsTest : public TextTest {
 protected:
  static constexpr int kSprite = 300;
  static constexpr int kQuad = 301;
  static constexpr int kSize = 40;
  static constexpr uint32_t kRed = 0xFF0000;

  void SetUp() override {
    TextTest::SetUp();
    ASSERT_TRUE(CreateSprite(kSprite, kSize, kSize, QuadCapable));
    ASSERT_NE(BeginDrawing(SpriteCanvas(kSprite)), 0);
    DrawCircle(kSize / 2, kSize / 2, kSize, Rgb(255, 0, 0));
    EndDrawing();
    ASSERT_TRUE(CreateQuad(kQuad, kSprite));
  }
};

TEST_F(TextOverQuadsTest, TextLiesOverTheQuadsBeforeAndUnderTheBatchAfter) {
  ClearDisplay(0);
  ASSERT_NE(BeginQuadBatch(), 0);
  DrawQuad(kQuad, 100, 100, 255);
  ASSERT_NE(BeginDrawing(ScreenCanvas()), 0);
  SetTransparentText(1);
  SetDrawingFont(FontHandle(kHeadingSlot));
  DrawText(104, 104, u"H");
  EndDrawing();
  const Box square{100, 100, 100 + kSize, 100 + kSize};
  EXPECT_GT(Count(square, kWhite), 0);
  EXPECT_GT(Count(square, kRed), 0);

  ASSERT_NE(BeginQuadBatch(), 0);
  DrawQuad(kQuad, 100, 100, 255);
  EndQuadBatch();
  EXPECT_EQ(Count(square, kRed), kSize * kSize);
}

// Quads count only inside a batch: ScreenCanvas ends the open one, so a quad drawn after it
// (without a new BeginQuadBatch) does not appear.
TEST_F(TextOverQuadsTest, ScreenCanvasEndsTheQuadBatch) {
  ClearDisplay(0);
  ASSERT_NE(BeginQuadBatch(), 0);
  DrawQuad(kQuad, 0, 0, 255);
  ScreenCanvas();
  DrawQuad(kQuad, 200, 0, 255);
  EXPECT_EQ(Count({0, 0, kSize, kSize}, kRed), kSize * kSize);
  EXPECT_EQ(Count({200, 0, 200 + kSize, kSize}, 0), kSize * kSize);
}

}  // namespace
