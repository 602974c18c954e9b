// Start-up order, the five fatal start-up failures, start values and the exit path.
#include <algorithm>
#include <string>
#include <vector>

#include "profiles/profile_store.h"
#include "scenes/name_entry.h"
#include "shell/frame.h"
#include "shell/screen.h"
#include "shell/startup.h"
#include "tests/support/file_bytes.h"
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

// The nine release steps of shutdown as the call log shows them (the display's step is two
// calls: the display, then its device).
const std::vector<std::string> kShutdownOrder = {
    "CloseAllWindows", "ShutdownSound",        "ClosePreferences", "ReleaseMouse",
    "ReleaseKeyboard", "CloseDisplay",         "ReleaseDisplayDevice", "FreeAllQuads",
    "FreeAllFonts",    "ReleaseDrawing"};

// The calls logged since the first "CloseAllWindows": all of shutdown, nothing after it.
std::vector<std::string> CallsFromShutdown() {
  const auto& calls = headless::Calls();
  return {std::find(calls.begin(), calls.end(), "CloseAllWindows"), calls.end()};
}

TEST_F(StartupTest, ShutdownReleasesFacilitiesInOrder) {
  headless::Reset();
  EXPECT_EQ(RunUntilExit([] { ExitProgram(); }), 0);
  EXPECT_EQ(CallsFromShutdown(), kShutdownOrder);
  EXPECT_EQ(headless::CountSoundCalls("ShutdownSound"), 1u);
}

TEST_F(StartupTest, EveryExitPathRunsTheWholeShutdown) {
  // Escape ends the intro in frame 4; the menu's first frame is frame 5.
  const std::string skipIntro = "frame 1 esc-down\nframe 3 esc-up\n";
  struct Case {
    const char* what;
    std::string script;
    headless::Facility failing;
    bool fails;
  };
  const Case cases[] = {
      {"quit button", skipIntro + "frame 5 moveto 110 505\nframe 6 down\nframe 8 up\n",
       headless::Facility::Sound, false},
      {"Escape in the menu", skipIntro + "frame 6 esc-down\nframe 8 esc-up\n",
       headless::Facility::Sound, false},
      {"keyboard fails at start-up", "", headless::Facility::Keyboard, true},
      {"sound fails at start-up", "", headless::Facility::Sound, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testfiles::ScratchFolder folder("lumora-exit");
    headless::Reset();
    ResetMainLoop();
    if (c.fails) headless::FailFacility(c.failing);
    headless::LoadScript(c.script);
    EXPECT_EQ(RunUntilExit([] { RunGame(); }), 0);
    EXPECT_EQ(CallsFromShutdown(), kShutdownOrder);
    EXPECT_EQ(headless::CountSoundCalls("ShutdownSound"), 1u);
    // The menu ran (and read the profiles) on the two player exits only.
    EXPECT_EQ(headless::FrameCount(), c.fails ? 0 : 9);
  }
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
