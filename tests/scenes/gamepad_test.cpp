// Playing with a gamepad: the left stick moves the pointer, the d-pad steps over the elements
// like the arrow keys, the south button is the left button, the east button Escape and Start
// Enter. Pads come and go at any moment, also while the game is suspended.
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/input_events.h"
#include "scenes/intro.h"
#include "scenes/name_entry.h"
#include "scenes/slot_menu.h"
#include "scenes/start_confirm.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "tests/support/game_fixture.h"
#include "tests/support/input_script.h"

namespace {

using keys::Line;
using keys::Spot;

// A pad's button pressed in presentation `at` and let go in `upAt`.
std::string PadPress(int pad, const std::string& button, int at, int upAt) {
  const std::string name = std::to_string(pad) + " " + button;
  return Line(at, "pad-down " + name) + Line(upAt, "pad-up " + name);
}

std::string Stick(int at, int pad, int x, int y) {
  const std::string p = std::to_string(pad);
  return Line(at, "pad-axis " + p + " x " + std::to_string(x)) +
         Line(at, "pad-axis " + p + " y " + std::to_string(y));
}

class GamepadTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartScreen();
  }
};

TEST_F(GamepadTest, TheStickMovesThePointerAndStopsAtTheEdges) {
  // Full tilt right from presentation 1 (moving from frame 2), left from 80, down from 150,
  // up from 200; a tilt inside the dead zone from 250 moves nothing.
  headless::LoadScript(Stick(1, 0, 32767, 0) + Stick(80, 0, -32768, 0) + Stick(150, 0, 0, 32767) +
                       Stick(200, 0, 0, -32768) + Stick(250, 0, 5000, -5000));
  const keys::Trace trace = keys::TraceFrames(280, [] { RunSlotMenu(); });
  const auto at = [&](int frame) { return trace.pointer[static_cast<size_t>(frame)]; };
  EXPECT_EQ(at(1), (Spot{0, 0}));
  EXPECT_EQ(at(2), (Spot{17, 0}));  // 17 pixels a frame at full tilt
  EXPECT_EQ(at(61), (Spot{1020, 0}));
  EXPECT_EQ(at(62), (Spot{1023, 0}));  // across the screen in about a second, and no further
  EXPECT_EQ(at(80), (Spot{1023, 0}));
  EXPECT_EQ(at(81), (Spot{1006, 0}));
  EXPECT_EQ(at(149), (Spot{0, 0}));
  EXPECT_EQ(at(151), (Spot{0, 17}));
  EXPECT_EQ(at(199), (Spot{0, 767}));
  EXPECT_EQ(at(249), (Spot{0, 0}));
  EXPECT_EQ(at(280), (Spot{0, 0}));
}

