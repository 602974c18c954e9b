// The frame cycle: click detector, background scroll, Escape release edge, pointer clamping,
// and the suspension when the display loses the foreground.
#include <gmock/gmock.h>

#include "assets/sprite_catalogue.h"
#include "platform/core/input_events.h"
#include "platform/input.h"
#include "scenes/name_entry.h"
#include "shell/frame.h"
#include "shell/screen.h"
#include "shell/startup.h"
#include "tests/support/game_fixture.h"

namespace {

class FrameTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    InitKeyboard();
    InitMouse();
    OpenGameScreen();
  }

  // One poll with the left button in the given state, then the detector's step.
  static int32_t Step(bool down) {
    core::OnMouseButton(kMouseLeft, down);
    PollMouse();
    UpdateClickState();
    return ClickState;
  }
};

TEST_F(FrameTest, ClickDetectorTable) {
  struct Case {
    int32_t before;
    bool down;
    int32_t after;
  };
  const Case cases[] = {
      {Idle, true, Pressed},  {Idle, false, Idle},    {Pressed, true, Held}, {Pressed, false, Pressed},
      {Held, true, Held},     {Held, false, Clicked}, {Clicked, true, Held}, {Clicked, false, Idle},
  };
  for (const auto& c : cases) {
    ClickState = c.before;
    EXPECT_EQ(Step(c.down), c.after) << "from " << c.before << " down " << c.down;
  }
}

TEST_F(FrameTest, ClickSequences) {
  struct Sequence {
    const char* name;
    std::vector<bool> buttons;
    std::vector<int32_t> states;
  };
  const Sequence sequences[] = {
      // A press held for several frames gives exactly one frame of Clicked.
      {"held press", {true, true, true, true, false, false},
       {Pressed, Held, Held, Held, Clicked, Idle}},
      // A press seen in one frame only leaves Pressed; the next press, even a single frame,
      // clicks on its release.
      {"single-frame press", {true, false, false, true, false},
       {Pressed, Pressed, Pressed, Held, Clicked}},
      // A quick second click after Clicked goes straight to Held.
      {"double click", {true, true, false, true, false}, {Pressed, Held, Clicked, Held, Clicked}},
  };
  for (const auto& s : sequences) {
    SCOPED_TRACE(s.name);
    ClickState = Idle;
    std::vector<int32_t> seen;
    for (bool b : s.buttons) seen.push_back(Step(b));
    EXPECT_EQ(seen, s.states);
  }
}

TEST_F(FrameTest, PressAndReleaseBetweenTwoPollsIsNotSeen) {
  ClickState = Idle;
  core::OnMouseButton(kMouseLeft, true);
  core::OnMouseButton(kMouseLeft, false);
  PollMouse();
  UpdateClickState();
  EXPECT_EQ(ClickState, Idle);
}

TEST_F(FrameTest, ScrollOffsetsWrapEvery1280Frames) {
  int32_t a = Layout.backgroundScrollA;
  int32_t b = Layout.backgroundScrollB;
  ASSERT_EQ(a, 0);
  ASSERT_EQ(b, -1280);
  for (int frame = 1; frame <= 2560; ++frame) {
    a = NextScrollOffset(a);
    b = NextScrollOffset(b);
    if (frame == 1279) {
      EXPECT_EQ(a, 1279);
      EXPECT_EQ(b, -1);
    }
    if (frame == 1280) {
      EXPECT_EQ(a, -1280);
      EXPECT_EQ(b, 0);
    }
    ASSERT_EQ(std::abs(a - b), 1280) << "frame " << frame;  // always side by side
  }
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, -1280);
}

TEST_F(FrameTest, MenuFramesScrollTheBackgroundOncePerFrame) {
  // Escape goes down in the 1277th presentation and up in the 1279th; the poll of frame 1280
  // sees the release, which ends the program after 1280 menu frames.
  headless::LoadScript("frame 1277 esc-down\nframe 1279 esc-up\n");
  SceneState = SlotMenu;
  EXPECT_EQ(RunUntilExit([] { RunMainLoop(); }), 0);
  EXPECT_EQ(headless::FrameCount(), 1280);
  EXPECT_EQ(Layout.backgroundScrollA, -1280);
  EXPECT_EQ(Layout.backgroundScrollB, 0);
}

