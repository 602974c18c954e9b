// The name-entry scene: which key takes a click, what it shows, and how its results reach the
// name buffer through the main loop.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assets/fonts.h"
#include "assets/sprite_catalogue.h"
#include "platform/core/compositor.h"
#include "platform/core/sprite_store.h"
#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/sprites.h"
#include "scenes/name_entry.h"
#include "shell/frame.h"
#include "shell/screen.h"
#include "tests/support/game_fixture.h"
#include "tests/support/golden.h"

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// Pointer positions whose painted dot lies on one element only.
struct Spot {
  int x;
  int y;
};
constexpr Spot kBackKey = {110, 105};
constexpr Spot kKeyA = {260, 200};
constexpr Spot kKeyU = {610, 250};
constexpr Spot kKeyUCorner = {620, 260};  // the dot on U's lower right corner
constexpr Spot kKeyZ = {860, 250};
constexpr Spot kKeySmallA = {260, 300};
constexpr Spot kKeySmallZ = {860, 350};
constexpr Spot kKeyB = {310, 200};
constexpr Spot kKeyC = {360, 200};
constexpr Spot kKeyD = {410, 200};
// The erase key's lower left part, clear of its text.
constexpr Spot kEraseKey = {583, 400};
constexpr Spot kSaveKey = {743, 400};
constexpr Spot kNowhere = {500, 600};

constexpr int kButtonSprite = 27;
constexpr int kButtonHoverSprite = 29;
constexpr int kCursorSprite = 20;
constexpr int kTextFont = 42;
constexpr int kHeadingFont = 43;

// The key picture (normal look) of letter k.
constexpr int LetterSprite(int k) { return 47 + 4 * k; }
constexpr int LetterQuad(int k) { return 48 + 4 * k; }

// Input events start in presentation `at`; the scene sees the click or the Escape release in
// frame at + kSeenAfter (down in two polls, then up).
constexpr int kSeenAfter = 3;

std::string Line(int at, const std::string& event) {
  return "frame " + std::to_string(at) + " " + event + "\n";
}

std::string MoveTo(int at, Spot spot) {
  return Line(at, "moveto " + std::to_string(spot.x) + " " + std::to_string(spot.y));
}

std::string Click(int at, Spot spot) {
  return MoveTo(at, spot) + Line(at, "down") + Line(at + 2, "up");
}

std::string Escape(int at) { return Line(at, "esc-down") + Line(at + 2, "esc-up"); }

uint32_t At(const std::vector<uint32_t>& frame, int x, int y) {
  return frame[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)];
}

bool Bright(uint32_t pixel) {
  return std::min({(pixel >> 16) & 0xFFu, (pixel >> 8) & 0xFFu, pixel & 0xFFu}) >= 200;
}

