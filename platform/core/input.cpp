// Input snapshots and edges shared by both backends: the seen-down marks behind KeyReleased,
// the relative mouse accumulated and clamped to the display, and the button state.
#include <algorithm>
#include <array>

#include "platform/core/display_state.h"
#include "platform/core/input_events.h"
#include "platform/display.h"
#include "platform/input.h"

namespace {

constexpr int kButtonCount = 8;

struct InputState {
  bool keyboardReady = false;  // InitKeyboard succeeded
  bool mouseReady = false;     // InitMouse succeeded
  bool keyboardReadable = false;  // the latest PollKeyboard could read the keys
  bool mouseCaptured = false;
  std::array<bool, core::kKeyCount> pendingKeys{};
  std::array<bool, core::kKeyCount> snapshotKeys{};
  std::array<bool, core::kKeyCount> seenDown{};
  std::array<bool, kButtonCount> pendingButtons{};
  std::array<bool, kButtonCount> snapshotButtons{};
  long long pendingDx = 0;
  long long pendingDy = 0;
  int x = 0;
  int y = 0;
};

InputState input;

bool ValidKey(int key) { return key >= 0 && key < core::kKeyCount; }
bool ValidButton(int button) { return button >= 1 && button <= kButtonCount; }

}  // namespace

namespace core {

void OnKeyEvent(int key, bool down) {
  if (ValidKey(key)) input.pendingKeys[static_cast<size_t>(key)] = down;
}

void OnMouseMotion(int dx, int dy) {
  // Only motion of the mouse the program holds is the player's: before the mouse is taken
  // the backend can only report how the system pointer moved over the window, which also
  // changes when the window itself is moved beneath a pointer standing still.
  if (!input.mouseCaptured) return;
  // Summed in 64 bits and clamped at the poll, so no amount of motion can overflow.
  input.pendingDx = std::clamp<long long>(input.pendingDx + dx, -1'000'000'000, 1'000'000'000);
  input.pendingDy = std::clamp<long long>(input.pendingDy + dy, -1'000'000'000, 1'000'000'000);
}

void OnMouseButton(int button, bool down) {
  if (ValidButton(button)) input.pendingButtons[static_cast<size_t>(button - 1)] = down;
}

void OnInputLost() {
  input.pendingKeys.fill(false);
  input.pendingButtons.fill(false);
  input.pendingDx = input.pendingDy = 0;
}

void OnDisplayOpenChanged(bool open) {
  const bool take = open && input.mouseReady;
  if (take == input.mouseCaptured) return;
  input.mouseCaptured = take;
  input.pendingDx = input.pendingDy = 0;
  BackendSetMouseCaptured(take);
}

void SetKeyboardReady(bool ready) { input.keyboardReady = ready; }
void SetMouseReady(bool ready) { input.mouseReady = ready; }

void ResetInput() {
  bool keyboardReady = input.keyboardReady;
  bool mouseReady = input.mouseReady;
  input = InputState{};
  input.keyboardReady = keyboardReady;
  input.mouseReady = mouseReady;
}

}  // namespace core


void PollKeyboard() {
  input.keyboardReadable = input.keyboardReady && IsDisplayActive();
  if (input.keyboardReadable) input.snapshotKeys = input.pendingKeys;
}

bool KeyReleased(int key) {
  if (!input.keyboardReadable || !ValidKey(key)) return false;
  auto k = static_cast<size_t>(key);
  if (input.snapshotKeys[k]) {
    input.seenDown[k] = true;
    return false;
  }
  if (input.seenDown[k]) {
    input.seenDown[k] = false;
    return true;
  }
  return false;
}

void PollMouse() {
  if (!input.mouseReady) return;
  if (!IsDisplayActive()) {
    if (input.mouseCaptured) {
      input.mouseCaptured = false;
      BackendSetMouseCaptured(false);
    }
    input.pendingDx = input.pendingDy = 0;
    return;
  }
  if (!input.mouseCaptured) {
    input.mouseCaptured = true;
    input.pendingDx = input.pendingDy = 0;
    BackendSetMouseCaptured(true);
  }
  long long nx = input.x + input.pendingDx;
  long long ny = input.y + input.pendingDy;
  input.x = static_cast<int>(std::clamp<long long>(nx, 0, core::kScreenWidth - 1));
  input.y = static_cast<int>(std::clamp<long long>(ny, 0, core::kScreenHeight - 1));
  input.pendingDx = input.pendingDy = 0;
  input.snapshotButtons = input.pendingButtons;
}

int MouseX() { return input.x; }
int MouseY() { return input.y; }

int MouseButtonDown(int button) {
  return ValidButton(button) && input.snapshotButtons[static_cast<size_t>(button - 1)] ? 1 : 0;
}

void ReleaseMouse() {
  if (input.mouseCaptured) BackendSetMouseCaptured(false);
  input.mouseCaptured = false;
  input.mouseReady = false;
}

void ReleaseKeyboard() {
  input.keyboardReady = false;
  input.keyboardReadable = false;
}