TEST_F(FrameTest, PointerIsClampedToTheDisplay) {
  struct Case {
    int dx, dy, x, y;
  };
  const Case cases[] = {
      {-5000, -5000, 0, 0}, {100, 50, 100, 50}, {1000000, 0, 1023, 50}, {0, 1000000, 1023, 767},
      {-2000000000, 3, 0, 767}, {512, -400, 512, 367},
  };
  for (const auto& c : cases) {
    core::OnMouseMotion(c.dx, c.dy);
    PollMouse();
    EXPECT_EQ(MouseX(), c.x);
    EXPECT_EQ(MouseY(), c.y);
  }
}

TEST_F(FrameTest, TheMouseIsHeldFromTheDisplaysOpeningThroughTheIntro) {
  // The intro never polls the mouse: the opening of the display alone must take it, or the
  // hidden system pointer could wander onto another window during the intro and click there.
  std::vector<int> framesNotHeld;
  headless::SetFrameHook([&](int frame) {
    if (!headless::MouseCaptured()) framesNotHeld.push_back(frame);
  });
  headless::LoadScript("frame 10 esc-down\nframe 12 esc-up\nframe 20 esc-down\nframe 22 esc-up\n");
  EXPECT_EQ(RunUntilExit([] { RunMainLoop(); }), 0);
  EXPECT_EQ(headless::FrameCount(), 23);  // 13 intro frames, then the menu
  EXPECT_THAT(framesNotHeld, testing::IsEmpty());
  EXPECT_FALSE(headless::MouseCaptured());  // given back at shutdown
}

TEST_F(FrameTest, MotionReportedWhileTheMouseIsNotHeldIsDropped) {
  // As when a window manager moves the closed or not yet opened display under a pointer that
  // stands still: that motion is not the player's.
  CloseDisplay();
  ASSERT_FALSE(headless::MouseCaptured());
  core::OnMouseMotion(0, 37);
  OpenGameScreen();
  ASSERT_TRUE(headless::MouseCaptured());
  core::OnMouseMotion(5, 6);
  PollMouse();
  EXPECT_EQ(MouseX(), 5);
  EXPECT_EQ(MouseY(), 6);
}

TEST_F(FrameTest, MouseAndKeysAreNotReadWhileTheDisplayIsInactive) {
  core::OnMouseMotion(40, 30);
  core::OnMouseButton(kMouseLeft, true);
  PollMouse();
  ASSERT_EQ(MouseX(), 40);
  ASSERT_EQ(MouseButtonDown(kMouseLeft), 1);
  core::OnKeyEvent(kKeyEscape, true);
  PollKeyboard();
  EXPECT_FALSE(KeyReleased(kKeyEscape));  // seen down

  CloseDisplay();
  core::OnMouseMotion(300, 300);
  core::OnMouseButton(kMouseLeft, false);
  core::OnKeyEvent(kKeyEscape, false);
  PollMouse();
  PollKeyboard();
  EXPECT_EQ(MouseX(), 40);
  EXPECT_EQ(MouseY(), 30);
  EXPECT_EQ(MouseButtonDown(kMouseLeft), 1);
  EXPECT_FALSE(KeyReleased(kKeyEscape));

  // Back on screen: the pointer kept its place; the release of the press seen earlier counts.
  OpenGameScreen();
  PollMouse();
  PollKeyboard();
  EXPECT_EQ(MouseX(), 40);
  EXPECT_TRUE(KeyReleased(kKeyEscape));
  EXPECT_FALSE(KeyReleased(kKeyEscape));
}

TEST_F(FrameTest, EscapeHeldThroughTheIntroIsReleasedInTheMenuAndEndsTheProgram) {
  headless::SetMsPerFrame(1000.0);  // the intro's 27 s pass in 27 frames
  headless::LoadScript("frame 5 esc-down\nframe 40 esc-up\n");
  EXPECT_EQ(RunUntilExit([] { RunMainLoop(); }), 0);
  EXPECT_EQ(SceneState, SlotMenu);
  EXPECT_EQ(headless::FrameCount(), 41);
  EXPECT_EQ(headless::CountSoundCalls("StopSound(0)"), 1u);  // only the menu's stop: timed end
}