// A sprite pixel as 0xAARRGGBB.
uint32_t SpritePixel(const core::SpritePixels& sprite, int x, int y) {
  const uint8_t* p = sprite.rgba + 4 * (static_cast<size_t>(y) * sprite.width + x);
  return (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

// Whether the picture of `spriteId` lies at (x, y): every fully opaque pixel of its first
// `rows` rows shows in the frame with its own colour.
::testing::AssertionResult PictureAt(const std::vector<uint32_t>& frame, int spriteId, int x,
                                     int y, int rows = 1 << 20) {
  core::SpritePixels sprite;
  if (!core::AccessSpritePixels(spriteId, sprite))
    return ::testing::AssertionFailure() << "no sprite " << spriteId;
  int opaque = 0;
  for (int sy = 0; sy < std::min(rows, sprite.height); ++sy) {
    for (int sx = 0; sx < sprite.width; ++sx) {
      const uint32_t p = SpritePixel(sprite, sx, sy);
      if (p >> 24 != 0xFF) continue;
      ++opaque;
      if (At(frame, x + sx, y + sy) != (p & 0xFFFFFFu))
        return ::testing::AssertionFailure()
               << "sprite " << spriteId << " pixel (" << sx << "," << sy << ") not at (" << x
               << "," << y << ")";
    }
  }
  if (opaque == 0)
    return ::testing::AssertionFailure() << "sprite " << spriteId << " has no opaque pixel";
  return ::testing::AssertionSuccess();
}

// A button's look at its corner, judged by its top rows, which lie above its text.
::testing::AssertionResult ButtonAt(const std::vector<uint32_t>& frame, int spriteId, Point at) {
  return PictureAt(frame, spriteId, at.x, at.y, 4);
}

// Letter k at position i of the name bar.
::testing::AssertionResult LetterOnBar(const std::vector<uint32_t>& frame, int k, size_t i) {
  return PictureAt(frame, LetterSprite(k), Layout.letterX[i], Layout.letterY);
}

// No near-white pixel in the rectangle [x0, x1) x [y0, y1): no text there.
::testing::AssertionResult NoTextIn(const std::vector<uint32_t>& frame, int x0, int y0, int x1,
                                    int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (Bright(At(frame, x, y)))
        return ::testing::AssertionFailure() << "bright pixel at (" << x << "," << y << ")";
  return ::testing::AssertionSuccess();
}

// The scenes draw white text on dark elements. The expected text is drawn alone, white on
// black, into the display (which it overwrites); over the text's line plus a margin, each pixel
// it covers almost fully must be near-white in the frame and each pixel it (nearly) leaves
// uncovered must not be. Partly covered pixels are not judged: their value depends on what
// lies under the text.
::testing::AssertionResult TextAt(const std::vector<uint32_t>& frame, int x, int y, int font,
                                  std::u16string_view text) {
  ClearDisplay(0);
  BeginDrawing(ScreenCanvas());
  SetTransparentText(1);
  SetDrawingFont(FontHandle(font));
  const int end = DrawText(x, y, text);
  EndDrawing();
  const std::vector<uint32_t> alone = headless::CaptureFrame();
  int covered = 0;
  for (int py = y - 2; py < y + 22; ++py) {
    for (int px = x - 2; px < std::min(end + 20, kScreenWidth); ++px) {
      const uint32_t coverage = (At(alone, px, py) >> 16) & 0xFFu;
      const bool shown = Bright(At(frame, px, py));
      if (coverage >= 230) {
        ++covered;
        if (!shown)
          return ::testing::AssertionFailure() << "text missing at (" << px << "," << py << ")";
      } else if (coverage <= 100 && shown) {
        return ::testing::AssertionFailure() << "stray text pixel at (" << px << "," << py << ")";
      }
    }
  }
  if (covered < 20) return ::testing::AssertionFailure() << "the text has almost no ink";
  return ::testing::AssertionSuccess();
}

class NameEntryTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    OpenScene();
  }

  // Start-up as far as the scenes need it; also starts a second run within one test.
  static void StartGame() {
    headless::Reset();
    ResetMainLoop();
    InitSettings();
    InitLayout();
    InitCaptions();
    OpenScene();
  }

  static void SetLetters(std::initializer_list<int> keys) {
    NameBuffer.letterCount = 0;
    for (int k : keys)
      NameBuffer.letterQuad[static_cast<size_t>(NameBuffer.letterCount++)] = LetterQuad(k);
  }

  // Runs the scene with the script until it returns, keeping the picture of frame `shown`.
  static std::vector<uint32_t> RunAndCapture(const std::string& script, int shown,
                                             int32_t* result = nullptr) {
    std::vector<uint32_t> frame;
    headless::LoadScript(script);
    headless::SetFrameHook([&](int n) {
      if (n == shown + 1) frame = headless::CaptureFrame();
    });
    const int32_t r = RunNameEntry();
    if (result) *result = r;
    headless::SetFrameHook(nullptr);
    return frame;
  }

 private:
  static void OpenScene() {
    StartScreen();
  }
};

