// The state every input source writes into and the polls read, internal to platform/core:
// the events pending since the latest polls, their snapshots, the presses, steps and typed keys
// waiting to be played out, the holds of the left button, the pads and the text input.
//
// Each source has its own file and keeps to this one contract: input_mouse.cpp (the mouse, a
// device that reports positions, touch), input_keys.cpp (keys, typed text, input methods) and
// input_pads.cpp (gamepads, the stick). input.cpp holds the state, the queue and the holds the
// sources feed, and makes from them the polls of platform/input.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/core/input_events.h"
#include "platform/core/pointer_targets.h"

namespace core::inputs {

constexpr int kButtonCount = 8;

// A press of the left button made by a key or a pad button is held down for at least this
// many polls, so that a tap shorter than a frame still becomes a click.
constexpr int kPressPolls = 2;

// Presses, steps and typed keys waiting to be played out; more are dropped (a pasted text).
constexpr size_t kQueueLimit = 32;

using Source = long long;  // a key number, a pad's button, or the finger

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

// The one input state (input.cpp).
extern InputState input;

// input.cpp: what the keys and buttons hold now, and the queue and holds of the left button
// that keys, pad buttons, typed letters and the finger feed.
bool ValidKey(int key);
bool ValidButton(int button);
bool PadDown(const Pad& pad, core::PadButton button);
bool AnyPadDown(core::PadButton button);
bool KeyDown(int key);
bool RealEscapeDown();
bool PressSourceDown();
void Enqueue(Action action);
void Navigate(core::Step step);
void Press(Source source, Role role);
void LetGo(Source source);
void TakeBack(Source source);
void PressSourceChanged(Source source, Role role, bool down, bool genuine);

// input_keys.cpp: turns the backend's text input off.
void StopTextInput();

// input_pads.cpp: the sticks' motion of the pointer in this frame.
void StickMotion(long long& dx, long long& dy);

}  // namespace core::inputs
