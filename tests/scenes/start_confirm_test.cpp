// The start confirmation: the chosen slot's card in slot 1's row, its two exits and the
// English captions, on the headless backend.
#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <vector>

#include "assets/fonts.h"
#include "assets/sprite_catalogue.h"
#include "platform/drawing.h"
#include "platform/input.h"
#include "profiles/profile_store.h"
#include "scenes/start_confirm.h"
#include "shell/frame.h"
#include "shell/screen.h"
#include "tests/support/file_bytes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/golden.h"

namespace {

constexpr int kHeadingFont = 43;
constexpr int kTextFont = 42;
constexpr Point kCardLabel{120, 105};
// Pointer positions whose painted dot lies on the back button, and far from every element.
constexpr Point kOnBackButton{170, 305};
constexpr Point kAway{700, 600};
// Escape goes down and up late enough for frame kShownFrame to be captured first.
constexpr int kShownFrame = 20;

// Bright pixels of the white text; the card, tabs and background stay darker than this.
bool IsInk(uint32_t pixel) {
  const uint32_t r = (pixel >> 16) & 0xFF;
  const uint32_t g = (pixel >> 8) & 0xFF;
  const uint32_t b = pixel & 0xFF;
  return r >= 200 && g >= 200 && b >= 200;
}

// Horizontal extent of the ink within a box, as [first, last] columns; first > last when none.
struct InkSpan {
  int first = 1 << 20;
  int last = -1;
  bool Empty() const { return first > last; }
};

InkSpan InkIn(const std::vector<uint32_t>& frame, int x0, int y0, int x1, int y1) {
  InkSpan span;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (IsInk(frame[static_cast<size_t>(y) * golden::kWidth + static_cast<size_t>(x)])) {
        span.first = std::min(span.first, x);
        span.last = std::max(span.last, x);
      }
  return span;
}

class StartConfirmTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartScreen();
    slotNames = {u"Al", u"Borindrake", u"Cyra"};
  }

  // Width of the text in a font, as DrawText advances over it.
  static int TextWidth(int fontSlot, std::u16string_view text) {
    BeginDrawing(ScreenCanvas());
    SetDrawingFont(FontHandle(fontSlot));
    const int end = DrawText(0, 0, text);
    EndDrawing();
    return end;
  }

  // Runs the scene with the pointer at `pointer` and Escape released soon after the frame
  // kShownFrame of this run; returns that frame's picture.
  static std::vector<uint32_t> ShownCard(Point pointer) {
    const int base = headless::FrameCount();  // script frames count from the start of the test
    const int shown = base + kShownFrame;
    headless::LoadScript("frame " + std::to_string(base + 1) + " moveto " +
                         std::to_string(pointer.x) + " " + std::to_string(pointer.y) + "\n" +
                         "frame " + std::to_string(shown) + " esc-down\n" + "frame " +
                         std::to_string(shown + 2) + " esc-up\n");
    std::vector<uint32_t> frame;
    headless::SetFrameHook([&](int n) {
      if (n == shown + 1) frame = headless::CaptureFrame();
    });
    EXPECT_EQ(RunStartConfirm(), 0);
    headless::SetFrameHook(nullptr);
    return frame;
  }

  // Expects the ink of one text line to start at x and to be as wide as the text.
  static void ExpectTextAt(const std::vector<uint32_t>& frame, Point at, int right, int fontSlot,
                           std::u16string_view text) {
    constexpr int kLineHeight = 20;
    constexpr int kGlyphSlack = 3;  // side bearings of the first and last glyph
    const InkSpan span = InkIn(frame, at.x - kGlyphSlack, at.y, right, at.y + kLineHeight);
    ASSERT_FALSE(span.Empty());
    EXPECT_LE(span.first, at.x + kGlyphSlack);
    const int width = TextWidth(fontSlot, text);
    EXPECT_GE(span.last, at.x + width - 1 - kGlyphSlack);
    EXPECT_LE(span.last, at.x + width - 1 + kGlyphSlack);
  }

  // Ink boxes of the four texts, each ending before the next picture edge to its right.
  static constexpr int kHeadingRight = 400;
  static constexpr int kLabelRight = 225;  // the small tab begins at 227
  static constexpr int kBackRight = 245;   // the button's border at 248
  static constexpr int kNameRight = 490;   // the panel's border at 497
};