TEST_F(FrameTest, ClicksDuringTheIntroHaveNoEffectAfterIt) {
  // The pointer rests on the quit button before the intro; during the intro the player clicks
  // three times, the last one released in the intro's last presentation (frame 24, whose
  // poll saw Escape released). The menu takes none of them: only the Escape release of frame
  // 33 ends the program.
  LoadSprites();
  core::OnMouseMotion(110, 505);
  PollMouse();
  headless::LoadScript(
      "frame 3 down\nframe 8 up\n"
      "frame 10 down\nframe 11 up\n"
      "frame 18 down\nframe 24 up\n"
      "frame 20 esc-down\nframe 23 esc-up\n"
      "frame 30 esc-down\nframe 32 esc-up\n");
  int32_t clickStateInMenu = -1;
  headless::SetFrameHook([&](int n) {
    if (n == 27) clickStateInMenu = ClickState;
  });
  EXPECT_EQ(RunUntilExit([] { RunMainLoop(); }), 0);
  EXPECT_EQ(headless::FrameCount(), 33);
  EXPECT_EQ(SceneState, SlotMenu);
  EXPECT_EQ(clickStateInMenu, Idle);
  EXPECT_EQ(MouseX(), 110);  // the pointer stayed on the quit button all along
  EXPECT_EQ(MouseY(), 505);
}

TEST_F(FrameTest, EscapeHeldInTheNameEntryIsReleasedInTheMenuAndEndsTheProgram) {
  // Escape goes down in the name entry, the back button is clicked (seen in frame 6), and
  // Escape comes up in the menu: the menu receives the release (frame 10) and ends the program.
  LoadSprites();
  headless::LoadScript(
      "frame 1 esc-down\n"
      "frame 3 moveto 110 105\nframe 3 down\nframe 5 up\n"
      "frame 9 esc-up\n");
  SceneState = NameEntry;
  NameBuffer.letterCount = 2;
  std::vector<int32_t> states;
  headless::SetFrameHook([&](int) { states.push_back(SceneState); });
  EXPECT_EQ(RunUntilExit([] { RunMainLoop(); }), 0);
  EXPECT_EQ(headless::FrameCount(), 10);
  // Frames 1 to 6 in the name entry, 7 to 10 in the menu.
  EXPECT_EQ(states, (std::vector<int32_t>{NameEntry, NameEntry, NameEntry, NameEntry, NameEntry,
                                          NameEntry, SlotMenu, SlotMenu, SlotMenu, SlotMenu}));
  EXPECT_EQ(NameBuffer.letterCount, 0);  // back discarded the letters
}

TEST_F(FrameTest, EscapePressedButNotReleasedDoesNotEndAScene) {
  headless::LoadScript("frame 2 esc-down\nframe 30 focus-lost\n");
  SceneState = NameEntry;
  // The name entry keeps running until the focus loss makes it wait for a restore that the
  // script does not hold.
  EXPECT_THROW(RunMainLoop(), headless::ScriptExhausted);
  EXPECT_EQ(headless::FrameCount(), 30);
  EXPECT_EQ(SceneState, NameEntry);
}

TEST_F(FrameTest, FocusLossInASceneSuspendsOnceAndComesBackIntact) {
  headless::LoadScript(
      "frame 3 move 200 150\n"
      "frame 10 focus-lost\n"
      "frame 10 restore\n"
      "frame 20 esc-down\nframe 22 esc-up\n");
  SceneState = NameEntry;
  NameBuffer.letterCount = 2;
  NameBuffer.letterQuad = {48, 52};
  EXPECT_EQ(RunUntilExit([] { MainLoopPass(); }), -1);  // the scene returned 0 on Escape
  EXPECT_EQ(SceneState, SlotMenu);
  EXPECT_EQ(headless::CountCalls("CloseDisplay"), 1u);
  EXPECT_EQ(headless::CountCalls("OpenWindow(0,0,0,1024,768,Lumora: Veydrin,1)"), 1u);
  EXPECT_EQ(headless::CountCalls("OpenDisplay"), 2u);  // start and one re-opening
  EXPECT_EQ(MouseX(), 200);
  EXPECT_EQ(MouseY(), 150);
  // One scroll step per frame; the suspension added none.
  EXPECT_EQ(headless::FrameCount(), 23);
  EXPECT_EQ(Layout.backgroundScrollA, 23);
}

