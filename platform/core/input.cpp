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
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/core/display_state.h"
#include "platform/core/input_events.h"
#include "platform/core/pointer_targets.h"
#include "platform/display.h"
#include "platform/input.h"

namespace {

constexpr int kButtonCount = 8;

// A press of the left button made by a key or a pad button is held down for at least this
// many polls, so that a tap shorter than a frame still becomes a click.
constexpr int kPressPolls = 2;

// Presses, steps and typed keys waiting to be played out; more are dropped (a pasted text).
constexpr size_t kQueueLimit = 32;

// The left stick: a dead zone around the middle, then a speed that grows with the square of
// the tilt up to 17 pixels a frame, about a second across the 1024-pixel screen at 60 frames
// a second.
constexpr double kStickDeadZone = 8000.0;
constexpr double kStickFullTilt = 32767.0;
constexpr double kStickFullSpeed = 17.0;

using Source = long long;  // a key number, a pad's button, or the finger

// The finger's press of the left button, apart from every key and pad button.
constexpr Source kTouchSource = -1;

enum class Role { Select, Confirm };  // Space and the south button; Enter and Start

struct Action {
  enum Kind { Navigate, Letter, Erase, Save, Press } kind;
  core::Step step = core::Step::Next;  // Navigate
  int letter = 0;                      // Letter: key index 0..51
  Source source = 0;                   // Press: the key or button
  Role role = Role::Select;            // Press
  bool released = false;               // Press: let go before it was played
  uint64_t arrived = 0;                // keyboard polls made before it arrived
};

// A key or pad button holding the left button.
struct Hold {
  Source source;
  bool released;
  int polls;
};

struct Pad {
  int id;
  std::array<bool, core::kPadButtonCount> down{};
  int stickX = 0;
  int stickY = 0;
};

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
  // Where a device that reports positions, or a finger, last put the pointer (picture pixels),
  // until the next poll; relative motion after it goes into pendingDx and pendingDy.
  bool pendingAt = false;
  int pendingX = 0;
  int pendingY = 0;
  bool touchDown = false;  // the first finger is on the screen
  int x = 0;
  int y = 0;

  // Frames without a pointer: a keyboard poll with no mouse poll after it. Until a scene polls
  // the mouse, Space, Enter and the pad's south button and Start count as Escape.
  uint64_t keyboardPolls = 0;
  bool mousePolledSinceKeyboard = false;
  bool pointerless = true;
  bool realEscape = false;          // Escape or a pad's east button, at the latest snapshot
  bool realEscapeBefore = false;    // the same at the snapshot before
  bool escapeWithdrawn = false;     // a pad holding Escape went away since the last snapshot
  bool escapeLetGo = false;         // an Escape source was released since the last snapshot
  bool escapeReleasedInFrame = false;  // the latest snapshot saw Escape come up

  // The left button as the scenes saw it at the last mouse poll, and whether the elements of
  // the frame since then may belong to a scene that ended with that frame (a click or Escape
  // came up in it).
  bool leftDown = false;
  bool sceneMayHaveEnded = false;
  // A press of the left button that the scenes have seen, made by a key or a pad button that
  // went away without being let go (the game lost its input, or the pad was unplugged): it is
  // reported as withdrawn at the next poll that finds the left button up.
  bool leftPressTakenBack = false;
  bool leftPressWithdrawn = false;  // at the latest mouse poll

  std::deque<Action> queue;
  std::vector<Hold> holds;
  struct {
    bool active = false;
    int polls = 0;
  } click;  // a click played out for a typed key
  // The character the latest automatic repeat types, until its text arrives (0: none).
  char32_t repeatTyped = 0;

  // Text input: whether the frame being drawn takes typed text, whether the backend's text
  // input is on and at which line, and whether the input method is composing.
  struct {
    bool wanted = false;
    bool on = false;
    core::TextLine line;
    bool composing = false;
  } text;

  std::vector<Pad> pads;
  double stickCarryX = 0.0;
  double stickCarryY = 0.0;
};

InputState input;

bool ValidKey(int key) { return key >= 0 && key < core::kKeyCount; }
bool ValidButton(int button) { return button >= 1 && button <= kButtonCount; }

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

void PlacePointer(long long x, long long y) {
  input.x = static_cast<int>(std::clamp<long long>(x, 0, core::kScreenWidth - 1));
  input.y = static_cast<int>(std::clamp<long long>(y, 0, core::kScreenHeight - 1));
}

void StopTextInput() {
  input.text.composing = false;
  if (!input.text.on) return;
  input.text.on = false;
  BackendSetTextInput(false, core::TextLine{});
}

// The keys an input method works with while it composes: choosing, committing, erasing and
// cancelling what it composes.
bool InputMethodKey(int key) {
  switch (key) {
    case kKeyEscape:
    case core::kKeyBackspace:
    case core::kKeyTab:
    case core::kKeyEnter:
    case core::kKeyPadEnter:
    case core::kKeySpace:
    case core::kKeyUp:
    case core::kKeyDown:
    case core::kKeyLeft:
    case core::kKeyRight: return true;
    default: return false;
  }
}

