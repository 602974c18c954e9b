// Desktop windows: the window titled with the game's name that stands minimized in the task
// bar during a suspension, and the wait until the player restores it. Where the window manager
// leaves it on the screen instead (weston's, cage's and sway's for Xwayland never minimize), the
// wait ends when the player activates it or clicks it, as on Wayland; only where no window
// manager runs at all (nothing could ever choose the window) does the game come back by itself.
#include <SDL.h>

#include <chrono>
#include <map>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/files.h"
#include "platform/sdl/sdl_backend.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long OpenWindow waits for the window manager to carry out the minimize, when it asks a
// second time, and how long the window must then stay quiet for its mapping to be over.
constexpr auto kMinimizeLimit = std::chrono::milliseconds(1500);
constexpr auto kMinimizeRetry = std::chrono::milliseconds(500);
constexpr auto kSettleTime = std::chrono::milliseconds(100);
constexpr int kEventPollMs = 10;
// With no window minimized there is nothing the player could restore: WaitWindowEvent takes
// what arrives within this time instead of waiting for ever.
constexpr int kShortWaitMs = 100;
// How often a wait looks whether the compositor (Wayland) or the window manager (X11) is still
// there.
constexpr int kConnectionCheckMs = 1000;

struct DesktopWindow {
  SDL_Window* window = nullptr;
  Uint32 id = 0;
  bool minimized = false;  // as the window manager last reported it
  bool settled = false;    // the events of its first mapping have been read
  bool hidden = false;     // taken off the screen while the display is shown (window gone)
  // On Wayland a client never learns that its window was minimized, only that it is activated
  // again, and some X window managers never minimize it: the window counts as minimized from
  // its opening until it gains the focus.
  bool restoredByActivation = false;
};

std::map<int, DesktopWindow> windows;

DesktopWindow* FindById(Uint32 id) {
  for (auto& [number, slot] : windows)
    if (slot.id == id) return &slot;
  return nullptr;
}

void DestroyWindow(SDL_Window* window) {
  if (!window) return;
  sdl::ForgetWaylandWindow(window);
  SDL_DestroyWindow(window);
}

void CloseWindow(int windowId) {
  auto it = windows.find(windowId);
  if (it == windows.end()) return;
  DestroyWindow(it->second.window);
  windows.erase(it);
}

bool OnWayland() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::string_view(driver) == "wayland";
}

// Reads the events of the window's first mapping until it has been quiet for a moment (at
// most the minimize limit), so that an activation the compositor gives a new window before it
// carries out the minimize is not taken for the player's return.
void AwaitSettled(DesktopWindow& slot) {
  const auto start = Clock::now();
  auto lastEvent = start;
  for (;;) {
    const auto now = Clock::now();
    if (now - lastEvent >= kSettleTime || now - start >= kMinimizeLimit) return;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kEventPollMs)) {
      sdl::HandleEvent(event);
      if (event.type == SDL_WINDOWEVENT && event.window.windowID == slot.id) lastEvent = Clock::now();
    }
  }
}

bool IsMinimized(const DesktopWindow& slot) {
  return (SDL_GetWindowFlags(slot.window) & SDL_WINDOW_MINIMIZED) != 0;
}

// Reads events until the window manager has minimized the window and the window has been quiet
// for a moment, so that the exposures and focus changes of its brief first showing are not
// taken for a restore later. A window manager that never minimizes it leaves it normal. The
// minimize is asked for a second time only if the window was never minimized: one that was
// minimized and is normal again has been restored by the player, who may switch back at once.
// True when the window was minimized at some point.
bool AwaitMinimized(DesktopWindow& slot) {
  const auto start = Clock::now();
  auto lastEvent = start;
  bool askedAgain = false;
  bool wasMinimized = false;
  for (;;) {
    const auto now = Clock::now();
    const bool minimized = IsMinimized(slot);
    wasMinimized = wasMinimized || minimized;
    if ((minimized && now - lastEvent >= kSettleTime) || now - start >= kMinimizeLimit)
      return wasMinimized;
    if (!minimized && !wasMinimized && !askedAgain && now - start >= kMinimizeRetry) {
      SDL_MinimizeWindow(slot.window);
      askedAgain = true;
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kEventPollMs)) {
      sdl::HandleEvent(event);
      if (event.type != SDL_WINDOWEVENT || event.window.windowID != slot.id) continue;
      lastEvent = Clock::now();
      // The flags show only the outcome of every event read so far, which may already be a
      // restore: the event itself tells that the window was minimized in between.
      if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) wasMinimized = true;
    }
  }
}

bool AnyMinimized() {
  for (const auto& [number, slot] : windows)
    if (slot.minimized && !slot.hidden) return true;
  return false;
}

// The window an input or window event belongs to, 0 for events of no window.
Uint32 EventWindow(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_TEXTINPUT: return event.text.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    case SDL_MOUSEWHEEL: return event.wheel.windowID;
    default: return 0;
  }
}

// On X11, whether a window manager runs, asked through any shown desktop window.
bool AnyWindowManager() {
  for (const auto& [number, slot] : windows)
    if (!slot.hidden && slot.window != nullptr) return sdl::WindowManagerRunning(slot.window);
  return false;
}

}  // namespace

