// Start-up of SDL's video, the five facility checks that depend on it, and the desktop query.
#include <SDL.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/input_events.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sprites.h"

namespace {

// Drivers that draw into memory only: they would start without any screen to show on.
constexpr std::string_view kVirtualVideoDrivers[] = {"offscreen", "dummy", "evdev"};

// Every video driver of this SDL that shows a picture on a real screen, in SDL's order.
std::string ScreenVideoDrivers() {
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view name = SDL_GetVideoDriver(i);
    bool isVirtual = false;
    for (std::string_view other : kVirtualVideoDrivers) isVirtual = isVirtual || name == other;
    if (isVirtual) continue;
    if (!list.empty()) list += ',';
    list += name;
  }
  return list;
}

// Set in the environment, and not empty.
bool InEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The desktop knows the game by its entry's id: the windows carry it as their class on X11 and
// as their app id on Wayland, so docks and task switchers show the entry's icon and group the
// windows with the launcher. SDL 2 takes both from the environment when its video starts, SDL 3
// (also under its SDL 2 compatibility layer) from a hint. A class or app id that the player
// gave in the environment, for window-manager rules say, is kept.
void SetDesktopIdentity() {
  if (sdl::OnSdl3()) {
    // The layer copies the SDL 2 variables into SDL_APP_ID (the X11 one last) when SDL starts;
    // a hint of normal priority gives way to them and to SDL_APP_ID itself.
    SDL_SetHint("SDL_APP_ID", LUMORA_APP_ID);
    return;
  }
  // SDL's Wayland driver falls back to the X11 class, so a player's X11 class names both.
  if (!InEnvironment("SDL_VIDEO_X11_WMCLASS")) {
    setenv("SDL_VIDEO_X11_WMCLASS", LUMORA_APP_ID, 1);
    if (!InEnvironment("SDL_VIDEO_WAYLAND_WMCLASS"))
      setenv("SDL_VIDEO_WAYLAND_WMCLASS", LUMORA_APP_ID, 1);
  }
}

// Set before any SDL subsystem starts, whichever file starts the first one.
bool SetHints() {
  SetDesktopIdentity();
  // SIGINT and SIGTERM keep their default action: a logout or a timeout ends the game at once
  // instead of becoming a quit event that nobody reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // With no display server SDL would fall back to a memory-only driver and the game would run
  // unseen; a driver named in the environment still takes precedence.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, ScreenVideoDrivers().c_str());
  // Closing the last window is a close request like any other, never a quit event.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The program closes the display itself when it loses the foreground.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // On Wayland, windows without libdecor: SDL 2.26 with libdecor crashes on a configure event
  // that reaches a full-screen window it has destroyed, which every suspension does. The
  // game's windows need no decorations: one is full screen, the other waits minimized.
  SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
  // One unit of mouse motion moves the pointer one picture pixel, whatever the scaling.
  SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SCALING, "0");
  // Smooth scaling when the picture is enlarged to a bigger screen.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  return true;
}

[[maybe_unused]] const bool hintsSet = SetHints();

enum class VideoStart { NotTried, Running, Failed };
VideoStart video = VideoStart::NotTried;

struct Desktop {
  int depth = 0;
  int refreshRate = 0;
};
Desktop desktop;

// A desktop to draw on: at least one display with a readable mode.
bool DesktopUsable() {
  SDL_DisplayMode mode;
  return sdl::StartVideo() && SDL_GetNumVideoDisplays() > 0 &&
         SDL_GetDesktopDisplayMode(0, &mode) == 0;
}

}  // namespace

namespace sdl {

bool StartVideo() {
  if (video == VideoStart::NotTried && InEnvironment("DISPLAY")) InstallXErrorHandler();
  if (video == VideoStart::NotTried)
    video = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0 ? VideoStart::Running
                                                                      : VideoStart::Failed;
  return video == VideoStart::Running;
}

void StopVideo() {
  StopGamepads();
  if (video == VideoStart::Running) {
    ForgetWayland();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  video = VideoStart::NotTried;
}

}  // namespace sdl

// Keyboard and mouse arrive as events of the display server.
int InitKeyboard() {
  if (!sdl::StartVideo()) return 0;
  core::SetKeyboardReady(true);
  return 1;
}

int InitMouse() {
  if (!sdl::StartVideo()) return 0;
  core::SetMouseReady(true);
  // Gamepads move the same pointer; the game runs without them when SDL cannot offer any.
  sdl::StartGamepads();
  return 1;
}

// Sprites are composed in memory; they need a desktop that the picture can be shown on.
int InitSprites() { return DesktopUsable() ? 1 : 0; }

// Quads are drawn by the same compositor; the picture reaches the screen through the window
// surface or, when scaled, a renderer.
int InitQuads() { return DesktopUsable() && SDL_GetNumRenderDrivers() > 0 ? 1 : 0; }

void ExamineDesktop() {
  desktop = Desktop{};
  SDL_DisplayMode mode;
  if (!sdl::StartVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return;
  // Bytes per pixel: an X server's 24-bit visual stores 32-bit pixels and counts as 32.
  desktop.depth = SDL_BYTESPERPIXEL(mode.format) * 8;
  desktop.refreshRate = mode.refresh_rate;
}

int DesktopDepth(int desktopIndex) { return desktopIndex == 0 ? desktop.depth : 0; }

int DesktopRefreshRate(int desktopIndex) { return desktopIndex == 0 ? desktop.refreshRate : 0; }