TEST_F(NameEntryTest, EachKeyGivesItsResult) {
  struct Case {
    const char* name;
    Spot spot;
    std::initializer_list<int> letters;
    bool escapeToo;   // Escape released in the frame that sees the click
    int32_t result;
  };
  const Case cases[] = {
      {"back", kBackKey, {}, false, 1},
      {"A", kKeyA, {}, false, 2},
      {"U", kKeyU, {}, false, 22},
      {"Z", kKeyZ, {}, false, 27},
      {"a", kKeySmallA, {}, false, 28},
      {"z", kKeySmallZ, {}, false, 53},
      {"erase", kEraseKey, {0}, false, 100},
      {"save", kSaveKey, {0}, false, 101},
      {"A with Escape", kKeyA, {1, 2}, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLetters(c.letters);
    const int at = headless::FrameCount() + 1;
    headless::LoadScript(Click(at, c.spot) + (c.escapeToo ? Escape(at) : ""));
    EXPECT_EQ(RunNameEntry(), c.result);
    EXPECT_EQ(headless::FrameCount(), at + kSeenAfter);  // returns in the frame of the click
    EXPECT_EQ(ClickState, Idle);                          // the key took the click
    EXPECT_EQ(NameBuffer.letterCount, static_cast<int32_t>(c.letters.size()));  // only read
  }
}

TEST_F(NameEntryTest, EraseTakesTheClickWhereTheDotTouchesEraseAndSave) {
  // The dot of the pointer at (726, 397) reaches the erase key's right edge and the save key's
  // left edge; erase comes first in the drawing order.
  constexpr Spot kBetween = {726, 397};
  ASSERT_NE(SpritesOverlap(kCursorSprite, kBetween.x, kBetween.y, kButtonSprite,
                           Layout.eraseButton.x, Layout.eraseButton.y), 0);
  ASSERT_NE(SpritesOverlap(kCursorSprite, kBetween.x, kBetween.y, kButtonSprite,
                           Layout.saveButton.x, Layout.saveButton.y), 0);
  SetLetters({0, 1});
  headless::LoadScript(Click(1, kBetween));
  EXPECT_EQ(RunNameEntry(), LetterResultErase);
  EXPECT_EQ(headless::FrameCount(), 1 + kSeenAfter);
  // Both keys look hovered in the frame of the click, the last one drawn; only the first
  // took the click.
  const auto frame = headless::CaptureFrame();
  EXPECT_TRUE(ButtonAt(frame, kButtonHoverSprite, Layout.eraseButton));
  EXPECT_TRUE(ButtonAt(frame, kButtonHoverSprite, Layout.saveButton));
}

TEST_F(NameEntryTest, HiddenEraseAndSaveKeysTakeNoClick) {
  SetLetters({});
  // Clicks where the two keys stand with a letter; then Escape ends the run.
  headless::LoadScript(Click(1, kEraseKey) + Click(5, kSaveKey) + Escape(9));
  EXPECT_EQ(RunNameEntry(), 0);
  EXPECT_EQ(headless::FrameCount(), 9 + kSeenAfter);
}

TEST_F(NameEntryTest, KeyUShowsItsHoverLook) {
  // The same frame twice from a fresh start, once with the pointer on U and once away from
  // it, so the background under the key is the same: where U's normal picture is clear, the
  // hovered frame must show the hovered picture (quad 130) blended over that background.
  const int u = 20;
  const std::string end = Escape(4);
  const auto hovered = RunAndCapture(MoveTo(1, kKeyU) + end, 5);
  StartGame();
  const auto away = RunAndCapture(MoveTo(1, kNowhere) + end, 5);
  ASSERT_FALSE(hovered.empty());
  ASSERT_FALSE(away.empty());

  core::SpritePixels normal;
  core::SpritePixels hover;
  core::SpritePixels cursor;
  ASSERT_TRUE(core::AccessSpritePixels(LetterSprite(u), normal));
  ASSERT_TRUE(core::AccessSpritePixels(LetterSprite(u) + 2, hover));
  ASSERT_TRUE(core::AccessSpritePixels(kCursorSprite, cursor));
  int glow = 0;
  for (int y = 0; y < hover.height; ++y) {
    for (int x = 0; x < hover.width; ++x) {
      // The pointer is drawn over the key with its top-left at the key's corner.
      const bool underPointer =
          x < cursor.width && y < cursor.height && SpritePixel(cursor, x, y) >> 24 != 0;
      if (SpritePixel(normal, x, y) >> 24 != 0 || underPointer) continue;
      const uint32_t background = At(away, kKeyU.x + x, kKeyU.y + y);
      EXPECT_EQ(core::BlendPixel(SpritePixel(hover, x, y), background, 255) & 0xFFFFFFu,
                At(hovered, kKeyU.x + x, kKeyU.y + y))
          << "at (" << x << "," << y << ")";
      if (At(hovered, kKeyU.x + x, kKeyU.y + y) != background) ++glow;
    }
  }
  EXPECT_GT(glow, 10);  // the hovered look does differ there
}

TEST_F(NameEntryTest, EraseAndSaveKeysOnlyWithLetters) {
  struct Case {
    std::initializer_list<int> letters;
    bool shown;
  };
  const Case cases[] = {{{}, false}, {{0}, true}, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letters.size());
    StartGame();
    SetLetters(c.letters);
    const auto frame = RunAndCapture(MoveTo(1, kNowhere) + Escape(2), 3);
    EXPECT_EQ(ButtonAt(frame, kButtonSprite, Layout.eraseButton), c.shown);
    EXPECT_EQ(ButtonAt(frame, kButtonSprite, Layout.saveButton), c.shown);
    if (c.shown) {
      EXPECT_TRUE(TextAt(frame, Layout.eraseText.x, Layout.eraseText.y, kTextFont, u"Löschen"));
      EXPECT_TRUE(TextAt(frame, Layout.saveText.x, Layout.saveText.y, kTextFont, u"Speichern"));
    } else {
      EXPECT_TRUE(NoTextIn(frame, 560, 380, 900, 430));
    }
    // Every letter in use stands on the name bar at its place.
    for (size_t i = 0; i < c.letters.size(); ++i)
      EXPECT_TRUE(LetterOnBar(frame, static_cast<int>(i), i));
  }
}

