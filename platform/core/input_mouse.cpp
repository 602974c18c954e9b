// The mouse's relative motion and buttons and its release at shutdown, a pointing device that
// reports positions, and the first finger on a touchscreen. Taking the mouse for the game alone
// (at the display's opening and at the polls) and the pointer's move at each poll are input.cpp's.
#include <algorithm>
#include <cstddef>

#include "platform/core/display_state.h"
#include "platform/core/input_events.h"
#include "platform/core/input_state.h"
#include "platform/display.h"
#include "platform/input.h"

using namespace core::inputs;

namespace {

// The finger's press of the left button, apart from every key and pad button.
constexpr Source kTouchSource = -1;

}  // namespace

namespace core {

void OnMouseMotion(int dx, int dy) {
  // Only motion of the mouse the program holds is the player's: before the mouse is taken
  // the backend can only report how the system pointer moved over the window, which also
  // changes when the window itself is moved beneath a pointer standing still.
  if (!input.mouseCaptured) return;
  // Summed in 64 bits and clamped at the poll, so no amount of motion can overflow.
  input.pendingDx = std::clamp<long long>(input.pendingDx + dx, -1'000'000'000, 1'000'000'000);
  input.pendingDy = std::clamp<long long>(input.pendingDy + dy, -1'000'000'000, 1'000'000'000);
}

void OnPointerAt(int x, int y) {
  // As with relative motion, only while the game holds the pointer.
  if (!input.mouseCaptured) return;
  input.pendingAt = true;
  input.pendingX = std::clamp(x, 0, kScreenWidth - 1);
  input.pendingY = std::clamp(y, 0, kScreenHeight - 1);
  input.pendingDx = input.pendingDy = 0;
}

void OnTouch(TouchPhase phase, int x, int y) {
  switch (phase) {
    case TouchPhase::Down:
      // A finger placed while the game is not on screen is not the game's.
      if (input.touchDown || !IsDisplayActive()) return;
      OnPointerAt(x, y);
      input.touchDown = true;
      PressSourceChanged(kTouchSource, Role::Select, true, true);
      return;
    case TouchPhase::Move:
      if (input.touchDown) OnPointerAt(x, y);
      return;
    case TouchPhase::Up:
      if (!input.touchDown) return;
      OnPointerAt(x, y);
      input.touchDown = false;
      PressSourceChanged(kTouchSource, Role::Select, false, true);
      return;
    case TouchPhase::Cancel:
      if (!input.touchDown) return;
      input.touchDown = false;
      TakeBack(kTouchSource);
      input.escapeWithdrawn = true;
      return;
  }
}

void OnMouseButton(int button, bool down) {
  if (ValidButton(button)) input.pendingButtons[static_cast<size_t>(button - 1)] = down;
}

}  // namespace core

void ReleaseMouse() {
  if (input.mouseCaptured) BackendSetMouseCaptured(false);
  input.mouseCaptured = false;
  input.mouseReady = false;
}
