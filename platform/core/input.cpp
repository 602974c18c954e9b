// Input snapshots and edges shared by both backends: the seen-down marks behind KeyReleased,
// the relative mouse accumulated and clamped to the display, and the button state.
//
// Keys and gamepads reach the game through the same three things the mouse and Escape give
// it: pointer motion, the left button and the Escape release edge. The pads' sticks move the
// pointer; the d-pad and the keys that navigate move it onto the scene's elements (as the
// frames' hit tests name them); Space, Enter and the pads' south and Start buttons hold the
// left button; typed letters, Backspace and Enter (or Start) in the name entry move the
// pointer onto the grid's key, the erase key or the save key and click it, one press and
// release over the following frames; the pads' east button is Escape. Where there is no
// pointer (the intro), Space, Enter, south and Start stand for Escape.
//
// This file holds the state, the queue and the holds of the left button that the sources feed,
// and the polls; each source has a file of its own (input_state.h tells which).
#include <algorithm>
#include <cstddef>
#include <optional>

#include "platform/core/display_state.h"
#include "platform/core/input_events.h"
#include "platform/core/input_state.h"
#include "platform/core/pointer_targets.h"
#include "platform/display.h"
#include "platform/input.h"

namespace core::inputs {

InputState input;

bool ValidKey(int key) { return key >= 0 && key < core::kKeyCount; }
bool ValidButton(int button) { return button >= 1 && button <= kButtonCount; }

bool PadDown(const Pad& pad, core::PadButton button) {
  return pad.down[static_cast<size_t>(button)];
}

bool AnyPadDown(core::PadButton button) {
  return std::any_of(input.pads.begin(), input.pads.end(),
                     [&](const Pad& pad) { return PadDown(pad, button); });
}

bool KeyDown(int key) { return input.pendingKeys[static_cast<size_t>(key)]; }

// Escape's own sources: the key and the pads' east buttons.
bool RealEscapeDown() { return KeyDown(kKeyEscape) || AnyPadDown(core::PadButton::East); }

// The keys and buttons that press the left button, or stand for Escape where there is no
// pointer.
bool PressSourceDown() {
  return KeyDown(core::kKeySpace) || KeyDown(core::kKeyEnter) || KeyDown(core::kKeyPadEnter) ||
         AnyPadDown(core::PadButton::South) || AnyPadDown(core::PadButton::Start) ||
         input.touchDown;
}

void Enqueue(Action action) {
  if (!IsDisplayActive() || input.queue.size() >= kQueueLimit) return;
  action.arrived = input.keyboardPolls;
  input.queue.push_back(action);
}

void Navigate(core::Step step) { Enqueue(Action{Action::Navigate, step}); }

void Press(Source source, Role role) {
  Action action{Action::Press};
  action.source = source;
  action.role = role;
  Enqueue(action);
}

// The press of `source` that is being played or waits to be: it is let go.
void LetGo(Source source) {
  for (auto& hold : input.holds) {
    if (hold.source == source && !hold.released) {
      hold.released = true;
      return;
    }
  }
  for (auto& action : input.queue) {
    if (action.kind == Action::Press && action.source == source && !action.released) {
      action.released = true;
      return;
    }
  }
}

// Takes back the press of `source`, held or waiting, as if it had never been made. Where the
// scenes saw the left button down and nothing else holds it now, the press is withdrawn.
void TakeBack(Source source) {
  const auto held = std::erase_if(input.holds, [&](const Hold& h) { return h.source == source; });
  std::erase_if(input.queue, [&](const Action& a) {
    return a.kind == Action::Press && a.source == source;
  });
  if (held > 0 && input.leftDown && input.holds.empty() && !input.click.active &&
      !input.pendingButtons[0])
    input.leftPressTakenBack = true;
}

// A key or pad button that presses the left button went down or up.
void PressSourceChanged(Source source, Role role, bool down, bool genuine) {
  if (down) {
    Press(source, role);
    return;
  }
  LetGo(source);
  // Where it stood for Escape, letting it go is an Escape release.
  if (genuine && input.pointerless) input.escapeLetGo = true;
}

}  // namespace core::inputs

using namespace core::inputs;