// Whether the text is the one character `typed` (A..Z and a..z alike, as Shift and Caps Lock
// change only the case); only a key that types a letter can type one of the grid's letters.
bool TextIsTyped(std::string_view utf8, char32_t typed) {
  if (utf8.size() != 1 || typed == 0 || typed >= 0x80) return false;
  auto fold = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  return fold(static_cast<unsigned char>(utf8[0])) == fold(typed);
}

// Whether a combining mark (of the blocks that Latin letters take theirs from) starts at byte
// `at`: U+0300..U+036F, U+1AB0..U+1AFF, U+1DC0..U+1DFF, U+20D0..U+20FF, U+FE20..U+FE2F.
bool CombiningMarkAt(std::string_view utf8, size_t at) {
  auto byte = [&](size_t i) {
    return i < utf8.size() ? static_cast<unsigned char>(utf8[i]) : 0u;
  };
  const unsigned lead = byte(at);
  if (lead >= 0xC0 && lead < 0xE0) {
    const unsigned code = ((lead & 0x1Fu) << 6) | (byte(at + 1) & 0x3Fu);
    return code >= 0x300 && code <= 0x36F;
  }
  if (lead >= 0xE0 && lead < 0xF0) {
    const unsigned code =
        ((lead & 0x0Fu) << 12) | ((byte(at + 1) & 0x3Fu) << 6) | (byte(at + 2) & 0x3Fu);
    return (code >= 0x1AB0 && code <= 0x1AFF) || (code >= 0x1DC0 && code <= 0x1DFF) ||
           (code >= 0x20D0 && code <= 0x20FF) || (code >= 0xFE20 && code <= 0xFE2F);
  }
  return false;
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

void OnKeyEvent(int key, bool down, bool repeat, char32_t typed) {
  // What the input method works with is not the game's while it composes; a press it took
  // leaves nothing held, so its release does nothing either.
  if (down && input.text.composing && InputMethodKey(key)) return;
  if (down) input.repeatTyped = repeat ? typed : 0;
  // A repeat tells nothing new about a key held since its press; a key held through a switch
  // away is not down for the game afterwards, and its repeats do not make it so.
  if (repeat || key == kKeyOther || !ValidKey(key)) return;
  const bool wasDown = KeyDown(key);
  input.pendingKeys[static_cast<size_t>(key)] = down;
  if (key == kKeyEscape) {
    if (wasDown && !down) input.escapeLetGo = true;
    return;
  }
  if (down == wasDown) return;
  switch (key) {
    case kKeySpace: PressSourceChanged(key, Role::Select, down, true); return;
    case kKeyEnter:
    case kKeyPadEnter: PressSourceChanged(key, Role::Confirm, down, true); return;
    default: break;
  }
  if (!down) return;
  const bool shift = KeyDown(kKeyLeftShift) || KeyDown(kKeyRightShift);
  switch (key) {
    case kKeyTab: Navigate(shift ? Step::Previous : Step::Next); break;
    case kKeyLeft: Navigate(Step::Previous); break;
    case kKeyRight: Navigate(Step::Next); break;
    case kKeyUp: Navigate(Step::Up); break;
    case kKeyDown: Navigate(Step::Down); break;
    case kKeyBackspace: Enqueue(Action{Action::Erase}); break;
    default: break;
  }
}

void OnTextInput(std::string_view utf8) {
  const char32_t repeatTyped = input.repeatTyped;
  input.repeatTyped = 0;
  if (TextIsTyped(utf8, repeatTyped)) return;
  // Bytes of multi-byte characters are all 0x80 or above, never an ASCII letter. A letter
  // followed by combining marks is another letter (e and U+0301 make an e acute), which the
  // grid lacks.
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    int k = -1;
    if (c >= 'A' && c <= 'Z') k = c - 'A';
    if (c >= 'a' && c <= 'z') k = kLetterKeys / 2 + (c - 'a');
    if (k < 0 || CombiningMarkAt(utf8, i + 1)) continue;
    Action action{Action::Letter};
    action.letter = k;
    Enqueue(action);
  }
}

void OnTextEditing(std::string_view utf8) {
  input.text.composing = input.text.on && !utf8.empty();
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

void ReleaseMouse() {
  if (input.mouseCaptured) BackendSetMouseCaptured(false);
  input.mouseCaptured = false;
  input.mouseReady = false;
}

void TakeTypedText(int x, int y, int width, int height) {
  input.text.wanted = true;
  if (!input.keyboardReady || !IsDisplayActive()) return;
  const core::TextLine line{x, y, width, height};
  if (input.text.on && input.text.line == line) return;
  input.text.on = true;
  input.text.line = line;
  BackendSetTextInput(true, line);
}

void ReleaseKeyboard() {
  StopTextInput();
  input.keyboardReady = false;
  input.keyboardReadable = false;
}
