// Event routing of the SDL backend: keys, typed text, mouse motion and buttons of the display's
// window and the gamepads' events go to the input core; window events to the display and the
// desktop windows.
#include <SDL.h>

#include <algorithm>
#include <climits>

#include "platform/core/input_events.h"
#include "platform/core/input_mapping.h"
#include "platform/input.h"
#include "platform/sdl/sdl_backend.h"

namespace {

// Whether the input core holds the mouse (relative motion, pointer hidden).
bool mouseCaptureWanted = false;

// Whether the input core wants the system's text input, and the line of the picture where
// the input method shows what it composes.
bool textInputWanted = false;
core::TextLine textLine;

// The character a key types in the player's layout: SDL names keys that type a character by
// that character; the others carry SDLK_SCANCODE_MASK or are control characters.
char32_t TypedBy(const SDL_Keysym& key) {
  const SDL_Keycode code = key.sym;
  if ((code & SDLK_SCANCODE_MASK) != 0 || code < 0x20 || code == 0x7F) return 0;
  return static_cast<char32_t>(code);
}

// Text input on with the input method's window at the name line, or off. SDL 2 starts text
// input for every program when its video starts; the game keeps it off elsewhere, so keys
// typed in the menu never reach an input method.
void ApplyTextInput() {
  SDL_Window* window = SDL_GetWindowFromID(sdl::DisplayWindowId());
  if (!textInputWanted || window == nullptr) {
    if (SDL_IsTextInputActive()) SDL_StopTextInput();
    return;
  }
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window, &width, &height);
  const core::ScreenRect at = core::PictureToWindow(textLine, width, height);
  SDL_Rect rect{at.x, at.y, at.w, at.h};
  SDL_SetTextInputRect(&rect);
  if (!SDL_IsTextInputActive()) SDL_StartTextInput();
}

// The PC scan-code number of a key the game reads, kKeyOther for the rest. Keys by their
// place on the keyboard: the letters come as text, which follows the layout.
int KeyNumber(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE: return kKeyEscape;
    case SDL_SCANCODE_BACKSPACE: return core::kKeyBackspace;
    case SDL_SCANCODE_TAB: return core::kKeyTab;
    case SDL_SCANCODE_RETURN: return core::kKeyEnter;
    case SDL_SCANCODE_KP_ENTER: return core::kKeyPadEnter;
    case SDL_SCANCODE_LSHIFT: return core::kKeyLeftShift;
    case SDL_SCANCODE_RSHIFT: return core::kKeyRightShift;
    case SDL_SCANCODE_SPACE: return core::kKeySpace;
    case SDL_SCANCODE_UP: return core::kKeyUp;
    case SDL_SCANCODE_DOWN: return core::kKeyDown;
    case SDL_SCANCODE_LEFT: return core::kKeyLeft;
    case SDL_SCANCODE_RIGHT: return core::kKeyRight;
    default: return core::kKeyOther;
  }
}

bool FromDisplay(Uint32 windowId) {
  return windowId != 0 && windowId == sdl::DisplayWindowId();
}

// Relative motion of the display in this handling of the events, applied after it unless a
// device that reports positions made it.
long long relativeX = 0;
long long relativeY = 0;
// The display's window had an event in this handling.
bool displayWindowEvent = false;

// The first finger on the screen, the only one that counts.
struct {
  bool down = false;
  SDL_TouchID touch = 0;
  SDL_FingerID finger = 0;
  bool deviceListed = false;  // its device was among SDL's touch devices when it was placed
} firstFinger;

// A window position of the display mapped into the picture.
bool PictureAt(double windowX, double windowY, int& x, int& y) {
  SDL_Window* window = SDL_GetWindowFromID(sdl::DisplayWindowId());
  if (window == nullptr) return false;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window, &width, &height);
  core::WindowToPicture(windowX, windowY, width, height, x, y);
  return true;
}

bool TouchDeviceListed(SDL_TouchID touch) {
  for (int i = 0; i < SDL_GetNumTouchDevices(); ++i)
    if (SDL_GetTouchDevice(i) == touch) return true;
  return false;
}

// The finger's place in the window, from SDL's own record of the finger: an SDL 2 renderer
// with a logical size rewrites the events' coordinates into its picture, sdl2-compat does not,
// so the events' own are used only for a finger SDL has no record of.
void FingerInWindow(const SDL_TouchFingerEvent& event, double& x, double& y) {
  x = event.x;
  y = event.y;
  for (int i = 0; i < SDL_GetNumTouchFingers(event.touchId); ++i) {
    const SDL_Finger* finger = SDL_GetTouchFinger(event.touchId, i);
    if (finger != nullptr && finger->id == event.fingerId) {
      x = finger->x;
      y = finger->y;
      break;
    }
  }
}

void OnFinger(const SDL_TouchFingerEvent& event, Uint32 type) {
  if (sdl::DisplayWindowId() == 0) return;
  if (type == SDL_FINGERDOWN && !firstFinger.down) {
    firstFinger = {true, event.touchId, event.fingerId, TouchDeviceListed(event.touchId)};
  } else if (!firstFinger.down || event.touchId != firstFinger.touch ||
             event.fingerId != firstFinger.finger) {
    return;  // another finger
  }
  double normalX = 0.0;
  double normalY = 0.0;
  FingerInWindow(event, normalX, normalY);
  SDL_Window* window = SDL_GetWindowFromID(sdl::DisplayWindowId());
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window, &width, &height);
  int x = 0;
  int y = 0;
  PictureAt(normalX * width, normalY * height, x, y);
  if (type == SDL_FINGERUP) firstFinger.down = false;
  core::OnTouch(type == SDL_FINGERDOWN ? core::TouchPhase::Down
                : type == SDL_FINGERUP ? core::TouchPhase::Up
                                       : core::TouchPhase::Move,
                x, y);
}