TEST_F(GamepadTest, TheSpeedGrowsWithTheTilt) {
  struct Case {
    int x, y;
    int frames;
    Spot after;
  };
  // Half-way between the dead zone and full tilt is a quarter of the speed, just under 4.25
  // pixels a frame, the fractions carried over; full tilt to a corner moves 17 pixels along
  // the diagonal; the dead zone is round.
  const int half = 8000 + (32767 - 8000) / 2;
  const Case cases[] = {
      {half, 0, 4, {16, 0}},
      {half, 0, 10, {42, 0}},
      {32767, 32767, 10, {120, 120}},
      {8000, 0, 30, {0, 0}},
      {0, -8000, 30, {0, 0}},
      {5600, 5600, 30, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    headless::Reset();
    StartScreen();
    headless::LoadScript(Stick(1, 0, c.x, c.y));
    const keys::Trace trace = keys::TraceFrames(1 + c.frames, [] { RunSlotMenu(); });
    EXPECT_EQ(trace.pointer[static_cast<size_t>(1 + c.frames)], c.after);
  }
}

TEST_F(GamepadTest, TwoPadsAndTheMouseMoveTheSamePointer) {
  headless::LoadScript(Stick(1, 3, 32767, 0) + Stick(1, 8, 0, 32767) + Line(4, "move 100 0") +
                       Stick(5, 3, 0, 0) + Stick(5, 8, 0, 0));
  const keys::Trace trace = keys::TraceFrames(10, [] { RunSlotMenu(); });
  EXPECT_EQ(trace.pointer[5], (Spot{4 * 17 + 100, 4 * 17}));
  EXPECT_EQ(trace.pointer[10], (Spot{4 * 17 + 100, 4 * 17}));
}

TEST_F(GamepadTest, TheDpadStepsLikeTheArrowKeys) {
  std::string script;
  const char* steps[] = {"dpad-down", "dpad-down", "dpad-down", "dpad-up", "dpad-right", "dpad-left"};
  for (int i = 0; i < 6; ++i) script += PadPress(0, steps[i], 2 + 2 * i, 3 + 2 * i);
  headless::LoadScript(script);
  const keys::Trace trace = keys::TraceFrames(14, [] { RunSlotMenu(); });
  using keys::MenuSlot;
  EXPECT_EQ((std::vector<Spot>{trace.pointer[3], trace.pointer[5], trace.pointer[7],
                               trace.pointer[9], trace.pointer[11], trace.pointer[13]}),
            (std::vector<Spot>{MenuSlot(1), MenuSlot(2), MenuSlot(3), MenuSlot(2), MenuSlot(3),
                               MenuSlot(2)}));
}

TEST_F(GamepadTest, TheSouthButtonClicksOnlyAnElementUnderThePointer) {
  // Pressed with the pointer in the corner: nothing there takes the click. Then the d-pad puts
  // the pointer on slot 1 and the press (held in presentations 10 to 13) clicks it in frame 14.
  headless::LoadScript(PadPress(0, "south", 2, 5) + PadPress(0, "dpad-down", 8, 9) +
                       PadPress(0, "south", 10, 13));
  int32_t result = -1;
  keys::TraceFrames(40, [&] { result = RunSlotMenu(); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(headless::FrameCount(), 14);
}

TEST_F(GamepadTest, StartChoosesAsEnterDoes) {
  // In the menu it clicks what the pointer is on; in the name entry it saves.
  headless::LoadScript(PadPress(0, "dpad-down", 2, 3) + PadPress(0, "start", 4, 5));
  int32_t result = -1;
  keys::TraceFrames(40, [&] { result = RunSlotMenu(); });
  EXPECT_EQ(result, 0);

  headless::Reset();
  StartScreen();
  NameBuffer.letterCount = 1;
  NameBuffer.letterQuad = {48};
  headless::LoadScript(PadPress(0, "start", 2, 3));
  keys::TraceFrames(40, [&] { result = RunNameEntry(); });
  EXPECT_EQ(result, LetterResultSave);
}

TEST_F(GamepadTest, TheEastButtonIsEscapeInEveryScene) {
  struct Case {
    const char* scene;
    std::function<int32_t()> run;
  };
  const Case cases[] = {
      {"intro", [] { return RunIntroScene(); }},
      {"menu", [] { return RunSlotMenu(); }},
      {"name entry", [] { return RunNameEntry(); }},
      {"confirmation", [] { return RunStartConfirm(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    headless::Reset();
    StartScreen();
    // Pressed in presentation 3, let go in 6: seen down from frame 4, up in frame 7.
    headless::LoadScript(PadPress(1, "east", 3, 6));
    int32_t result = -1;
    const int code = keys::RunUntilExitWithin(40, [&] { result = c.run(); });
    if (std::string(c.scene) == "menu") {
      EXPECT_EQ(code, 0);  // Escape in the menu ends the program
    } else {
      EXPECT_EQ(code, -1);
      EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(headless::FrameCount(), 7);
  }
}

TEST_F(GamepadTest, SouthAndStartEndTheIntroOnRelease) {
  for (const char* button : {"south", "start"}) {
    SCOPED_TRACE(button);
    headless::Reset();
    StartScreen();
    headless::LoadScript(PadPress(0, button, 10, 20));
    int32_t result = -1;
    keys::TraceFrames(60, [&] { result = RunIntroScene(); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(headless::FrameCount(), 21);
  }
}

TEST_F(GamepadTest, APadUnpluggedWhileItsButtonIsHeldClicksNothing) {
  // The pointer on slot 1, the south button held from presentation 4 and the pad unplugged in
  // 8: the press is taken back, so nothing is clicked and nothing stays held; Escape in 20
  // ends the program from the menu. Where Space holds the left button too, the button stays
  // down until Space is let go (presentation 12), and that release is a click.
  struct Case {
    const char* what;
    std::string extra;
    std::vector<int> leftButton;  // frames 1 to 13
    int32_t result;
    int frames;
  };
  const Case cases[] = {
      {"the pad alone", "", {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0}, -1, 23},
      {"Space held as well", Line(6, "key-down space") + Line(12, "key-up space"),
       {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0}, 0, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    headless::Reset();
    StartScreen();
    ClickState = Idle;
    headless::LoadScript(PadPress(0, "dpad-down", 2, 3) + Line(4, "pad-down 0 south") +
                         Line(8, "pad-removed 0") + c.extra + Line(20, "esc-down") +
                         Line(22, "esc-up"));
    std::vector<int> leftButton;
    int32_t result = -1;
    keys::RunUntilExitWithin(
        40, [&] { result = RunSlotMenu(); },
        [&](int n) {
          if (n <= 13) leftButton.push_back(MouseButtonDown(kMouseLeft));
        });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(headless::FrameCount(), c.frames);
    leftButton.resize(std::min(leftButton.size(), c.leftButton.size()));
    EXPECT_EQ(leftButton, c.leftButton);
  }
}

TEST_F(GamepadTest, ASouthButtonHeldThroughASwitchClicksNothingAfterTheReturn) {
  // Held over slot 1 from presentation 4, the game switched away in 6 and back at once, the
  // button let go in 10: no click. The mouse's own button held the same way keeps its click
  // on its release, as before.
  struct Case {
    const char* what;
    std::string press;
    std::string release;
    int32_t result;
  };
  const Case cases[] = {
      {"the pad's south button", Line(4, "pad-down 0 south"), Line(10, "pad-up 0 south"), -1},
      {"Space", Line(4, "key-down space"), Line(10, "key-up space"), -1},
      {"the mouse button", Line(4, "down"), Line(10, "up"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    headless::Reset();
    StartScreen();
    ClickState = Idle;
    headless::LoadScript(PadPress(0, "dpad-down", 2, 3) + c.press + Line(6, "focus-lost") +
                         Line(6, "restore") + c.release + Line(20, "esc-down") +
                         Line(22, "esc-up"));
    int32_t result = -1;
    keys::RunUntilExitWithin(40, [&] { result = RunSlotMenu(); });
    EXPECT_EQ(headless::CountCalls("OpenWindow"), 1u);  // the switch did happen
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(GamepadTest, APadUnpluggedWhileItsEastButtonIsHeldIsNoEscape) {
  // Escape (east) held in the menu, the pad unplugged: the menu, which ends the program on an
  // Escape release, goes on; so does the intro, which would end, also when the south button
  // stood for Escape there. Escape itself ends them.
  struct Case {
    const char* scene;
    std::function<int32_t()> run;
  };
  const Case cases[] = {
      {"menu", [] { return RunSlotMenu(); }},
      {"intro", [] { return RunIntroScene(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    for (const char* button : {"east", "south"}) {
      SCOPED_TRACE(button);
      headless::Reset();
      StartScreen();
      headless::LoadScript(Line(3, std::string("pad-down 0 ") + button) +
                           Line(8, "pad-removed 0") + Line(20, "esc-down") + Line(22, "esc-up"));
      keys::RunUntilExitWithin(40, [&] { c.run(); });
      EXPECT_EQ(headless::FrameCount(), 23);
    }
  }
}

TEST_F(GamepadTest, PadsComingAndGoingWhileSuspendedChangeNothing) {
  // The pointer on slot 1; the player switches away in presentation 5. While away a pad is
  // unplugged, another plugged in with its south and east buttons pressed and its stick
  // tilted; back on screen the buttons are let go and the stick comes back to rest. No click,
  // no Escape, no motion; the new pad then steps with its d-pad, and Escape ends the program.
  headless::LoadScript(PadPress(0, "dpad-down", 2, 3) + Line(5, "focus-lost") +
                       Line(5, "pad-removed 0") + Line(5, "pad-down 7 south") +
                       Line(5, "pad-down 7 east") + Stick(5, 7, 32767, 32767) + Line(5, "restore") +
                       Line(8, "pad-up 7 south") + Line(8, "pad-up 7 east") + Stick(9, 7, 0, 0) +
                       PadPress(7, "dpad-down", 12, 13) +
                       Line(20, "esc-down") + Line(22, "esc-up"));
  SceneState = SlotMenu;
  displayClosed = false;
  std::vector<Spot> pointer(1);
  const int code = keys::RunUntilExitWithin(
      60, [] { RunMainLoop(); }, [&](int) { pointer.push_back({MouseX(), MouseY()}); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(headless::FrameCount(), 23);
  EXPECT_EQ(headless::CountCalls("OpenWindow"), 1u);  // the suspension did happen
  EXPECT_EQ(pointer[6], keys::MenuSlot(1));
  EXPECT_EQ(pointer[12], keys::MenuSlot(1));
  EXPECT_EQ(pointer[14], keys::MenuSlot(2));
}

TEST_F(GamepadTest, AStickHeldTiltedThroughASwitchRestsUntilItMovesAgain) {
  // Tilted from presentation 4, the stick moves the pointer in frame 5; the switch away in
  // presentation 5 lets go of it. Still tilted after the return, it moves nothing until SDL
  // reports a new tilt (presentation 10).
  headless::LoadScript(keys::MoveTo(1, {500, 400}) + Stick(4, 0, 32767, 0) + Line(5, "focus-lost") +
                       Line(5, "restore") + Stick(10, 0, 32000, 0));
  SceneState = SlotMenu;
  displayClosed = false;
  std::vector<Spot> pointer(1);
  keys::RunUntilExitWithin(
      12, [] { RunMainLoop(); }, [&](int) { pointer.push_back({MouseX(), MouseY()}); });
  EXPECT_EQ(headless::CountCalls("OpenWindow"), 1u);
  EXPECT_EQ(pointer[5], (Spot{517, 400}));
  EXPECT_EQ(pointer[10], (Spot{517, 400}));
  EXPECT_GT(pointer[11].x, 517);
}

}  // namespace