namespace {

// Keeps KeyReleased from reporting an Escape that only a withdrawn source held: the seen-down
// mark is dropped when Escape is up in the snapshot without any source having been let go.
void DropWithdrawnEscape() {
  auto escape = static_cast<size_t>(kKeyEscape);
  if (!input.snapshotKeys[escape] && input.seenDown[escape] && input.escapeWithdrawn &&
      !input.escapeLetGo)
    input.seenDown[escape] = false;
}

// The first mouse poll after frames without a pointer: what was pressed or typed before the
// latest keyboard poll belonged to them and is dropped; keys that stood for Escape there stop
// doing so, and an Escape that only they held is not reported as released.
void BeginPointerFrames() {
  std::erase_if(input.queue,
                [](const Action& a) { return a.arrived + 1 < input.keyboardPolls; });
  auto escape = static_cast<size_t>(kKeyEscape);
  if (!input.keyboardReadable) return;
  const bool wasDown = input.snapshotKeys[escape];
  input.snapshotKeys[escape] = input.realEscape;
  if (!input.realEscape && input.seenDown[escape] && !input.realEscapeBefore)
    input.seenDown[escape] = false;
  if (wasDown && !input.realEscape) input.escapeReleasedInFrame = true;
}

void PlacePointer(long long x, long long y) {
  input.x = static_cast<int>(std::clamp<long long>(x, 0, core::kScreenWidth - 1));
  input.y = static_cast<int>(std::clamp<long long>(y, 0, core::kScreenHeight - 1));
}

// Whether the left button is in use otherwise, so that a typed key cannot click yet.
bool LeftButtonBusy() {
  return input.leftDown || input.pendingButtons[0] || !input.holds.empty();
}

// Plays out what waits, in order, as far as it can in this poll: steps move the pointer,
// presses hold the left button, typed keys move the pointer onto their element and start a
// click there. `frame` holds the elements of the frame before; its order and geometry are
// those of the scene on screen only when no scene can have ended with that frame.
void PlayQueue(const core::PointerFrame& frame) {
  if (input.sceneMayHaveEnded || frame.elements.empty()) return;
  int at = frame.hovered;
  while (!input.queue.empty() && !input.click.active) {
    Action& action = input.queue.front();
    std::optional<int> target;
    switch (action.kind) {
      case Action::Navigate: {
        const int dotX = input.x + frame.pointerWidth / 2;
        const int dotY = input.y + frame.pointerHeight / 2;
        if (auto to = core::StepFrom(frame, at, action.step, dotX, dotY)) {
          int x = 0;
          int y = 0;
          core::PointerOnElement(frame, *to, x, y);
          PlacePointer(x, y);
          at = *to;
        }
        input.queue.pop_front();
        continue;
      }
      case Action::Press:
        // Enter in the name entry is its save key.
        if (action.role == Role::Confirm && core::HasLetterKeys(frame)) {
          action.kind = Action::Save;
          continue;
        }
        input.holds.push_back(Hold{action.source, action.released, 0});
        input.queue.pop_front();
        continue;
      case Action::Letter: target = core::FindLetterKey(frame, action.letter); break;
      case Action::Erase: target = core::FindEraseKey(frame); break;
      case Action::Save: target = core::FindSaveKey(frame); break;
    }
    if (LeftButtonBusy()) return;
    input.queue.pop_front();
    if (!target) continue;  // not in this scene, or not shown now
    int x = 0;
    int y = 0;
    core::PointerOnElement(frame, *target, x, y);
    PlacePointer(x, y);
    input.click.active = true;
    input.click.polls = 0;
    return;
  }
}

// The left button from the keys, pad buttons and typed keys at this poll.
bool OtherSourcesDown() {
  bool down = false;
  for (auto& hold : input.holds) {
    hold.polls += 1;
    down = down || !hold.released || hold.polls <= kPressPolls;
  }
  std::erase_if(input.holds, [](const Hold& h) { return h.released && h.polls > kPressPolls; });
  if (input.click.active) {
    if (input.click.polls < kPressPolls) {
      ++input.click.polls;
      down = true;
    } else {
      input.click.active = false;  // released in this poll: the click
    }
  }
  return down;
}

}  // namespace