TEST_F(NameEntryTest, ErasingTheOnlyLetterHidesEraseAndSaveInTheNextFrame) {
  SceneState = NameEntry;
  SetLetters({0});
  std::vector<uint32_t> before;
  std::vector<uint32_t> after;
  headless::LoadScript(Click(1, kEraseKey) + Escape(6));
  headless::SetFrameHook([&](int n) {
    // The picture of frame n - 1: the frame of the click, then the next run's first frame.
    if (n == 1 + kSeenAfter + 1) before = headless::CaptureFrame();
    if (n == 1 + kSeenAfter + 2) after = headless::CaptureFrame();
  });
  MainLoopPass();
  EXPECT_EQ(NameBuffer.letterCount, 0);
  EXPECT_EQ(SceneState, NameEntry);
  MainLoopPass();  // ended by Escape
  EXPECT_EQ(SceneState, SlotMenu);
  ASSERT_FALSE(after.empty());
  // The pointer is on the erase key: its hovered look.
  EXPECT_TRUE(ButtonAt(before, kButtonHoverSprite, Layout.eraseButton));
  EXPECT_TRUE(ButtonAt(before, kButtonSprite, Layout.saveButton));
  EXPECT_TRUE(LetterOnBar(before, 0, 0));
  EXPECT_FALSE(ButtonAt(after, kButtonSprite, Layout.eraseButton));
  EXPECT_FALSE(ButtonAt(after, kButtonSprite, Layout.saveButton));
  EXPECT_FALSE(LetterOnBar(after, 0, 0));
  EXPECT_TRUE(NoTextIn(after, 598, 380, 900, 430));  // right of the pointer
}