// A finger whose device went away lets go without clicking.
void CheckFinger() {
  if (firstFinger.down && firstFinger.deviceListed && !TouchDeviceListed(firstFinger.touch)) {
    firstFinger.down = false;
    core::OnTouch(core::TouchPhase::Cancel, 0, 0);
  }
}

// After the events: a device that reports positions places the pointer where it points, and
// the relative motion SDL made of its reports is dropped. On X11 the mouse's motion is the one
// the game reads from the server itself, fractions kept, in place of SDL's.
void ApplyPointerMotion() {
  SDL_Window* window = SDL_GetWindowFromID(sdl::DisplayWindowId());
  sdl::PointerReport report;
  if (mouseCaptureWanted && window != nullptr) {
    // Each reports nothing on the other's video driver.
    report = sdl::CheckX11Pointer(window, displayWindowEvent);
    const sdl::PointerReport onWayland = sdl::CheckWaylandPointer(window);
    if (onWayland.place || onWayland.dropRelative) report = onWayland;
  }
  displayWindowEvent = false;
  if (report.ownMotion) {
    // SDL hands relative motion only to the window with the focus; so does the game.
    const bool focused = SDL_GetRelativeMouseMode() && (SDL_GetKeyboardFocus() == window ||
                                                        SDL_GetMouseFocus() == window);
    relativeX = focused ? report.dx : 0;
    relativeY = focused ? report.dy : 0;
  }
  if (!report.dropRelative && (relativeX != 0 || relativeY != 0)) {
    core::OnMouseMotion(static_cast<int>(std::clamp<long long>(relativeX, INT_MIN, INT_MAX)),
                        static_cast<int>(std::clamp<long long>(relativeY, INT_MIN, INT_MAX)));
  }
  relativeX = relativeY = 0;
  int x = 0;
  int y = 0;
  if (report.place && PictureAt(report.windowX, report.windowY, x, y)) core::OnPointerAt(x, y);
}

}  // namespace

namespace sdl {

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      if (FromDisplay(event.window.windowID)) {
        displayWindowEvent = true;
        OnDisplayWindowEvent(event.window);
      } else if (IsDesktopWindow(event.window.windowID)) {
        OnDesktopWindowEvent(event.window);
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Keys typed into a desktop window of a suspension are not the game's. Repeats go on to
      // the core, which drops them and the text they type.
      if (FromDisplay(event.key.windowID))
        core::OnKeyEvent(KeyNumber(event.key.keysym.scancode), event.type == SDL_KEYDOWN,
                         event.key.repeat != 0, TypedBy(event.key.keysym));
      break;
    case SDL_TEXTINPUT:
      // What a key typed with the player's layout, or an input method committed: a key's
      // text comes after the key's own SDL_KEYDOWN, so the core knows a repeat's text from a
      // commit. SDL hands long commits over in pieces, each its own event.
      if (FromDisplay(event.text.windowID)) core::OnTextInput(event.text.text);
      break;
    case SDL_TEXTEDITING:
      // The input method's composition so far; empty when it ends (committed or cancelled).
      if (FromDisplay(event.edit.windowID)) core::OnTextEditing(event.edit.text);
      break;
    case SDL_MOUSEMOTION:
      // Outside relative mode SDL derives the motion from the pointer's place in the window,
      // so a window that the window manager moves under a still pointer (metacity maps the
      // display below its title bar first, then moves it to the screen's corner) reports
      // motion the player never made. In relative mode it reports the device's own motion.
      // Motion that SDL makes up from a finger is the finger's, which counts on its own.
      if (FromDisplay(event.motion.windowID) && SDL_GetRelativeMouseMode() &&
          event.motion.which != SDL_TOUCH_MOUSEID) {
        relativeX += event.motion.xrel;
        relativeY += event.motion.yrel;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID) break;  // a finger's, as above
      if (FromDisplay(event.button.windowID)) {
        core::OnMouseButton(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
      } else if (event.type == SDL_MOUSEBUTTONDOWN && IsDesktopWindow(event.button.windowID)) {
        OnDesktopWindowClicked(event.button.windowID);
      }
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      OnFinger(event.tfinger, event.type);
      break;
    case SDL_RENDER_DEVICE_RESET:
      OnRenderDeviceReset();
      break;
    default:
      // Gamepads: SDL itself drops their presses and tilts while none of the program's
      // windows has the focus. SDL_QUIT comes only from close requests (signals keep their
      // default action): ignored like every close request.
      HandleGamepadEvent(event);
      break;
  }
}

void HandlePendingEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  ApplyPointerMotion();
  CheckFinger();
  OpenPresentPads();
}

void ApplyMouseCapture() {
  ApplyTextInput();
  relativeX = relativeY = 0;
  sdl::WatchX11Pointer(mouseCaptureWanted && DisplayWindowId() != 0);
  sdl::WatchWaylandPointer(mouseCaptureWanted && DisplayWindowId() != 0);
  if (DisplayWindowId() == 0) return;
  const bool wasRelative = SDL_GetRelativeMouseMode();
  SDL_SetRelativeMouseMode(mouseCaptureWanted ? SDL_TRUE : SDL_FALSE);
  // Motion queued before relative mode began is the system pointer's, not the device's; where
  // the pointer stands now is where devices that report positions move it from.
  if (mouseCaptureWanted && !wasRelative) SDL_FlushEvent(SDL_MOUSEMOTION);
}

}  // namespace sdl

void BackendSetTextInput(bool on, const core::TextLine& line) {
  textInputWanted = on;
  textLine = line;
  ApplyTextInput();
}

void BackendSetMouseCaptured(bool captured) {
  mouseCaptureWanted = captured;
  sdl::ApplyMouseCapture();
}
