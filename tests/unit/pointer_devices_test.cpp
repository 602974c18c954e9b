// Which pointing device moved the system's pointer last, from the display server's raw motion
// and the pointer's place at each check.
#include "platform/core/pointer_devices.h"

#include <gtest/gtest.h>

namespace {

using core::PointerDevices;

// A check with the pointer at (x, y) of a full-screen 1920 x 1080 window.
PointerDevices::Check At(int x, int y) {
  PointerDevices::Check check;
  check.screenX = x;
  check.screenY = y;
  check.windowWidth = 1920;
  check.windowHeight = 1080;
  return check;
}

PointerDevices::Check WithRaw(PointerDevices::Check check, bool absoluteAxes, double x, double y) {
  check.rawMotion = true;
  check.raw.absoluteAxes = absoluteAxes;
  check.raw.has[0] = check.raw.has[1] = true;
  check.raw.value[0] = x;
  check.raw.value[1] = y;
  return check;
}

TEST(PointerDevices, TellsEachKindOfMoveApart) {
  struct Case {
    const char* what;
    PointerDevices::Check check;  // after a first check with the pointer at (960, 540)
    bool place;
    bool dropRelative;
  };
  PointerDevices::Check xOnly = WithRaw(At(600, 540), false, 600, 0);
  xOnly.raw.has[1] = false;
  PointerDevices::Check windowMoved = At(600, 400);
  windowMoved.windowLeft = 1;
  windowMoved.windowTop = 20;
  PointerDevices::Check windowResized = At(600, 400);
  windowResized.windowWidth = 1280;
  PointerDevices::Check windowEvent = At(600, 400);
  windowEvent.windowEvent = true;
  const Case cases[] = {
      {"a move with no raw motion (XTEST's absolute moves)", At(600, 400), true, false},
      {"no move and no raw motion", At(960, 540), false, false},
      {"a mouse's motion", WithRaw(At(1070, 645), false, 110, 105), false, false},
      {"a mouse's motion against the screen's edge", WithRaw(At(960, 540), false, 0, -3), false,
       false},
      {"positions on axes that claim to be relative", WithRaw(At(600, 400), false, 600, 400),
       true, true},
      {"absolute axes, in their own units", WithRaw(At(600, 400), true, 20480, 12136), true,
       true},
      {"absolute axes that did not move the pointer", WithRaw(At(960, 540), true, 32767, 16383),
       true, true},
      {"relative axes with one coordinate only are no position", xOnly, false, false},
      {"the window moved: the server moved the pointer", windowMoved, false, false},
      {"the window changed size", windowResized, false, false},
      {"the window had an event (SDL put the pointer back)", windowEvent, false, false},
      {"absolute axes while the window moved", WithRaw(windowMoved, true, 100, 100), false, true},
  };
  for (const Case& c : cases) {
    PointerDevices devices;
    devices.Judge(At(960, 540));
    const PointerDevices::Verdict verdict = devices.Judge(c.check);
    EXPECT_EQ(verdict.place, c.place) << c.what;
    EXPECT_EQ(verdict.dropRelative, c.dropRelative) << c.what;
  }
}

TEST(PointerDevices, TheFirstCheckOnlyNotesWhereThingsStand) {
  PointerDevices devices;
  const PointerDevices::Verdict first = devices.Judge(At(100, 100));
  EXPECT_FALSE(first.place);
  EXPECT_TRUE(devices.Judge(At(200, 100)).place);
  // Taken again (after a switch away): the pointer stands elsewhere, moved by no device.
  devices.Forget();
  EXPECT_FALSE(devices.Judge(At(900, 900)).place);
  EXPECT_FALSE(devices.Judge(At(900, 900)).place);
}

// SDL reads a device's positions as relative motion, and the last of it can come with the next
// handling of the events: it is dropped until a mouse moves again.
TEST(PointerDevices, DropsRelativeMotionWhileADeviceThatReportsPositionsMovedLast) {
  PointerDevices devices;
  devices.Judge(At(960, 540));
  EXPECT_TRUE(devices.Judge(WithRaw(At(600, 400), false, 600, 400)).dropRelative);
  // Nothing new from the server: still that device's.
  PointerDevices::Verdict quiet = devices.Judge(At(600, 400));
  EXPECT_FALSE(quiet.place);
  EXPECT_TRUE(quiet.dropRelative);
  // The mouse moves: its motion counts again, and the pointer is not placed.
  PointerDevices::Verdict mouse = devices.Judge(WithRaw(At(620, 420), false, 20, 20));
  EXPECT_FALSE(mouse.place);
  EXPECT_FALSE(mouse.dropRelative);
  // An XTEST absolute move after the mouse: placed, and the mouse's motion still counts.
  PointerDevices::Verdict xtest = devices.Judge(At(300, 200));
  EXPECT_TRUE(xtest.place);
  EXPECT_FALSE(xtest.dropRelative);
  // Given back and taken again: nothing of before is dropped.
  devices.Judge(WithRaw(At(500, 500), true, 1, 1));
  devices.Forget();
  EXPECT_FALSE(devices.Judge(At(500, 500)).dropRelative);
}

}  // namespace

