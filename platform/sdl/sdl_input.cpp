// Event routing of the SDL backend: keys, typed text, mouse motion and buttons of the display's
// window and the gamepads' events go to the input core; window events to the display and the
// desktop windows.
#include <SDL.h>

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

}  // namespace

namespace sdl {

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      if (FromDisplay(event.window.windowID)) {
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
      if (FromDisplay(event.motion.windowID) && SDL_GetRelativeMouseMode())
        core::OnMouseMotion(event.motion.xrel, event.motion.yrel);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (FromDisplay(event.button.windowID)) {
        core::OnMouseButton(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
      } else if (event.type == SDL_MOUSEBUTTONDOWN && IsDesktopWindow(event.button.windowID)) {
        OnDesktopWindowClicked(event.button.windowID);
      }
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
  OpenPresentPads();
}

void ApplyMouseCapture() {
  ApplyTextInput();
  if (DisplayWindowId() == 0) return;
  const bool wasRelative = SDL_GetRelativeMouseMode();
  SDL_SetRelativeMouseMode(mouseCaptureWanted ? SDL_TRUE : SDL_FALSE);
  // Motion queued before relative mode began is the system pointer's, not the device's.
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
