// Which pointing device moved the system's pointer last, from the display server's raw motion
// and the pointer's place at each check.
#include "platform/core/pointer_devices.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using core::PointerDevices;

// A check with the pointer at (x, y) of a full-screen 1920 x 1080 window.
PointerDevices::Check At(int x, int y) {
  // The window's place, the event flag and the raw motion keep the struct's defaults, so two
  // results of At differ in nothing but the pointer's place. A case that needs a window change
  // sets those fields on the result.
  PointerDevices::Check check;
  check.screenX = x;
  check.screenY = y;
  check.windowWidth = 1920;
  check.windowHeight = 1080;
  return check;
}

// The check comes in by value, so the caller's copy stays as it was and one base check can serve
// several cases. Index 0 is x and index 1 is y, both marked as present. The raw values are
// independent of the check's pointer place; how the two relate is what tells a mouse from a device
// that reports positions.
PointerDevices::Check WithRaw(PointerDevices::Check check, bool absoluteAxes, double x, double y) {
  check.rawMotion = true;
  check.raw.absoluteAxes = absoluteAxes;
  check.raw.has[0] = check.raw.has[1] = true;
  check.raw.value[0] = x;
  check.raw.value[1] = y;
  return check;
}

// From (960, 540) to (1070, 645) with raw (110, 105), the raw values equal the step, so a mouse
// moved and SDL's relative motion stands. To (600, 400) with raw (600, 400), they equal the new
// place instead, so the device reports positions even though its axes claim to be relative: the
// pointer is placed and the relative motion dropped.
TEST(PointerDevices, TellsEachKindOfMoveApart) {
  struct Case {
    const char* what;
    PointerDevices::Check check;  // after a first check with the pointer at (960, 540)
    bool place;
    bool dropRelative;
  };
  // The raw x equals the new screen x, so the missing second coordinate is all that keeps this
  // from passing as a position.
  PointerDevices::Check xOnly = WithRaw(At(600, 540), false, 600, 0);
  xOnly.raw.has[1] = false;
  // The same pointer move as the first row of the table, which does place the pointer. The changed
  // window origin alone must turn that verdict round.
  PointerDevices::Check windowMoved = At(600, 400);
  windowMoved.windowLeft = 1;
  windowMoved.windowTop = 20;
  PointerDevices::Check windowResized = At(600, 400);
  windowResized.windowWidth = 1280;
  // The window's geometry is unchanged here, so the flag by itself has to hold the placing back.
  PointerDevices::Check windowEvent = At(600, 400);
  windowEvent.windowEvent = true;
  // The two answers are independent: in the last row the window's move stops the placing, yet the
  // absolute axes still make the relative motion drop.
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
    // A verdict depends on the checks before it, so each row gets a new object. The first Judge
    // sets the place to compare with, and its own verdict is not looked at.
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
  // Without raw motion, a change of 100 along x against the noted place is enough to place the
  // pointer.
  EXPECT_TRUE(devices.Judge(At(200, 100)).place);
  // Taken again (after a switch away): the pointer stands elsewhere, moved by no device.
  devices.Forget();
  EXPECT_FALSE(devices.Judge(At(900, 900)).place);
  // The check before became the new starting point, so the same place again is no move.
  EXPECT_FALSE(devices.Judge(At(900, 900)).place);
}

// SDL reads a device's positions as relative motion, and the last of it can come with the next
// handling of the events: it is dropped until a mouse moves again.
TEST(PointerDevices, DropsRelativeMotionWhileADeviceThatReportsPositionsMovedLast) {
  // One object runs through the whole test: each verdict below rests on the device that the
  // earlier checks left as the last mover, so the order of the steps matters.
  PointerDevices devices;
  devices.Judge(At(960, 540));
  EXPECT_TRUE(devices.Judge(WithRaw(At(600, 400), false, 600, 400)).dropRelative);
  // Nothing new from the server: still that device's.
  PointerDevices::Verdict quiet = devices.Judge(At(600, 400));
  EXPECT_FALSE(quiet.place);
  EXPECT_TRUE(quiet.dropRelative);
  // The mouse moves: its motion counts again, and the pointer is not placed.
  PointerDevices::Verdict mouse = devices.Judge(WithRaw(At(620, 420), false, 20, 20));
  // The pointer went from (600, 400) to (620, 420) and the raw motion is (20, 20), the step
  // itself, which marks it as a mouse's.
  EXPECT_FALSE(mouse.place);
  EXPECT_FALSE(mouse.dropRelative);
  // An XTEST absolute move after the mouse: placed, and the mouse's motion still counts.
  PointerDevices::Verdict xtest = devices.Judge(At(300, 200));
  EXPECT_TRUE(xtest.place);
  EXPECT_FALSE(xtest.dropRelative);
  // Given back and taken again: nothing of before is dropped.
  devices.Judge(WithRaw(At(500, 500), true, 1, 1));
  // The absolute axes just before switched dropping on, and a quiet check at the same place would
  // keep it on, as seen above. Forget is what clears it.
  devices.Forget();
  EXPECT_FALSE(devices.Judge(At(500, 500)).dropRelative);
}