namespace core {

void OnInputLost() {
  // Escape held at the switch is released as the key itself would be (its release after the
  // return is reported, as before); everything else pressed or typed is dropped.
  if (RealEscapeDown() || (input.pointerless && PressSourceDown())) input.escapeLetGo = true;
  // A left button the scenes saw held by keys, pad buttons or a typed key's click is taken
  // back: it clicks nothing after the return. The mouse's own button keeps its click.
  if (input.leftDown && !input.pendingButtons[0] && (!input.holds.empty() || input.click.active))
    input.leftPressTakenBack = true;
  input.pendingKeys.fill(false);
  input.pendingButtons.fill(false);
  input.pendingDx = input.pendingDy = 0;
  input.pendingAt = false;
  input.touchDown = false;
  input.queue.clear();
  input.holds.clear();
  input.click.active = false;
  input.repeatTyped = 0;
  // Whatever the input method was composing stays with the window that lost the keyboard.
  StopTextInput();
  for (auto& pad : input.pads) {
    pad.down.fill(false);
    pad.stickX = pad.stickY = 0;
  }
}

void OnDisplayOpenChanged(bool open) {
  if (!open) StopTextInput();
  const bool take = open && input.mouseReady;
  if (take == input.mouseCaptured) return;
  input.mouseCaptured = take;
  input.pendingDx = input.pendingDy = 0;
  input.pendingAt = false;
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
  ResetPointerFrames();
}

}  // namespace core

void PollKeyboard() {
  ++input.keyboardPolls;
  // Cleared only once a mouse poll finds the display active and ends the frames without one.
  if (!input.mousePolledSinceKeyboard) input.pointerless = true;
  input.mousePolledSinceKeyboard = false;
  input.keyboardReadable = input.keyboardReady && IsDisplayActive();
  if (!input.keyboardReadable) return;
  const auto escape = static_cast<size_t>(kKeyEscape);
  const bool escapeBefore = input.snapshotKeys[escape];
  input.snapshotKeys = input.pendingKeys;
  input.realEscapeBefore = input.realEscape;
  input.realEscape = RealEscapeDown();
  input.snapshotKeys[escape] = input.realEscape || (input.pointerless && PressSourceDown());
  DropWithdrawnEscape();
  input.escapeWithdrawn = input.escapeLetGo = false;
  input.escapeReleasedInFrame = escapeBefore && !input.snapshotKeys[escape];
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
  input.mousePolledSinceKeyboard = true;
  // Text input stays on only while each frame takes typed text, and only on the display.
  if (!input.text.wanted || !IsDisplayActive()) StopTextInput();
  input.text.wanted = false;
  // The elements tested since the previous mouse poll: those of the frame before.
  const core::PointerFrame& frame = core::StartPointerFrame();
  if (!input.mouseReady) return;
  if (!IsDisplayActive()) {
    if (input.mouseCaptured) {
      input.mouseCaptured = false;
      BackendSetMouseCaptured(false);
    }
    input.pendingDx = input.pendingDy = 0;
    input.pendingAt = false;
    return;
  }
  if (!input.mouseCaptured) {
    input.mouseCaptured = true;
    input.pendingDx = input.pendingDy = 0;
    input.pendingAt = false;
    BackendSetMouseCaptured(true);
  }
  if (input.pointerless) {
    BeginPointerFrames();
    input.pointerless = false;
  }
  // While a typed key's click is played the pointer stays on its element; the mouse's motion
  // waits until the click is over.
  if (!input.click.active) {
    long long dx = input.pendingDx;
    long long dy = input.pendingDy;
    StickMotion(dx, dy);
    const long long fromX = input.pendingAt ? input.pendingX : input.x;
    const long long fromY = input.pendingAt ? input.pendingY : input.y;
    PlacePointer(fromX + dx, fromY + dy);
    input.pendingDx = input.pendingDy = 0;
    input.pendingAt = false;
  }
  PlayQueue(frame);
  input.snapshotButtons = input.pendingButtons;
  const bool otherDown = OtherSourcesDown();
  input.snapshotButtons[0] = input.snapshotButtons[0] || otherDown;
  const bool leftDown = input.snapshotButtons[0];
  input.leftPressWithdrawn = input.leftPressTakenBack && !leftDown;
  // Reported once; a new press after the return replaces the one taken back.
  input.leftPressTakenBack = false;
  input.sceneMayHaveEnded =
      (input.leftDown && !leftDown && !input.leftPressWithdrawn) || input.escapeReleasedInFrame;
  input.leftDown = leftDown;
}

bool LeftPressWithdrawn() { return input.leftPressWithdrawn; }

int MouseX() { return input.x; }
int MouseY() { return input.y; }

int MouseButtonDown(int button) {
  return ValidButton(button) && input.snapshotButtons[static_cast<size_t>(button - 1)] ? 1 : 0;
}