TEST_F(NameEntryTest, LeavingDiscardsTheLetters) {
  struct Case {
    const char* name;
    std::string script;  // from presentation 1
  };
  const Case cases[] = {
      {"back key", Click(1, kBackKey)},
      {"Escape", Escape(1)},
      // Escape wins over the letter clicked in the same frame: D is not added.
      {"Escape with a letter click", Click(1, kKeyD) + Escape(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartGame();
    SceneState = NameEntry;
    SetLetters({0, 1, 2});
    headless::LoadScript(c.script);
    MainLoopPass();
    EXPECT_EQ(headless::FrameCount(), 1 + kSeenAfter);
    EXPECT_EQ(SceneState, SlotMenu);
    EXPECT_EQ(NameBuffer.letterCount, 0);
    EXPECT_EQ(BuildProfileName(), u"");
  }
}

TEST_F(NameEntryTest, CaptionsFollowTheLanguageButTheHeadingDoesNot) {
  struct Case {
    const char* name;
    const char16_t* language;
    const char16_t* back;
    const char16_t* erase;
    const char16_t* save;
  };
  const Case cases[] = {{"German", u"German", u"Zurück", u"Löschen", u"Speichern"},
                        {"English", u"English", u"Back", u"Delete", u"Save"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartGame();
    GameSettings.language = c.language;
    InitCaptions();
    SetLetters({0});
    const auto frame = RunAndCapture(MoveTo(1, kNowhere) + Escape(2), 3);
    EXPECT_TRUE(TextAt(frame, Layout.heading.x, Layout.heading.y, kHeadingFont, u"Name ?"));
    EXPECT_TRUE(TextAt(frame, 120, 105, kTextFont, c.back));
    EXPECT_TRUE(TextAt(frame, Layout.eraseText.x, Layout.eraseText.y, kTextFont, c.erase));
    EXPECT_TRUE(TextAt(frame, Layout.saveText.x, Layout.saveText.y, kTextFont, c.save));
  }
}

TEST_F(NameEntryTest, CharacterCountOnlyWhenSwitchedOn) {
  struct Case {
    int32_t showCharacterCount;
    std::initializer_list<int> letters;
    const char16_t* text;  // nullptr: nothing drawn there
  };
  const Case cases[] = {
      {0, {0, 1}, nullptr},
      {1, {}, u"Number of characters: 0"},
      {1, {0, 1, 2}, u"Number of characters: 3"},
      {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, u"Number of characters: 10"},
      {2, {0}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.showCharacterCount << " / " << c.letters.size());
    StartGame();
    GameSettings.showCharacterCount = c.showCharacterCount;
    SetLetters(c.letters);
    const auto frame = RunAndCapture(MoveTo(1, kNowhere) + Escape(2), 3);
    if (c.text) {
      EXPECT_TRUE(TextAt(frame, 10, 10, kTextFont, c.text));
    } else {
      EXPECT_TRUE(NoTextIn(frame, 0, 0, 300, 36));
    }
  }
}

TEST_F(NameEntryTest, EleventhLetterIsIgnored) {
  SceneState = NameEntry;
  std::string script;
  // A .. K, one run each; then one erase.
  for (int k = 0; k < 11; ++k) script += Click(1 + 4 * k, Spot{260 + 50 * k, 200});
  const int eraseAt = 1 + 4 * 11;
  script += Click(eraseAt, kEraseKey);
  headless::LoadScript(script);
  std::vector<uint32_t> full;
  headless::SetFrameHook([&](int n) {
    if (n == eraseAt + 1) full = headless::CaptureFrame();  // the run after the eleventh click
  });
  for (int k = 0; k < 11; ++k) MainLoopPass();
  EXPECT_EQ(NameBuffer.letterCount, 10);
  EXPECT_EQ(BuildProfileName(), u"ABCDEFGHIJ");
  EXPECT_EQ(SceneState, NameEntry);

  MainLoopPass();
  EXPECT_EQ(headless::FrameCount(), eraseAt + kSeenAfter);
  EXPECT_EQ(BuildProfileName(), u"ABCDEFGHI");
  ASSERT_FALSE(full.empty());
  for (size_t i = 0; i < 10; ++i)
    EXPECT_TRUE(LetterOnBar(full, static_cast<int>(i), i)) << i;
  // K would have come next, 15 pixels right of J.
  EXPECT_FALSE(PictureAt(full, LetterSprite(10), Layout.letterX[9] + 15, Layout.letterY));
}

TEST_F(NameEntryTest, SwitchingAwayKeepsTheLetters) {
  SceneState = NameEntry;
  headless::LoadScript(Click(1, kKeyA) + Click(5, kKeyB) +
                       "frame 10 focus-lost\nframe 10 restore\n" + Click(14, kKeyC));
  std::vector<uint32_t> restored;
  headless::SetFrameHook([&](int n) {
    if (n == 12) restored = headless::CaptureFrame();  // the first frame after the return
  });
  for (int pass = 0; pass < 3; ++pass) MainLoopPass();
  EXPECT_EQ(headless::CountCalls("OpenWindow"), 1u);  // it was suspended
  EXPECT_EQ(headless::CountCalls("OpenDisplay"), 2u);
  EXPECT_EQ(SceneState, NameEntry);
  EXPECT_EQ(BuildProfileName(), u"ABC");
  ASSERT_FALSE(restored.empty());
  EXPECT_TRUE(LetterOnBar(restored, 0, 0));
  EXPECT_TRUE(LetterOnBar(restored, 1, 1));
}

TEST_F(NameEntryTest, GoldenFrames) {
  struct Case {
    const char* name;
    std::initializer_list<int> letters;
    Spot pointer;
  };
  // Three letters with the pointer on U; an empty name with the pointer where erase would be.
  const Case cases[] = {{"names-letters-hover", {0, 1, 3}, kKeyUCorner},
                        {"names-empty", {}, kEraseKey}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartGame();
    SetLetters(c.letters);
    const auto frame = RunAndCapture(
MoveTo(1, c.pointer) + Escape(5), 4);
    ASSERT_EQ(frame.size(), static_cast<size_t>(kScreenWidth) * kScreenHeight);
    EXPECT_TRUE(golden::MatchesGolden(frame, c.name));
  }
}

}  // namespace
