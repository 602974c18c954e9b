// Start-up order, the five fatal start-up failures, start values and the exit path.
#include <algorithm>

#include "profiles/profile_store.h"
#include "scenes/name_entry.h"
#include "shell/frame.h"
#include "shell/screen.h"
#include "shell/startup.h"
#include "tests/support/game_fixture.h"

namespace {

using StartupTest = GameTest;

struct FatalCase {
  headless::Facility facility;
  const char* text;
  const char* lastAttempted;
  const char* firstNotAttempted;
};

const FatalCase kFatalCases[] = {
    {headless::Facility::Keyboard, "Can't initialize Keyboard environment", "InitKeyboard", "InitMouse"},
    {headless::Facility::Mouse, "Can't initialize Mouse environment", "InitMouse", "InitSprites"},
    {headless::Facility::Sprites, "Can't initialize Sprite environment", "InitSprites", "InitQuads"},
    {headless::Facility::Quads, "Can't initialize Sprite3D environment", "InitQuads", "InitSound"},
    {headless::Facility::Sound, "Can't initialize Sound environment", "InitSound", nullptr},
};

TEST_F(StartupTest, EachFailingFacilityShowsItsMessageAndExitsWithZero) {
  for (const auto& c : kFatalCases) {
    SCOPED_TRACE(c.text);
    headless::Reset();
    headless::FailFacility(c.facility);
    EXPECT_EQ(RunUntilExit([] { RunGame(); }), 0);

    const auto& calls = headless::Calls();
    auto message = std::find(calls.begin(), calls.end(),
                             std::string("ShowMessage(Lumora,") + c.text + ")");
    ASSERT_NE(message, calls.end());
    EXPECT_EQ(headless::CountCalls("ShowMessage"), 1u);
    EXPECT_EQ(headless::CountCalls(c.lastAttempted), 1u);
    if (c.firstNotAttempted) {
      EXPECT_EQ(headless::CountCalls(c.firstNotAttempted), 0u);
    }
    // Nothing of the start-up after the checks ran, and shutdown ran after the message.
    EXPECT_EQ(headless::CountCalls("ExamineDesktop"), 0u);
    EXPECT_EQ(headless::CountCalls("OpenDisplay"), 0u);
    EXPECT_NE(std::find(message, calls.end(), "CloseAllWindows"), calls.end());
  }
}

TEST_F(StartupTest, DisplayIsRequestedWithDesktopDepthAndRate) {
  headless::Reset();
  headless::SetDesktop(32, 60);
  headless::LoadScript("frame 1 esc-down\nframe 3 esc-up\nframe 5 esc-down\nframe 7 esc-up\n");
  EXPECT_EQ(RunUntilExit([] { RunGame(); }), 0);
  EXPECT_EQ(headless::CountCalls("OpenDisplay(1024,768,32,Lumora: Veydrin,2,60)"), 1u);
  EXPECT_EQ(GameSettings.displayDepth, 32);
  EXPECT_EQ(GameSettings.refreshRate, 60);
}

TEST_F(StartupTest, SettingsAndStartValues) {
  // Dirty every piece of shared state, then start again.
  SceneState = StartConfirm;
  ClickState = Clicked;
  currentSlotLabel = u"Spiel 3";
  slotNames = {u"Ann", u"Bo", u"Cy"};
  NameBuffer.letterCount = 4;
  NameBuffer.letterQuad[0] = 52;
  displayClosed = true;
  headless::SetDesktop(16, 85);
  InitSettings();

  EXPECT_EQ(GameSettings.displayTitle, u"Lumora: Veydrin");
  EXPECT_EQ(GameSettings.displayWidth, 1024);
  EXPECT_EQ(GameSettings.displayHeight, 768);
  EXPECT_EQ(GameSettings.displayDepth, 16);
  EXPECT_EQ(GameSettings.refreshRate, 85);
  EXPECT_EQ(GameSettings.syncMode, 2);
  EXPECT_EQ(GameSettings.preferencesPath, u"Data\\Profiles.cfg");
  EXPECT_EQ(GameSettings.language, u"German");
  EXPECT_EQ(GameSettings.cursorSize, 16);
  EXPECT_EQ(GameSettings.showCharacterCount, 0);

  EXPECT_EQ(SceneState, Intro);
  EXPECT_EQ(ClickState, Idle);
  EXPECT_TRUE(currentSlotLabel.empty());
  for (const auto& name : slotNames) EXPECT_TRUE(name.empty());
  EXPECT_EQ(NameBuffer.letterCount, 0);
  for (int32_t quad : NameBuffer.letterQuad) EXPECT_EQ(quad, 0);
  EXPECT_FALSE(displayClosed);
}

TEST_F(StartupTest, ShutdownReleasesFacilitiesInOrder) {
  headless::Reset();
  EXPECT_EQ(RunUntilExit([] { ExitProgram(); }), 0);
  const auto& calls = headless::Calls();
  auto windows = std::find(calls.begin(), calls.end(), "CloseAllWindows");
  auto display = std::find(calls.begin(), calls.end(), "CloseDisplay");
  auto device = std::find(calls.begin(), calls.end(), "ReleaseDisplayDevice");
  ASSERT_NE(windows, calls.end());
  ASSERT_NE(display, calls.end());
  ASSERT_NE(device, calls.end());
  EXPECT_LT(windows, display);
  EXPECT_LT(display, device);
  EXPECT_EQ(headless::CountSoundCalls("ShutdownSound"), 1u);
}

TEST_F(StartupTest, FailedDisplayLeavesOnlyTheMinimizedWindowAndRetriesOnRestore) {
  headless::Reset();
  headless::SetDesktop(24, 60);  // neither 16 nor 32 bits: the display cannot open
  // The first wait ends on a restore; the second suspension waits until the script runs out.
  headless::LoadScript("frame 0 restore\n");
  EXPECT_THROW(RunGame(), headless::ScriptExhausted);
  EXPECT_EQ(headless::CountCalls("OpenDisplay(1024,768,24"), 2u);
  EXPECT_EQ(headless::CountCalls("OpenWindow(0,0,0,1024,768,Lumora: Veydrin,1)"), 2u);
  EXPECT_EQ(headless::FrameCount(), 0);  // no scene ever ran
}

}  // namespace
