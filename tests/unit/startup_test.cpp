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

const std::string kDisplayMessage = "ShowMessage(Lumora,Can't open the game's display)";

// A display that cannot be opened, at start-up or again after a suspension, and one whose
// presents keep failing once it was opened again, end the program with one message and the
// usual shutdown. A present that fails once, and any focus loss, only suspend as before.
TEST_F(StartupTest, DisplayFailuresEndWithOneMessageOrSuspendAsBefore) {
  // Escape ends the intro in frame 4, or in frame 8 when pressed in frames 5 to 7; the menu
  // ends the program on an Escape released two frames after its first frame.
  const std::string skipIntro = "frame 1 esc-down\nframe 3 esc-up\n";
  const std::string skipIntroLater = "frame 5 esc-down\nframe 7 esc-up\n";
  const std::string leaveLaterMenu = "frame 10 esc-down\nframe 12 esc-up\n";
  struct Case {
    const char* what;
    int desktopDepth;
    int openFailsFromFrame;  // 0: OpenDisplay fails only for the desktop's depth
    std::string script;
    bool ends;               // with the display's message; otherwise through the menu's Escape
    size_t opens;
    size_t suspensions;
  };
  const Case cases[] = {
      {"the display cannot open at start-up (24-bit desktop)", 24, 0, skipIntro, true, 1, 0},
      {"the display cannot open again on restore", 32, 3,
       "frame 3 focus-lost\nframe 3 restore\n" + skipIntroLater, true, 2, 1},
      {"presents fail at once after re-opening, in the intro", 32, 0,
       "frame 3 device-lost\nframe 3 restore\nframe 4 device-lost\nframe 4 restore\n" +
           skipIntroLater + leaveLaterMenu,
       true, 2, 1},
      {"presents fail at once after re-opening, in the menu", 32, 0,
       skipIntro + "frame 6 device-lost\nframe 6 restore\nframe 7 device-lost\nframe 7 restore\n",
       true, 2, 1},
      {"a present fails once", 32, 0,
       "frame 3 device-lost\nframe 3 restore\n" + skipIntroLater + leaveLaterMenu, false, 2, 1},
      {"the first present of the start-up display fails", 32, 0,
       "frame 1 device-lost\nframe 1 restore\n" + skipIntroLater + leaveLaterMenu, false, 2, 1},
      {"presents fail again after the re-opened display showed a frame", 32, 0,
       "frame 3 device-lost\nframe 3 restore\nframe 5 device-lost\nframe 5 restore\n"
       "frame 6 esc-down\nframe 7 esc-up\n" + leaveLaterMenu,
       false, 3, 2},
      {"the player switches away at once after a re-opening", 32, 0,
       "frame 3 device-lost\nframe 3 restore\nframe 4 focus-lost\nframe 4 restore\n" +
           skipIntroLater + leaveLaterMenu,
       false, 3, 2},
      {"the player switches away twice in a row", 32, 0,
       "frame 3 focus-lost\nframe 3 restore\nframe 4 focus-lost\nframe 4 restore\n" +
           skipIntroLater + leaveLaterMenu,
       false, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testfiles::ScratchFolder folder("lumora-display-failure");
    headless::Reset();
    ResetMainLoop();
    headless::SetDesktop(c.desktopDepth, 60);
    const int openFailsFrom = c.openFailsFromFrame;
    headless::SetFrameHook([openFailsFrom](int frame) {
      if (openFailsFrom != 0 && frame >= openFailsFrom) headless::SetOpenDisplayFails(true);
    });
    headless::LoadScript(c.script);
    EXPECT_EQ(RunUntilExit([] { RunGame(); }), 0);
    headless::SetFrameHook(nullptr);

    EXPECT_EQ(headless::CountCalls("ShowMessage"), c.ends ? 1u : 0u);
    EXPECT_EQ(headless::CountCalls(kDisplayMessage), c.ends ? 1u : 0u);
    EXPECT_EQ(headless::CountCalls("OpenDisplay"), c.opens);
    EXPECT_EQ(headless::CountCalls("OpenWindow"), c.suspensions);
    EXPECT_EQ(CallsFromShutdown(), kShutdownOrder);
    EXPECT_EQ(headless::CountSoundCalls("ShutdownSound"), 1u);
    const auto& calls = headless::Calls();
    const auto message = std::find(calls.begin(), calls.end(), kDisplayMessage);
    if (c.ends) {
      // The message comes before shutdown, and nothing after the failure waited for a window.
      ASSERT_NE(message, calls.end());
      EXPECT_NE(std::find(message, calls.end(), "CloseAllWindows"), calls.end());
      EXPECT_EQ(std::find(message, calls.end(), "WaitWindowEvent"), calls.end());
    } else {
      EXPECT_GT(headless::ShownFrames(), 0);
    }
  }
}

}  // namespace
