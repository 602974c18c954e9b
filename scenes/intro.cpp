// The intro scene: three emblem pieces slide together over black and the title logo fades in;
// it ends after 27 seconds or when Escape is released.
#include "scenes/intro.h"

#include <array>

#include "assets/sprite_catalogue.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/sprites.h"
#include "scenes/layout.h"
#include "shell/screen.h"
#include "shell/settings.h"

namespace {

// Runs a blocking loop that moves the emblem points in Layout and composes four quads per pass.
// The pieces move by a fixed step per frame, while the slide's delay, the title fade and the
// ending follow elapsed milliseconds. InitLayout must run first; the points stay where the slide
// leaves them, so a second run without it shows no slide.
constexpr int kIntroTrack = 0;
constexpr uint32_t kIntroLengthMs = 27000;

struct FadeStep {
  uint32_t fromMs;
  int32_t alpha;
};

constexpr std::array<FadeStep, 11> kTitleFade = {{{7000, 5},
                                                  {7100, 25},
                                                  {7200, 50},
                                                  {7300, 75},
                                                  {7400, 100},
                                                  {7500, 125},
                                                  {7600, 150},
                                                  {7700, 175},
                                                  {7800, 200},
                                                  {7900, 225},
                                                  {8000, 255}}};

// Moves the pieces and sets the title alpha for one frame.
void Animate(uint32_t elapsedMs, int32_t& titleAlpha) {
  const int32_t w = GameSettings.displayWidth;
  const int32_t h = GameSettings.displayHeight;
  uint32_t delayMs = 0;
  if (w == 1024 && h == 768) {
    delayMs = 1800;
  } else if (w == 1280 && h == 768) {
    delayMs = 1200;
  } else {
    // Other display sizes skip the fade too, so titleAlpha stays 0 and the title is never visible.
    return;
  }
  if (Layout.emblemTop.y < h / 2 - 280) Layout.emblemTop.y += 1;
  // Steps of 3 may pass the bound: at width 1024 the left piece goes from 310 to 313 (bound 311),
  // while at 1280 it lands exactly on 439.
  if (elapsedMs > delayMs && Layout.emblemLeft.x < w / 2 - 201) Layout.emblemLeft.x += 3;
  if (elapsedMs > delayMs && Layout.emblemRight.x > w / 2 + 1) Layout.emblemRight.x -= 3;
  // The last step reached wins, so the table must stay in ascending time: 7250 ms passes 5 and 25
  // and ends at 50.
  for (const auto& step : kTitleFade)
    if (elapsedMs >= step.fromMs) titleAlpha = step.alpha;
}

}  // namespace

int32_t RunIntroScene() {
  const uint32_t startTick = GetTickCount();
  int32_t result = -1;
  int32_t titleAlpha = 0;
  while (result < 0) {
    CheckScreenRestore();
    PollKeyboard();
    PresentFrame();
    ClearDisplay(0);
    // Unsigned difference: the tick counter's wrap-around does not disturb the timing.
    const uint32_t elapsedMs = GetTickCount() - startTick;
    Animate(elapsedMs, titleAlpha);

    BeginQuadBatch();
    DrawQuad(catalogue::TopPieceQuad, Layout.emblemTop.x, Layout.emblemTop.y, 255);
    DrawQuad(catalogue::LeftPieceQuad, Layout.emblemLeft.x, Layout.emblemLeft.y, 255);
    DrawQuad(catalogue::RightPieceQuad, Layout.emblemRight.x, Layout.emblemRight.y, 255);
    DrawQuad(catalogue::TitleQuad, Layout.titleLogo.x, Layout.titleLogo.y, titleAlpha);
    EndQuadBatch();

    if (elapsedMs >= kIntroLengthMs) result = 0;
    if (KeyReleased(kKeyEscape)) {
      StopSound(kIntroTrack);
      result = 0;
    }
    // startTick is not adjusted for the suspension, so time spent inactive counts towards the
    // intro's length.
    if (!IsDisplayActive()) {
      StopSound(kIntroTrack);
      SuspendUntilRestored();
    }
  }
  return result;
}
