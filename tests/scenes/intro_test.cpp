// The intro's timing and motion, driven by the virtual tick counter.
#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <vector>

#include "assets/sprite_catalogue.h"
#include "platform/core/sprite_store.h"

#include "platform/input.h"
#include "scenes/intro.h"
#include "shell/screen.h"
#include "tests/support/game_fixture.h"
#include "tests/support/golden.h"

namespace {

class IntroTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    InitKeyboard();
    InitMouse();
    OpenGameScreen();
  }
};

TEST_F(IntroTest, EndsAfter27SecondsWithThePiecesInPlace) {
  EXPECT_EQ(RunIntroScene(), 0);
  // 27000 ms at 1000/60 ms per frame: the frame whose tick reaches 27000 is the 1620th.
  EXPECT_EQ(headless::FrameCount(), 1620);
  EXPECT_EQ(Layout.emblemTop, (Point{412, 104}));
  EXPECT_EQ(Layout.emblemLeft, (Point{313, 284}));
  EXPECT_EQ(Layout.emblemRight, (Point{511, 284}));
  // Ended by time, the intro leaves its track playing.
  EXPECT_EQ(headless::CountSoundCalls("StopSound(0)"), 0u);
}

TEST_F(IntroTest, LowerPiecesWaitUntilAfter1800Ms) {
  headless::SetMsPerFrame(100.0);
  std::vector<Point> leftAtFrameStart;
  std::vector<Point> topAtFrameStart;
  headless::SetFrameHook([&](int) {
    leftAtFrameStart.push_back(Layout.emblemLeft);
    topAtFrameStart.push_back(Layout.emblemTop);
  });
  RunIntroScene();
  // Hook call k sees the state after k - 1 frames; frame k's elapsed time is 100 k ms.
  EXPECT_EQ(leftAtFrameStart[18], (Point{-200, 284}));  // after frame 18: exactly 1800 ms
  EXPECT_EQ(leftAtFrameStart[19], (Point{-197, 284}));  // frame 19 at 1900 ms moved it
  EXPECT_EQ(topAtFrameStart[1], (Point{412, -179}));    // the top piece moves from frame 1
  // 270 frames at 100 ms: the lower pieces finish (171 steps), the top one does not (284
  // steps needed) and stays where it got to.
  EXPECT_EQ(headless::FrameCount(), 270);
  EXPECT_EQ(Layout.emblemTop, (Point{412, -180 + 270}));
  EXPECT_EQ(Layout.emblemLeft, (Point{313, 284}));
  EXPECT_EQ(Layout.emblemRight, (Point{511, 284}));
}

TEST_F(IntroTest, TickCounterWrapDoesNotDisturbTheTiming) {
  headless::SetTicks(0xFFFFFFFFu - 5000u);
  headless::SetMsPerFrame(1000.0);
  EXPECT_EQ(RunIntroScene(), 0);
  EXPECT_EQ(headless::FrameCount(), 27);
}

TEST_F(IntroTest, EscapeReleaseStopsTheTrackAndEnds) {
  headless::LoadScript("frame 10 esc-down\nframe 30 esc-up\n");
  EXPECT_EQ(RunIntroScene(), 0);
  EXPECT_EQ(headless::FrameCount(), 31);  // the release is seen by frame 31's poll
  EXPECT_EQ(headless::CountSoundCalls("StopSound(0)"), 1u);
  EXPECT_EQ(Layout.emblemTop.y, -180 + 31);  // that frame was still animated and drawn
}

TEST_F(IntroTest, TimeAwayCountsAndTheTrackStaysStopped) {
  headless::LoadScript(
      "frame 100 focus-lost\n"
      "frame 100 advance 30000\n"  // the player is away for 30 s
      "frame 100 restore\n");
  EXPECT_EQ(RunIntroScene(), 0);
  EXPECT_EQ(headless::FrameCount(), 101);  // ends in the first frame after the return
  EXPECT_EQ(headless::CountSoundCalls("StopSound(0)"), 1u);
  EXPECT_EQ(headless::CountCalls("OpenWindow"), 1u);
  EXPECT_EQ(headless::CountCalls("OpenDisplay"), 2u);
}

TEST_F(IntroTest, At1280x768TheLowerPiecesWait1200MsAndMeetAtTheCentre) {
  // The settings fix 1024 x 768; the intro also knows the 1280 x 768 layout, with the same
  // formulas and a shorter delay.
  GameSettings.displayWidth = 1280;
  Layout = LayoutRecord{};
  InitLayout();
  ASSERT_EQ(Layout.titleLogo, (Point{290, 184}));
  ASSERT_EQ(Layout.emblemTop, (Point{540, -180}));
  ASSERT_EQ(Layout.emblemLeft, (Point{-200, 284}));
  ASSERT_EQ(Layout.emblemRight, (Point{1280, 284}));
  headless::SetMsPerFrame(50.0);  // frame k is at 50 k ms; the intro's 27 s take 540 frames
  std::vector<Point> leftAtFrameStart;
  std::vector<Point> rightAtFrameStart;
  headless::SetFrameHook([&](int) {
    leftAtFrameStart.push_back(Layout.emblemLeft);
    rightAtFrameStart.push_back(Layout.emblemRight);
  });
  EXPECT_EQ(RunIntroScene(), 0);
  headless::SetFrameHook(nullptr);
  EXPECT_EQ(headless::FrameCount(), 540);
  // Entry k holds the state after k frames: frame 24 (exactly 1200 ms) does not move the
  // lower pieces yet, frame 25 (1250 ms) does.
  ASSERT_GT(leftAtFrameStart.size(), 26u);
  EXPECT_EQ(leftAtFrameStart[24], (Point{-200, 284}));
  EXPECT_EQ(rightAtFrameStart[24], (Point{1280, 284}));
  EXPECT_EQ(leftAtFrameStart[25], (Point{-197, 284}));
  EXPECT_EQ(rightAtFrameStart[25], (Point{1277, 284}));
  // The pieces meet at x = 640, the top one above them.
  EXPECT_EQ(Layout.emblemTop, (Point{540, 104}));
  EXPECT_EQ(Layout.emblemLeft, (Point{439, 284}));
  EXPECT_EQ(Layout.emblemRight, (Point{641, 284}));
  EXPECT_EQ(Layout.titleLogo, (Point{290, 184}));
}