TEST(OutputScale, RealPixelsPerLogicalPixelAsTheOutputIsShown) {
  using core::OutputSize;
  struct Case {
    const char* what;
    OutputSize output;
    double scale;
  } cases[] = {
      {"scale 1", {1920, 1080, 1920, 1080, false}, 1.0},
      {"scale 2", {1920, 1080, 960, 540, false}, 2.0},
      {"fractional scale 1.5", {1920, 1080, 1280, 720, false}, 1.5},
      {"a portrait panel turned a quarter, scale 1.5", {1200, 1920, 1280, 800, true}, 1.5},
      {"a landscape panel turned to portrait, scale 2", {1920, 1080, 540, 960, true}, 2.0},
      {"no logical size", {1920, 1080, 0, 0, false}, 0.0},
      {"no mode", {0, 0, 960, 540, false}, 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(core::OutputScale(c.output), c.scale) << c.what;
}

TEST(WindowUnitsPerSurfaceUnit, ScalesSurfacePlacesToTheWindowsUnits) {
  using core::OutputSize;
  const OutputSize scale1{1920, 1080, 1920, 1080, false};
  const OutputSize scale2{1920, 1080, 960, 540, false};
  const OutputSize scale15{1920, 1080, 1280, 720, false};
  const OutputSize side{1024, 768, 1024, 768, false};
  const OutputSize portrait15{1200, 1920, 1280, 800, true};  // turned: shown 1920 x 1200
  const OutputSize unknown{1920, 1080, 0, 0, false};
  struct Case {
    const char* what;
    int width, height, pixelWidth, pixelHeight, displayWidth, displayHeight;
    std::vector<OutputSize> outputs;
    double units;
  } cases[] = {
      {"scale 1, full screen", 1920, 1080, 1920, 1080, 1920, 1080, {scale1}, 1.0},
      // The compositor kept the window out of full screen: its size is no output's.
      {"scale 1, an 800 x 600 window on a 1920 x 1080 output", 800, 600, 800, 600, 1920, 1080,
       {scale1}, 1.0},
      {"scale 2, window in logical pixels (SDL 2)", 960, 540, 1920, 1080, 960, 540, {scale2}, 1.0},
      {"scale 2, a window in logical pixels out of full screen (SDL 2)", 800, 600, 1600, 1200,
       960, 540, {scale2}, 1.0},
      {"scale 2, window in real pixels (SDL 3)", 1920, 1080, 1920, 1080, 1920, 1080, {scale2},
       2.0},
      {"scale 2, a window in real pixels out of full screen (SDL 3)", 1000, 700, 1000, 700, 1920,
       1080, {scale2}, 2.0},
      {"fractional scale 1.5, window in real pixels", 1920, 1080, 1920, 1080, 1920, 1080,
       {scale15}, 1.5},
      {"fractional scale 1.5, window in logical pixels", 1280, 720, 1920, 1080, 1280, 720,
       {scale15}, 1.0},
      {"a turned output, window in real pixels", 1920, 1200, 1920, 1200, 1920, 1200,
       {portrait15}, 1.5},
      {"a turned output, a window out of full screen", 900, 700, 900, 700, 1920, 1200,
       {side, portrait15}, 1.5},
      {"the window's display among other outputs", 1920, 1080, 1920, 1080, 1920, 1080,
       {side, scale2}, 2.0},
      {"the other output is the window's display", 1024, 768, 1024, 768, 1024, 768,
       {side, scale2}, 1.0},
      {"two outputs of the display's size at different scales", 1920, 1080, 1920, 1080, 1920,
       1080, {scale1, scale2}, 1.0},
      {"two outputs of the display's size at the same scale", 1920, 1080, 1920, 1080, 1920, 1080,
       {scale2, scale2}, 2.0},
      {"no output of the display's size", 800, 600, 800, 600, 800, 600, {side, scale2}, 1.0},
      {"SDL's display not known", 1920, 1080, 1920, 1080, 0, 0, {scale2}, 1.0},
      {"no output known", 1920, 1080, 1920, 1080, 1920, 1080, {}, 1.0},
      {"the only output without its logical size", 1920, 1080, 1920, 1080, 1920, 1080,
       {unknown}, 1.0},
      {"a scale that makes no sense", 1920, 1080, 1920, 1080, 1920, 1080,
       {OutputSize{1920, 1080, 100, 100, false}}, 1.0},
      {"an empty window", 0, 0, 0, 0, 1920, 1080, {scale2}, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(core::WindowUnitsPerSurfaceUnit(c.width, c.height, c.pixelWidth,
                                                     c.pixelHeight, c.displayWidth,
                                                     c.displayHeight, c.outputs),
                     c.units)
        << c.what;
  }
}