// Steps of a mouse's raw motion: `count` events of (x, y) on the axes marked, or, with
// `take`, the whole units expected since the step before.
struct MotionStep {
  // Moves fills count, x and y by position, so these three must stay first and in this order.
  int count = 1;
  double x = 0.0;
  double y = 0.0;
  bool hasX = true;
  bool hasY = true;
  bool absoluteAxes = false;
  // When set, the event fields above are ignored and dx and dy are compared; otherwise dx and dy
  // go unused.
  bool take = false;
  long long dx = 0;
  long long dy = 0;
};

MotionStep Moves(int count, double x, double y) { return {count, x, y}; }
// The y value is still handed over, only marked as absent, so a NaN or 1e300 there shows that Add
// does not read an axis the event lacks.
MotionStep AlongX(int count, double x, double y) {
  MotionStep step = Moves(count, x, y);
  step.hasY = false;
  return step;
}
MotionStep Positions(double x, double y) {
  MotionStep step = Moves(1, x, y);
  step.absoluteAxes = true;
  return step;
}
MotionStep Take(long long dx, long long dy) {
  MotionStep step;
  step.take = true;
  step.dx = dx;
  step.dy = dy;
  return step;
}

// Each row is a script played on one RelativeMotion: Add gathers events, Take hands out the whole
// units and keeps the remainder for later.
TEST(RelativeMotion, CarriesFractionsToTheNextEvent) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::vector<MotionStep> steps;
  };
  // For the sign change: 0.7 - 0.5 leaves 0.2, so Take gives 0; adding 0.8 makes 1.0, so Take
  // gives 1. Ten additions of 0.1 in doubles end just below 1, so plain truncation would give 0
  // where 1 is expected. A value of 65536 counts while 65537 drops its event, and 30000 moves of
  // 65536, which sum to 1,966,080,000, come out held at 1,000,000,000.
  const Case cases[] = {
      {"100 moves of 0.5 go 50 (SDL 2 made 0 of them)", {Moves(100, 0.5, 0), Take(50, 0)}},
      {"40 moves of 0.75 go 30", {Moves(40, 0, 0.75), Take(0, 30)}},
      {"20 moves of 1.5 go 30 (SDL 2 made 20 of them)", {Moves(20, 1.5, -1.5), Take(30, -30)}},
      {"whole moves go one to one", {Moves(3, 7, -4), Take(21, -12), Moves(1, -1, 1), Take(-1, 1)}},
      {"a fraction waits for the next frame's",
       {Moves(1, 0.5, 0.5), Take(0, 0), Moves(1, 0.5, 0.5), Take(1, 1), Take(0, 0)}},
      {"a 1600-dpi mouse moved slowly (0.625 a count)", {Moves(8, 0.625, -0.625), Take(5, -5)}},
      {"a sign change takes back from what is carried",
       {Moves(1, 0.7, -0.7), Moves(1, -0.5, 0.5), Take(0, 0), Moves(1, 0.8, -0.8), Take(1, -1)}},
      {"towards zero either way, the rest carried",
       {Moves(1, -0.6, 0.6), Take(0, 0), Moves(1, -0.6, 0.6), Take(-1, 1), Moves(1, -0.8, 0.8),
        Take(-1, 1)}},
      {"a hand's tremor back and forth goes nowhere",
       {Moves(500, 0.5, 0.25), Moves(500, -0.5, -0.25), Take(0, 0)}},
      {"ten moves of 0.1 make a whole unit", {Moves(10, 0.1, -0.1), Take(1, -1)}},
      {"thousands of tiny moves in one frame",
       {Moves(5000, 0.001, 0.0002), Take(5, 1), Moves(10000, -0.0001, 0), Take(-1, 0)}},
      {"an axis the event does not carry does not move",
       {AlongX(4, 0.5, kNaN), AlongX(2, 0.5, 1e300), Take(3, 0)}},
      {"positions place the pointer: nothing of them, nor of the fraction before, moves it",
       {Moves(1, 0.5, 0.75), Positions(20480, 12136), Moves(1, 0.5, 0.75), Take(0, 0),
        Moves(1, 0.5, 0.25), Take(1, 1)}},
      {"a mouse after positions moves by its own motion, not by the difference of samples",
       {Positions(30000, 30000), Positions(30010, 30010), Moves(2, 3, 4), Take(6, 8)}},
      {"values that are not numbers drop their event whole",
       {Moves(1, kNaN, 1), Moves(1, 1, kNaN), Moves(1, 2, 3), Take(2, 3)}},
      {"infinite values drop their event whole",
       {Moves(1, kInfinity, 1), Moves(1, 1, -kInfinity), Take(0, 0)}},
      {"absurdly large values drop their event whole, the fraction carried stays",
       {Moves(1, 0.5, 0.5), Moves(1, 1e7, 1), Moves(1, -1, -65537), Moves(1, 0.5, 0.5),
        Take(1, 1)}},
      {"the largest move a device can make still counts",
       {Moves(1, 65536, -65536), Take(65536, -65536)}},
      {"no amount of motion overflows",
       {Moves(30000, 65536, -65536), Take(1'000'000'000, -1'000'000'000)}},
  };
  for (const Case& c : cases) {
    core::RelativeMotion motion;
    int stepNumber = 0;
    for (const MotionStep& step : c.steps) {
      ++stepNumber;
      if (step.take) {
        // A start value that no row expects: it shows that Take overwrites both outputs, even with
        // 0, and neither adds to them nor leaves them alone.
        long long dx = -12345;
        long long dy = -12345;
        motion.Take(dx, dy);
        EXPECT_EQ(dx, step.dx) << c.what << ", step " << stepNumber;
        EXPECT_EQ(dy, step.dy) << c.what << ", step " << stepNumber;
        continue;
      }
      // Built anew for each step, so no flag or value of an earlier step leaks in; the same event
      // is then added count times.
      PointerDevices::RawMotion raw;
      raw.absoluteAxes = step.absoluteAxes;
      raw.has[0] = step.hasX;
      raw.has[1] = step.hasY;
      raw.value[0] = step.x;
      raw.value[1] = step.y;
      for (int i = 0; i < step.count; ++i) motion.Add(raw);
    }
  }
}