TEST_F(IntroTest, OtherDisplaySizesMoveNothing) {
  GameSettings.displayWidth = 800;
  GameSettings.displayHeight = 600;
  Layout = LayoutRecord{};
  InitLayout();
  headless::SetMsPerFrame(1000.0);
  EXPECT_EQ(RunIntroScene(), 0);
  EXPECT_EQ(Layout.emblemTop, Point{});
  EXPECT_EQ(Layout.emblemLeft, Point{});
}

}  // namespace

namespace {

// The title fades in by the tick counter: a fully opaque logo pixel below the emblem shows the
// logo's colour scaled by the fade's alpha over black.
class IntroPictureTest : public IntroTest {
 protected:
  void SetUp() override {
    IntroTest::SetUp();
    LoadSprites();
  }
};

TEST_F(IntroPictureTest, TitleFadesInByElapsedTime) {
  core::SpritePixels logo;
  ASSERT_TRUE(core::AccessSpritePixels(8, logo));
  // A fully opaque logo pixel whose screen position lies below the finished emblem.
  int lx = -1;
  int ly = -1;
  for (int y = logo.height - 1; y >= 0 && lx < 0; --y) {
    for (int x = 0; x < logo.width; ++x) {
      const uint8_t* p = logo.rgba + 4 * (static_cast<size_t>(y) * logo.width + x);
      if (p[3] == 255 && Layout.titleLogo.y + y > 470 && p[0] + p[1] + p[2] > 300) {
        lx = x;
        ly = y;
        break;
      }
    }
  }
  ASSERT_GE(lx, 0);
  const uint8_t* src = logo.rgba + 4 * (static_cast<size_t>(ly) * logo.width + lx);
  const int sx = Layout.titleLogo.x + lx;
  const int sy = Layout.titleLogo.y + ly;

  headless::SetMsPerFrame(100.0);  // frame k is drawn at 100 k ms
  std::map<int, uint32_t> shown;   // frame -> pixel
  headless::SetFrameHook([&](int frame) {
    shown[frame - 1] = headless::CaptureFrame()[static_cast<size_t>(sy) * 1024 + sx];
  });
  RunIntroScene();

  const std::pair<int, int> fade[] = {{69, 0},   {70, 5},   {71, 25},  {72, 50},
                                      {75, 125}, {79, 225}, {80, 255}, {200, 255}};
  for (auto [frame, alpha] : fade) {
    uint32_t expected = 0;
    for (int c = 0; c < 3; ++c) {
      // Coverage 255 * alpha over black, rounded to nearest.
      const uint32_t value = (src[c] * 255u * static_cast<uint32_t>(alpha) + 32512u) / 65025u;
      expected |= value << (16 - 8 * c);
    }
    EXPECT_EQ(shown[frame] & 0xFFFFFFu, expected) << "frame " << frame << " alpha " << alpha;
  }
}

}  // namespace

namespace {

TEST_F(IntroPictureTest, EscapeFrameIsStillDrawnCompletely) {
  // The frame that sees the release (frame 200, title partly faded in, pieces moving) must
  // show the same picture as frame 200 of an intro that goes on.
  headless::SetMsPerFrame(37.0);  // frame 200 at 7400 ms: the title at alpha 100
  std::vector<uint32_t> goingOn;
  headless::SetFrameHook([&](int n) {
    if (n == 201) goingOn = headless::CaptureFrame();
  });
  headless::LoadScript("frame 202 esc-down\nframe 204 esc-up\n");
  RunIntroScene();
  headless::SetFrameHook(nullptr);
  ASSERT_EQ(goingOn.size(), 1024u * 768u);

  headless::Reset();
  InitKeyboard();
  InitMouse();
  OpenGameScreen();
  LoadSprites();
  Layout = LayoutRecord{};
  InitLayout();
  headless::SetMsPerFrame(37.0);
  headless::LoadScript("frame 197 esc-down\nframe 199 esc-up\n");
  EXPECT_EQ(RunIntroScene(), 0);
  EXPECT_EQ(headless::FrameCount(), 200);
  EXPECT_EQ(headless::CountSoundCalls("StopSound(0)"), 1u);
  const std::vector<uint32_t> last = headless::CaptureFrame();
  // Not a black or half-made frame: pieces and title are there.
  EXPECT_TRUE(last == goingOn);
  EXPECT_GT(std::count_if(last.begin(), last.end(), [](uint32_t p) { return p != 0; }), 10000);
}

TEST_F(IntroPictureTest, FinishedEmblemUnderTheTitle) {
  std::vector<uint32_t> frame;
  headless::SetFrameHook([&](int n) {
    if (n == 601) frame = headless::CaptureFrame();  // frame 600: 10 s in, all in place
  });
  RunIntroScene();
  ASSERT_EQ(frame.size(), 1024u * 768u);
  EXPECT_TRUE(golden::MatchesGolden(frame, "intro-title"));
}

}  // namespace