TEST_F(StartConfirmTest, ChosenSlotShownInTheFirstRow) {
  currentSlotLabel = Captions.slotLabel2;
  const std::vector<uint32_t> frame = ShownCard(kAway);
  ASSERT_EQ(frame.size(), static_cast<size_t>(golden::kWidth) * golden::kHeight);

  ExpectTextAt(frame, Layout.heading, kHeadingRight, kHeadingFont, u"Spiel starten ?");
  ExpectTextAt(frame, kCardLabel, kLabelRight, kTextFont, u"Spiel 2");
  ExpectTextAt(frame, Layout.copyText, kBackRight, kTextFont, u"Zurück");
  ExpectTextAt(frame, Layout.nameText1, kNameRight, kTextFont, u"Borindrake");
  // Nothing in slot 2's row of the menu.
  EXPECT_TRUE(InkIn(frame, 100, Layout.slotText2.y + 50, 600, Layout.slotText2.y + 70).Empty());
  EXPECT_TRUE(golden::MatchesGolden(frame, "confirm-slot2"));
}

TEST_F(StartConfirmTest, NameFollowsTheLabelByExactComparison) {
  struct Case {
    const char* trace;
    const char16_t* language;
    const char16_t* label;
    const char16_t* name;  // nullptr: no name drawn
  };
  const Case cases[] = {
      {"slot 1", u"German", u"Spiel 1", u"Al"},
      {"slot 3", u"German", u"Spiel 3", u"Cyra"},
      {"English slot 2", u"English", u"Game 2", u"Borindrake"},
      {"English slot 3", u"English", u"Game 3", u"Cyra"},
      {"German label, English set", u"English", u"Spiel 2", nullptr},
      {"other case", u"German", u"spiel 2", nullptr},
      {"no such slot", u"German", u"Spiel 4", nullptr},
      {"empty label", u"German", u"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace);
    GameSettings.language = c.language;
    InitCaptions();
    currentSlotLabel = c.label;
    const std::vector<uint32_t> frame = ShownCard(kAway);
    ASSERT_FALSE(frame.empty());
    const Point name = Layout.nameText1;
    if (c.name) {
      ExpectTextAt(frame, name, kNameRight, kTextFont, c.name);
    } else {
      EXPECT_TRUE(InkIn(frame, name.x - 3, name.y, kNameRight, name.y + 20).Empty());
    }
    // The label is drawn as given, matching or not.
    if (*c.label) ExpectTextAt(frame, kCardLabel, kLabelRight, kTextFont, c.label);
  }
}

TEST_F(StartConfirmTest, EnglishCaptionsOnTheCard) {
  GameSettings.language = u"English";
  InitCaptions();
  currentSlotLabel = Captions.slotLabel1;
  const std::vector<uint32_t> frame = ShownCard(kOnBackButton);
  ASSERT_FALSE(frame.empty());
  ExpectTextAt(frame, Layout.heading, kHeadingRight, kHeadingFont, u"Start Game ?");
  ExpectTextAt(frame, kCardLabel, kLabelRight, kTextFont, u"Game 1");
  ExpectTextAt(frame, Layout.nameText1, kNameRight, kTextFont, u"Al");
  // The pointer's ring begins right of the text.
  ExpectTextAt(frame, Layout.copyText, kOnBackButton.x, kTextFont, u"Back");
  // The hovered back button.
  EXPECT_TRUE(golden::MatchesGolden(frame, "confirm-english-hover"));
}

TEST_F(StartConfirmTest, BackButtonLooksHoveredUnderThePointer) {
  currentSlotLabel = Captions.slotLabel2;
  const std::vector<uint32_t> away = ShownCard(kAway);
  Layout.backgroundScrollA = 0;
  Layout.backgroundScrollB = -1280;
  const std::vector<uint32_t> hovered = ShownCard(kOnBackButton);
  ASSERT_EQ(away.size(), hovered.size());
  // A pixel of the button's face beside its text and away from the pointer.
  const size_t inside = static_cast<size_t>(Layout.copyButton.y + 25) * golden::kWidth +
                        static_cast<size_t>(Layout.copyButton.x + 130);
  EXPECT_NE(away[inside], hovered[inside]);
  // The card above is the same in both.
  const size_t card = static_cast<size_t>(150) * golden::kWidth + 300;
  EXPECT_EQ(away[card], hovered[card]);
}

struct ExitCase {
  const char* name;
  const char* script;
  int32_t result;
  int frames;  // frames run, the last one being the one that saw the exit
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class StartConfirmExitTest : public StartConfirmTest,
                             public ::testing::WithParamInterface<ExitCase> {};

// Button down in the 5th presentation and up in the 8th: polls of frames 6 and 7 see it down
// (Pressed, Held), frame 8 still down, frame 9 sees it up (Clicked).
const ExitCase kExitCases[] = {
    {"BackButton", "frame 1 moveto 170 305\nframe 5 down\nframe 8 up\n", 2, 9},
    {"Escape", "frame 3 esc-down\nframe 8 esc-up\n", 0, 9},
    {"EscapeInTheFrameOfTheClick",
     "frame 1 moveto 170 305\nframe 3 esc-down\nframe 5 down\nframe 8 up\nframe 8 esc-up\n", 0,
     9},
    // Released off the button: no click; Escape ends it later.
    {"ClickBesideTheButton",
     "frame 1 moveto 170 305\nframe 5 down\nframe 7 moveto 170 360\nframe 8 up\n"
     "frame 10 esc-down\nframe 12 esc-up\n",
     0, 13},
};

TEST_P(StartConfirmExitTest, SceneResult) {
  currentSlotLabel = Captions.slotLabel2;
  headless::LoadScript(GetParam().script);
  EXPECT_EQ(RunStartConfirm(), GetParam().result);
  EXPECT_EQ(headless::FrameCount(), GetParam().frames);
  EXPECT_EQ(ClickState, Idle);
  EXPECT_EQ(slotNames[1], u"Borindrake");
}

TEST_P(StartConfirmExitTest, MainLoopGoesBackToTheMenu) {
  currentSlotLabel = Captions.slotLabel2;
  SceneState = StartConfirm;
  headless::LoadScript(GetParam().script);
  MainLoopPass();
  EXPECT_EQ(SceneState, SlotMenu);
  EXPECT_EQ(headless::FrameCount(), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(Exits, StartConfirmExitTest, ::testing::ValuesIn(kExitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartConfirmTest, EscapeHeldDownKeepsTheSceneRunning) {
  struct StillRunning {};
  currentSlotLabel = Captions.slotLabel2;
  headless::LoadScript("frame 2 esc-down\n");
  headless::SetFrameHook([](int n) {
    if (n == 120) throw StillRunning{};
  });
  EXPECT_THROW(RunStartConfirm(), StillRunning);
  // The press was seen: its release ends the scene in the next frame.
  headless::SetFrameHook(nullptr);
  headless::LoadScript("frame 125 esc-up\n");
  EXPECT_EQ(RunStartConfirm(), 0);
  EXPECT_EQ(headless::FrameCount(), 126);
}

TEST_F(StartConfirmTest, ShowsTheNamesAsLoadedForTheMenu) {
  testfiles::ScratchFolder scratch("lumora-confirm");
  testfiles::WriteBytes("Data/Profiles.cfg",
                        "\xEF\xBB\xBF[Spiel 2]\r\nProfileName = Filed\r\n");
  currentSlotLabel = Captions.slotLabel2;
  SceneState = StartConfirm;
  headless::LoadScript("frame 1 moveto 170 305\nframe 5 down\nframe 8 up\n");
  MainLoopPass();
  EXPECT_EQ(SceneState, SlotMenu);
  EXPECT_EQ(slotNames[1], u"Borindrake");
  // The file does hold another name, which the next menu reads.
  LoadSlotNames();
  EXPECT_EQ(slotNames[1], u"Filed");
}

}  // namespace
