// Frame cycle pieces shared by the menu, the name entry and the start confirmation.
#include "shell/frame.h"

#include "platform/display.h"
#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/sprites.h"
#include "scenes/layout.h"
#include "shell/screen.h"

// Carries a menu-like scene through one frame. BeginMenuFrame polls the input, steps the click
// detector and leaves a quad batch open, into which the scene draws its elements; the scene must
// end that batch before the text pass and the cursor pass. ClickState is shared by all elements of
// a scene.
int32_t ClickState = Idle;

namespace {

constexpr int kPanelAlpha = 190;
constexpr int32_t kScrollEnd = 1279;
constexpr int32_t kScrollRestart = -1280;

}  // namespace

void UpdateClickState() {
  const bool down = MouseButtonDown(kMouseLeft) != 0;
  // A press taken back by the input (its key or pad button went away unreleased) ends
  // without a click.
  if (!down && LeftPressWithdrawn()) {
    ClickState = Idle;
    return;
  }
  // A click is reported on release: polls of down, down, up lead from Idle through Pressed and
  // Held to Clicked. An untaken Clicked lasts one update.
  switch (ClickState) {
    case Idle: ClickState = down ? Pressed : Idle; break;
    case Pressed: ClickState = down ? Held : Pressed; break;
    case Held: ClickState = down ? Held : Clicked; break;
    case Clicked: ClickState = down ? Held : Idle; break;
    default: ClickState = Idle; break;
  }
}

bool PointerOver(int spriteId, int x, int y) {
  return SpritesOverlap(CursorSprite, MouseX(), MouseY(), spriteId, x, y) != 0;
}

int32_t NextScrollOffset(int32_t offset) {
  // 1278 goes to 1279, then to -1280, a cycle of 2560 frames. Both clouds step alike, so their
  // spacing holds around the cycle.
  return offset >= kScrollEnd ? kScrollRestart : offset + 1;
}

void BeginMenuFrame() {
  CheckScreenRestore();
  PollKeyboard();
  PollMouse();
  UpdateClickState();
  // Presenting comes before clearing, so what a scene draws after this call appears at the next
  // frame's start.
  PresentFrame();
  ClearDisplay(0);
  Layout.backgroundScrollA = NextScrollOffset(Layout.backgroundScrollA);
  Layout.backgroundScrollB = NextScrollOffset(Layout.backgroundScrollB);
  BeginQuadBatch();
  DrawQuad(catalogue::CloudQuadA, Layout.backgroundScrollA, 0, 255);
  DrawQuad(catalogue::CloudQuadB, Layout.backgroundScrollB, 0, 255);
  DrawQuad(catalogue::PanelQuad, 0, 0, kPanelAlpha);
}

bool ClickableElement(int hitSprite, int x, int y, int normalQuad, int hoverQuad, int32_t code,
                      int32_t& result) {
  // The hit test uses hitSprite for both pictures, so switching to the hover quad doesn't change
  // the clickable area.
  if (PointerOver(hitSprite, x, y)) {
    if (ClickState == Clicked) {
      result = code;
      // Taking the click resets the detector, so an overlapping element drawn later in this frame
      // can't take it too.
      ClickState = Idle;
    }
    DrawQuad(hoverQuad, x, y, 255);
    return true;
  }
  DrawQuad(normalQuad, x, y, 255);
  return false;
}

void BeginScreenText() {
  BeginDrawing(ScreenCanvas());
  SetTransparentText(1);
}

void DrawCursorPass() {
  BeginQuadBatch();
  DrawQuad(CursorQuad, MouseX(), MouseY(), 255);
  EndQuadBatch();
}

void SuspendIfInactive() {
  if (!IsDisplayActive()) SuspendUntilRestored();
}