TEST(RelativeMotion, SaysWhichEventsItTookAsMotion) {
  core::RelativeMotion motion;
  PointerDevices::RawMotion raw;
  raw.has[0] = raw.has[1] = true;
  raw.value[0] = 0.5;
  EXPECT_TRUE(motion.Add(raw));
  raw.value[1] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(motion.Add(raw));
  // The NaN is taken out first, so that the absolute axes alone account for the refusal that
  // follows.
  raw.value[1] = 0.0;
  raw.absoluteAxes = true;
  EXPECT_FALSE(motion.Add(raw));
}

TEST(RelativeMotion, ResetDropsWhatIsCarried) {
  core::RelativeMotion motion;
  PointerDevices::RawMotion raw;
  raw.has[0] = raw.has[1] = true;
  raw.value[0] = 0.9;
  raw.value[1] = -0.9;
  motion.Add(raw);
  motion.Reset();
  // If the 0.9 survived the reset, 0.9 + 0.5 = 1.4 would give a whole unit; 0.5 alone gives 0.
  raw.value[0] = 0.5;
  raw.value[1] = -0.5;
  motion.Add(raw);
  long long dx = 0;
  long long dy = 0;
  motion.Take(dx, dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
}

}  // namespace

// A turned output swaps its sides before the division: 1200 x 1920 shown as 1280 x 800 gives 1920
// / 1280 = 1.5, where the unswapped 1200 / 1280 would give less than 1. A size of zero on either
// side yields 0.0, meaning that the scale is not known.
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

// A window measured in real pixels needs the output's scale, and one in logical pixels needs 1. A
// window of 960 with 1920 pixels across is already logical, while 1920 with 1920 on a scale 2
// output is real, so a surface place counts double. The display's size picks the output; where
// none fits, or those that fit disagree on the scale, the answer falls back to 1.
TEST(WindowUnitsPerSurfaceUnit, ScalesSurfacePlacesToTheWindowsUnits) {
  using core::OutputSize;
  const OutputSize scale1{1920, 1080, 1920, 1080, false};
  const OutputSize scale2{1920, 1080, 960, 540, false};
  const OutputSize scale15{1920, 1080, 1280, 720, false};
  // Differs in size from the others, so it can stand beside them as the output that must not be
  // picked, or be the match when the display is 1024 x 768.
  const OutputSize side{1024, 768, 1024, 768, false};
  const OutputSize portrait15{1200, 1920, 1280, 800, true};  // turned: shown 1920 x 1200
  const OutputSize unknown{1920, 1080, 0, 0, false};
  struct Case {
    const char* what;
    // Three pairs: the window's size in its own units, its size in pixels, and the size of the
    // display it is on.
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
  // The implausible row would give 1920 / 100 = 19.2 across and 1080 / 100 = 10.8 down, and is
  // expected to count as 1 like the unknown ones.
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(core::WindowUnitsPerSurfaceUnit(c.width, c.height, c.pixelWidth,
                                                     c.pixelHeight, c.displayWidth,
                                                     c.displayHeight, c.outputs),
                     c.units)
        << c.what;
  }
}