TEST_F(FrameTest, FocusLossInTheFrameOfASceneResultReopensOnceInTheNextPass) {
  // Escape is released in frame 5's presentation; frame 6 sees the release (the scene's
  // result) and loses the focus in the same presentation.
  headless::LoadScript(
      "frame 3 esc-down\nframe 5 esc-up\n"
      "frame 6 focus-lost\nframe 6 restore\n");
  SceneState = StartConfirm;
  MainLoopPass();
  EXPECT_EQ(SceneState, SlotMenu);  // the result was applied
  EXPECT_TRUE(displayClosed);
  EXPECT_EQ(headless::CountCalls("OpenWindow"), 1u);
  EXPECT_EQ(headless::CountCalls("OpenDisplay"), 1u);
  // The end-of-pass check did not wait again; the next pass re-opens exactly once.
  EXPECT_EQ(headless::CountCalls("WaitWindowEvent"), 1u);
  headless::LoadScript("frame 7 esc-down\nframe 9 esc-up\n");
  EXPECT_EQ(RunUntilExit([] { MainLoopPass(); }), 0);
  EXPECT_EQ(headless::CountCalls("OpenDisplay"), 2u);
  EXPECT_EQ(headless::CountCalls("OpenWindow"), 1u);
}

TEST_F(FrameTest, MaximizedRestoreAndUnrelatedEventsDuringTheWait) {
  headless::LoadScript(
      "frame 4 focus-lost\n"
      "frame 4 close\n"         // a close request to the minimized window changes nothing
      "frame 4 esc-down\n"      // keys while suspended are not seen
      "frame 4 esc-up\n"
      "frame 4 maximize\n"
      "frame 8 esc-down\nframe 10 esc-up\n");
  SceneState = StartConfirm;
  MainLoopPass();
  EXPECT_EQ(headless::CountCalls("WaitWindowEvent"), 4u);
  EXPECT_EQ(SceneState, SlotMenu);
  EXPECT_EQ(headless::FrameCount(), 11);
}

TEST_F(FrameTest, InputWhileSuspendedIsNotSeenAfterTheReturn) {
  // The menu with the pointer over no element, or over the quit button from (110, 505).
  // Frame 3 switches away; what the player does on the desktop
  // before restoring is not the game's. A proper Escape press in frames 10 to 12 ends the
  // program after frame 13; anything seen earlier would end it sooner.
  const std::string away = "frame 3 focus-lost\n";
  const std::string back = "frame 3 restore\n";
  const std::string end = "frame 10 esc-down\nframe 12 esc-up\n";
  struct Case {
    const char* what;
    std::string script;
  };
  const Case cases[] = {
      {"Escape pressed while away, released after the return",
       "frame 1 moveto 600 600\n" + away + "frame 3 esc-down\n" + back + "frame 6 esc-up\n"},
      {"button pressed while away over quit, released after the return",
       "frame 1 moveto 110 505\n" + away + "frame 3 down\n" + back + "frame 6 up\n"},
      {"pointer moved onto quit while away, clicked after the return",
       "frame 1 moveto 600 600\n" + away + "frame 3 moveto 110 505\n" + back +
           "frame 5 down\nframe 7 up\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    headless::Reset();
    InitKeyboard();
    InitMouse();
    OpenGameScreen();
    LoadSprites();
    displayClosed = false;
    ClickState = Idle;
    SceneState = SlotMenu;
    headless::LoadScript(c.script + end);
    EXPECT_EQ(RunUntilExit([] { RunMainLoop(); }), 0);
    EXPECT_EQ(headless::FrameCount(), 13);
    EXPECT_EQ(headless::CountCalls("OpenWindow"), 1u);  // the suspension did happen
  }
}

TEST_F(FrameTest, SwitchingAwayTwiceLeavesOneWindow) {
  headless::LoadScript(
      "frame 3 focus-lost\nframe 3 restore\n"
      "frame 6 focus-lost\nframe 6 restore\n"
      "frame 9 esc-down\nframe 11 esc-up\n");
  SceneState = StartConfirm;
  MainLoopPass();
  EXPECT_EQ(headless::CountCalls("OpenWindow"), 2u);
  EXPECT_TRUE(headless::SimulatedWindowOpen());  // the second replaced the first
  EXPECT_EQ(headless::CountCalls("OpenDisplay"), 3u);
}

}  // namespace