namespace sdl {

bool IsDesktopWindow(Uint32 windowId) { return windowId != 0 && FindById(windowId) != nullptr; }

void OnDesktopWindowEvent(const SDL_WindowEvent& event) {
  DesktopWindow* slot = FindById(event.windowID);
  if (!slot || !slot->settled || slot->hidden) return;
  if (slot->restoredByActivation) {
    if (event.event == SDL_WINDOWEVENT_FOCUS_GAINED) slot->minimized = false;
    return;
  }
  switch (event.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      slot->minimized = true;
      break;
    // A minimized window is unmapped: being shown again counts as a restore, also for window
    // managers that never report the restore itself. Exposures and focus changes do not: under
    // metacity those of the window's brief first showing can still arrive after the minimize.
    case SDL_WINDOWEVENT_SHOWN:
      // A window manager that marks the window hidden (_NET_WM_STATE_HIDDEN) reports the
      // restore itself; a late map of its own minimize (metacity under load) is not one.
      if (IsMinimized(*slot)) break;
      slot->minimized = false;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      slot->minimized = false;
      break;
    default:
      break;  // close requests change nothing
  }
}

void OnDesktopWindowClicked(Uint32 windowId) {
  DesktopWindow* slot = FindById(windowId);
  // A click on a window that waits for its activation: the compositor left it on screen and
  // focused, and the player chose it.
  if (slot && slot->settled && !slot->hidden && slot->restoredByActivation) slot->minimized = false;
}

void HideDesktopWindows() {
  for (auto& [number, slot] : windows) {
    if (slot.hidden) continue;
    slot.hidden = true;
    slot.minimized = false;
    // Destroyed rather than only hidden: a window withdrawn while the window manager is still
    // carrying out the player's restore of it can stay in the manager's list (openbox, on
    // SDL 3), and the task bar would show it beside the display. Nothing is drawn in it again;
    // the next suspension opens a new one.
    DestroyWindow(slot.window);
    slot.window = nullptr;
  }
}

}  // namespace sdl

int OpenWindow(int windowId, int x, int y, int width, int height, std::u16string_view title,
               int flags) {
  CloseWindow(windowId);
  if (!sdl::StartVideo() || sdl::WaylandConnectionLost()) return 0;
  const std::string caption = Utf16ToUtf8(title);
  // On Wayland the window is one the game paints itself (black), without EGL where SDL allows.
  const Uint32 plainFlag = sdl::PlainWaylandWindowFlag();
  SDL_Window* window = nullptr;
  if (plainFlag != 0)
    window = SDL_CreateWindow(caption.c_str(), x, y, width, height, SDL_WINDOW_HIDDEN | plainFlag);
  if (!window) window = SDL_CreateWindow(caption.c_str(), x, y, width, height, SDL_WINDOW_HIDDEN);
  if (!window) return 0;
  DesktopWindow& slot = windows[windowId];
  slot = DesktopWindow{window, SDL_GetWindowID(window)};
  // Window managers may ignore a window that asks to start minimized (openbox shows it
  // normally): show it, then minimize it.
  SDL_ShowWindow(window);
  if (OnWayland()) {
    // A Wayland compositor maps a window only once it has a picture; it never says whether
    // the minimize was carried out, so the wait ends when the window is activated.
    slot.restoredByActivation = true;
    if (flags & kWindowMinimized) SDL_MinimizeWindow(window);
    sdl::PaintWaylandWindow(window);
    AwaitSettled(slot);
    // A compositor that activates every new window does so while it settles; only an
    // activation or a click after that is the player's return.
    slot.minimized = (flags & kWindowMinimized) != 0;
    slot.settled = true;
    return 1;
  }
  bool wasMinimized = false;
  if (flags & kWindowMinimized) {
    SDL_MinimizeWindow(window);
    wasMinimized = AwaitMinimized(slot);
  }
  slot.minimized = IsMinimized(slot);
  // A window manager that left the window as it was: only the player's choice of the window
  // ends the wait. What it did while the window settled (weston activates every new window)
  // is not that choice.
  if ((flags & kWindowMinimized) && !wasMinimized && sdl::WindowManagerRunning(window)) {
    slot.restoredByActivation = true;
    slot.minimized = true;
  }
  slot.settled = true;
  return 1;
}

int WaitWindowEvent() {
  SDL_Event event;
  if (!sdl::StartVideo()) {
    SDL_Delay(kShortWaitMs);
    return 0;
  }
  if (!AnyMinimized()) {
    if (!SDL_WaitEventTimeout(&event, kShortWaitMs)) return 0;
    sdl::HandleEvent(event);
    return static_cast<int>(event.type);
  }
  // The wait wakes now and then to see whether the compositor is still there (on Wayland, with
  // its connection broken SDL's wait never ends: it polls for events that cannot come) or the
  // window manager (on X11: with none left, nothing can restore the window, and the game comes
  // back as it does where none ran at all).
  for (;;) {
    if (sdl::WaylandConnectionLost()) return 0;
    if (!OnWayland() && !AnyWindowManager()) {
      for (auto& [number, slot] : windows) slot.minimized = false;
      return 0;
    }
    const auto start = Clock::now();
    if (!SDL_WaitEventTimeout(&event, kConnectionCheckMs)) {
      if (Clock::now() - start >= std::chrono::milliseconds(kConnectionCheckMs / 2)) continue;
      // Nothing long before the time was up: the event queue is broken; do not spin on it.
      SDL_Delay(kShortWaitMs);
      return 0;
    }
    sdl::HandleEvent(event);
    if (sdl::IsDesktopWindow(EventWindow(event))) return static_cast<int>(event.type);
  }
}

int WindowState(int windowId) {
  auto it = windows.find(windowId);
  if (it == windows.end() || it->second.hidden) return kWindowNormal;
  // A window whose compositor went away stands minimized nowhere: the wait for it is over.
  if (sdl::WaylandConnectionLost()) return kWindowNormal;
  if (it->second.minimized) return kWindowStateMinimized;
  return (SDL_GetWindowFlags(it->second.window) & SDL_WINDOW_MAXIMIZED) ? kWindowMaximized
                                                                        : kWindowNormal;
}

void CloseAllWindows() {
  for (auto& [number, slot] : windows) DestroyWindow(slot.window);
  windows.clear();
}
