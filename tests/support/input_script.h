// Helpers of the keyboard and gamepad scene tests: script lines, where the pointer stands on
// each element when keys put it there, and a run that notes the pointer frame by frame.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/input.h"

namespace keys {

struct Spot {
  int x;
  int y;
  bool operator==(const Spot&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Spot& s) {
  return out << "(" << s.x << ", " << s.y << ")";
}

// The pointer position that puts the middle of the 16 x 16 pointer on the middle of an
// element at (x, y) of the given size.
constexpr Spot OnElement(int x, int y, int width, int height) {
  return {x + width / 2 - 8, y + height / 2 - 8};
}

// The menu's slot buttons and buttons, the name entry's back, letter, erase and save keys, the
// confirmation's back button (150 x 30 buttons, 20 x 20 letter keys).
constexpr Spot MenuSlot(int n) { return OnElement(100, 50 + 50 * n, 150, 30); }  // n = 1..3
constexpr Spot kCopyButton = OnElement(100, 300, 150, 30);
constexpr Spot kDeleteButton = OnElement(100, 350, 150, 30);
constexpr Spot kOptionsButton = OnElement(100, 400, 150, 30);
constexpr Spot kQuitButton = OnElement(100, 500, 150, 30);
constexpr Spot kBackKey = OnElement(100, 100, 150, 30);
constexpr Spot LetterKey(int k) { return OnElement(260 + 50 * (k % 13), 200 + 50 * (k / 13), 20, 20); }
constexpr Spot kEraseKey = OnElement(580, 390, 150, 30);
constexpr Spot kSaveKey = OnElement(740, 390, 150, 30);
constexpr Spot kConfirmBack = OnElement(100, 300, 150, 30);

inline std::string Line(int at, const std::string& event) {
  return "frame " + std::to_string(at) + " " + event + "\n";
}

// A key pressed in presentation `at` and let go in `at + 1`.
inline std::string Key(int at, const std::string& key) {
  return Line(at, "key-down " + key) + Line(at + 1, "key-up " + key);
}

// A letter key pressed with the keyboard layout giving `text`, let go in the next frame.
inline std::string Typed(int at, const std::string& text) {
  return Line(at, "key-down x") + Line(at, "text " + text) + Line(at + 1, "key-up x");
}

inline std::string MoveTo(int at, Spot spot) {
  return Line(at, "moveto " + std::to_string(spot.x) + " " + std::to_string(spot.y));
}

// Where the pointer stood in each frame (index = frame number, after that frame's polls) and
// the picture of the last frame.
struct Trace {
  std::vector<Spot> pointer;
  std::vector<uint32_t> picture;
};

// Runs `body` until the picture of frame `last` is drawn and stops it there (or when it ends
// by itself), noting the pointer in every frame.
template <typename F>
Trace TraceFrames(int last, F&& body) {
  struct StopRun {};
  Trace trace;
  trace.pointer.resize(static_cast<size_t>(last) + 1, Spot{-1, -1});
  headless::SetFrameHook([&](int n) {
    if (n <= last) trace.pointer[static_cast<size_t>(n)] = {MouseX(), MouseY()};
    if (n == last + 1) {
      trace.picture = headless::CaptureFrame();
      throw StopRun{};
    }
  });
  try {
    body();
  } catch (const StopRun&) {
  }
  headless::SetFrameHook(nullptr);
  return trace;
}

// Runs `body` until the program ends and returns its exit code, or -1 when it is still running
// after `frames` frames (it is stopped there, so a fault cannot keep the test waiting).
// `each` sees every frame number, at the start of that frame's presentation.
template <typename F>
int RunUntilExitWithin(int frames, F&& body, std::function<void(int)> each = nullptr) {
  struct StopRun {};
  headless::SetFrameHook([&](int n) {
    if (each) each(n);
    if (n > frames) throw StopRun{};
  });
  int code = -1;
  try {
    body();
  } catch (const headless::ProgramEnded& ended) {
    code = ended.code;
  } catch (const StopRun&) {
  }
  headless::SetFrameHook(nullptr);
  return code;
}

}  // namespace keys
