// Start-up of SDL's video, the five facility checks that depend on it, and the desktop query.
#include <SDL.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/input_events.h"
#include "platform/core/video_drivers.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_display_server.h"
#include "platform/sprites.h"

namespace {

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
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", LUMORA_APP_ID, 1);
    if (!InEnvironment("SDL_VIDEO_WAYLAND_WMCLASS"))
      SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", LUMORA_APP_ID, 1);
  }
}

void SetHints() {
  SetDesktopIdentity();
  // SIGINT and SIGTERM keep their default action: a logout or a timeout ends the game at once
  // instead of becoming a quit event that nobody reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Closing the last window is a close request like any other, never a quit event.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The program closes the display itself when it loses the foreground.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // On Wayland, windows without libdecor: SDL 2.26 with libdecor crashes on a configure event
  // that reaches a full-screen window it has destroyed, which every suspension does. The
  // game's windows need no decorations: one is full screen, the other waits minimized. At
  // override priority, so that the variable of the same name cannot bring the crash back. Off
  // on SDL 3 as well, so that the waiting window looks the same on every SDL.
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0", SDL_HINT_OVERRIDE);
  // One unit of mouse motion moves the pointer one picture pixel, whatever the scaling.
  SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SCALING, "0");
  // Smooth scaling when the picture is enlarged to a bigger screen.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
}

core::VideoDriverFacts VideoDriverFacts() {
  core::VideoDriverFacts facts;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
    if (const char* name = SDL_GetVideoDriver(i)) facts.available.emplace_back(name);
  facts.sdl3 = sdl::OnSdl3();
  // SDL 3 reads its own variable first, and the SDL 2 one through its compatibility layer.
  if (facts.sdl3 && InEnvironment("SDL_VIDEO_DRIVER"))
    facts.requested = std::getenv("SDL_VIDEO_DRIVER");
  else if (InEnvironment("SDL_VIDEODRIVER"))
    facts.requested = std::getenv("SDL_VIDEODRIVER");
  facts.desktopNamed = sdl::DesktopSessionNamed();
  facts.systemDesktop = sdl::SystemDesktopDriver();
  facts.waylandPreferred =
      facts.sdl3 && facts.desktopNamed && facts.requested.empty() && sdl::CompositorOffersFifo();
  return facts;
}

enum class VideoStart { NotTried, Running, Failed, ServerWithoutVideo };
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

void SetHintsOnce() {
  static bool set = false;
  if (set) return;
  set = true;
  SetHints();
}

bool StartVideo() {
  if (video != VideoStart::NotTried) return video == VideoStart::Running;
  SetHintsOnce();
  if (InEnvironment("DISPLAY")) InstallXErrorHandler();
  // The list replaces the player's own at override priority: it is that list less the drivers
  // the game never lets SDL try (core::ChooseVideoDrivers).
  core::VideoDriverFacts facts = VideoDriverFacts();
  const std::string drivers = core::ChooseVideoDrivers(facts);
  bool started = false;
  if (!drivers.empty()) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
    started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  }
  if (!started) {
    // The message box that says so reads the same list to choose how to show itself (SDL 2.32
    // and 3), and finds no way in a driver without boxes (kmsdrm) or one that did not start:
    // it gets SDL's own default list.
    facts.requested.clear();
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, core::ChooseVideoDrivers(facts).c_str(),
                            SDL_HINT_OVERRIDE);
  }
  video = started                  ? VideoStart::Running
          : sdl::DisplayServerAnswers() ? VideoStart::ServerWithoutVideo
                                   : VideoStart::Failed;
  return started;
}

bool DisplayServerWithoutVideo() {
  StartVideo();
  return video == VideoStart::ServerWithoutVideo;
}

void StopVideo() {
  StopGamepads();
  CloseX11Pointer();
  if (video == VideoStart::Running) {
    CloseWaylandPointer();
    ForgetWayland();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  video = VideoStart::NotTried;
}

}  // namespace sdl

// Keyboard and mouse arrive as events of the display server. Where the server answers but SDL
// cannot show anything on it, the checks pass, and opening the display reports the failure:
// the same message as where SDL starts and the display then cannot be opened.
int InitKeyboard() {
  if (!sdl::StartVideo() && !sdl::DisplayServerWithoutVideo()) return 0;
  core::SetKeyboardReady(true);
  return 1;
}

int InitMouse() {
  if (!sdl::StartVideo() && !sdl::DisplayServerWithoutVideo()) return 0;
  core::SetMouseReady(true);
  // Gamepads move the same pointer; the game runs without them when SDL cannot offer any.
  if (sdl::StartVideo()) sdl::StartGamepads();
  return 1;
}

// Sprites are composed in memory; they need a desktop that the picture can be shown on.
int InitSprites() { return DesktopUsable() || sdl::DisplayServerWithoutVideo() ? 1 : 0; }

// Quads are drawn by the same compositor; the picture reaches the screen through the window
// surface or, when scaled, a renderer.
int InitQuads() {
  if (sdl::DisplayServerWithoutVideo()) return 1;
  return DesktopUsable() && SDL_GetNumRenderDrivers() > 0 ? 1 : 0;
}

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
