// Gamepads: their south, east and Start buttons and d-pad, and the left stick moving the
// pointer.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/input_events.h"
#include "platform/core/input_state.h"
#include "platform/core/pointer_targets.h"
#include "platform/display.h"

using namespace core::inputs;

namespace {

// The left stick: a dead zone around the middle, then a speed that grows with the square of
// the tilt up to 17 pixels a frame, about a second across the 1024-pixel screen at 60 frames
// a second.
constexpr double kStickDeadZone = 8000.0;
constexpr double kStickFullTilt = 32767.0;
constexpr double kStickFullSpeed = 17.0;

Source PadSource(int pad, core::PadButton button) {
  return core::kKeyCount + (static_cast<Source>(static_cast<uint32_t>(pad)) << 3) +
         static_cast<Source>(button);
}

Pad* FindPad(int id) {
  for (auto& pad : input.pads)
    if (pad.id == id) return &pad;
  return nullptr;
}

Pad& PadOf(int id) {
  if (Pad* pad = FindPad(id)) return *pad;
  input.pads.push_back(Pad{id});
  return input.pads.back();
}

}  // namespace

namespace core::inputs {

// Pixels the sticks move the pointer by in this frame; fractions carry over to later frames.
void StickMotion(long long& dx, long long& dy) {
  double vx = 0.0;
  double vy = 0.0;
  for (const auto& pad : input.pads) {
    const double sx = pad.stickX;
    const double sy = pad.stickY;
    const double tilt = std::min(std::hypot(sx, sy), kStickFullTilt);
    if (tilt <= kStickDeadZone) continue;
    const double t = (tilt - kStickDeadZone) / (kStickFullTilt - kStickDeadZone);
    const double speed = kStickFullSpeed * t * t;
    const double length = std::hypot(sx, sy);
    vx += sx / length * speed;
    vy += sy / length * speed;
  }
  if (vx == 0.0 && vy == 0.0) {
    input.stickCarryX = input.stickCarryY = 0.0;
    return;
  }
  input.stickCarryX += vx;
  input.stickCarryY += vy;
  const double wholeX = std::trunc(input.stickCarryX);
  const double wholeY = std::trunc(input.stickCarryY);
  input.stickCarryX -= wholeX;
  input.stickCarryY -= wholeY;
  dx += static_cast<long long>(wholeX);
  dy += static_cast<long long>(wholeY);
}

}  // namespace core::inputs

namespace core {

void OnPadButton(int pad, PadButton button, bool down) {
  Pad& state = PadOf(pad);
  bool& held = state.down[static_cast<size_t>(button)];
  // A press while the game is not on screen is not the game's; releases always count.
  if (down == held || (down && !IsDisplayActive())) return;
  held = down;
  const Source source = PadSource(pad, button);
  switch (button) {
    case PadButton::South: PressSourceChanged(source, Role::Select, down, true); break;
    case PadButton::Start: PressSourceChanged(source, Role::Confirm, down, true); break;
    case PadButton::East:
      if (!down) input.escapeLetGo = true;
      break;
    case PadButton::DpadUp:
      if (down) Navigate(Step::Up);
      break;
    case PadButton::DpadDown:
      if (down) Navigate(Step::Down);
      break;
    case PadButton::DpadLeft:
      if (down) Navigate(Step::Previous);
      break;
    case PadButton::DpadRight:
      if (down) Navigate(Step::Next);
      break;
  }
}

void OnPadAxis(int pad, PadAxis axis, int value) {
  Pad& state = PadOf(pad);
  // A stick tilted while the game is away counts as resting until it moves on screen.
  const int v = IsDisplayActive() ? std::clamp(value, -32768, 32767) : 0;
  (axis == PadAxis::LeftX ? state.stickX : state.stickY) = v;
}

void OnPadRemoved(int pad) {
  Pad* state = FindPad(pad);
  if (state == nullptr) return;
  // What the pad held goes away unreleased: a press of the left button by its south button or
  // Start is withdrawn rather than clicked, and none of its buttons is reported as Escape.
  for (PadButton button : {PadButton::South, PadButton::Start, PadButton::East}) {
    if (!PadDown(*state, button)) continue;
    state->down[static_cast<size_t>(button)] = false;
    TakeBack(PadSource(pad, button));
    input.escapeWithdrawn = true;
  }
  std::erase_if(input.pads, [&](const Pad& p) { return p.id == pad; });
}

}  // namespace core
