// Touch and devices that report positions, through the real scenes: the first finger places
// the pointer and holds the left button, so a tap clicks what it lands on; in the intro a tap
// is Escape; a finger that never lifts or whose device goes away clicks nothing. A device
// that reports positions puts the pointer there, and relative motion goes on from it.
#include <gmock/gmock.h>

#include <string>

#include "platform/core/input_events.h"
#include "scenes/intro.h"
#include "scenes/name_entry.h"
#include "scenes/slot_menu.h"
#include "shell/frame.h"
#include "shell/main_loop.h"
#include "tests/support/game_fixture.h"
#include "tests/support/input_script.h"

namespace {

using keys::Line;
using keys::Spot;

std::string At(const char* event, Spot spot) {
  return std::string(event) + " " + std::to_string(spot.x) + " " + std::to_string(spot.y);
}

class TouchTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartScreen();
    displayClosed = false;
    ClickState = Idle;
    SceneState = SlotMenu;
  }
};

TEST_F(TouchTest, WhatAFingerDoesInTheMenu) {
  const Spot slot2 = keys::MenuSlot(2);
  struct Case {
    const char* what;
    std::string script;
    int scene;  // after 30 frames
    Spot pointer;
  };
  const Case cases[] = {
      {"a tap shorter than a frame opens slot 2's name entry",
       Line(5, At("touch-down", slot2)) + Line(5, At("touch-up", slot2)), NameEntry, slot2},
      {"a finger held, then lifted, opens it",
       Line(5, At("touch-down", slot2)) + Line(12, At("touch-up", slot2)), NameEntry, slot2},
      {"a finger dragged off the slot before lifting clicks nothing",
       Line(5, At("touch-down", slot2)) + Line(8, "touch-move 600 600") +
           Line(10, "touch-up 600 650"),
       SlotMenu, {600, 650}},
      {"a finger that never lifts clicks nothing", Line(5, At("touch-down", slot2)), SlotMenu,
       slot2},
      {"a finger whose device goes away clicks nothing",
       Line(5, At("touch-down", slot2)) + Line(9, "touch-cancel"), SlotMenu, slot2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    headless::Reset();
    StartScreen();
    SceneState = SlotMenu;
    ClickState = Idle;
    headless::LoadScript(c.script);
    keys::TraceFrames(30, [] {
      for (;;) MainLoopPass();
    });
    EXPECT_EQ(SceneState, c.scene);
    if (c.scene == SlotMenu) {
      EXPECT_EQ((Spot{MouseX(), MouseY()}), c.pointer);
    }
  }
}

TEST_F(TouchTest, ATapEndsTheIntroAsEscapeDoes) {
  SceneState = Intro;
  headless::LoadScript(Line(10, "touch-down 500 400") + Line(20, "touch-up 500 400"));
  int32_t result = -1;
  keys::TraceFrames(100, [&] { result = RunIntroScene(); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(headless::FrameCount(), 21);  // on the lift, not the touch
}

TEST_F(TouchTest, PositionsPlaceThePointerAndRelativeMotionGoesOnFromThere) {
  // Points in and beyond the picture, relative motion in the same frame after a position,
  // and thousands of positions and motions in one frame.
  std::string many;
  for (int i = 0; i < 5000; ++i) many += Line(20, "point " + std::to_string(i % 1500) + " 3") +
                                         Line(20, "move 1 1");
  headless::LoadScript(Line(2, "point 600 400") + Line(6, "point 300 200") + Line(8, "move 5 -3") +
                       Line(10, "point 900 100") + Line(10, "move -10 10") +
                       Line(14, "point 5000 -70") + Line(16, "move -30 30") + many);
  const keys::Trace trace = keys::TraceFrames(21, [] {
    for (;;) MainLoopPass();
  });
  // Frame n's polls see what presentation n - 1 brought.
  EXPECT_EQ(trace.pointer[3], (Spot{600, 400}));
  EXPECT_EQ(trace.pointer[7], (Spot{300, 200}));
  EXPECT_EQ(trace.pointer[9], (Spot{305, 197}));
  EXPECT_EQ(trace.pointer[11], (Spot{890, 110}));
  EXPECT_EQ(trace.pointer[15], (Spot{1023, 0}));
  EXPECT_EQ(trace.pointer[17], (Spot{993, 30}));
  // The last of 5,000 positions (4999 % 1500 = 499), then its one relative step.
  EXPECT_EQ(trace.pointer[21], (Spot{500, 4}));
}

}  // namespace
