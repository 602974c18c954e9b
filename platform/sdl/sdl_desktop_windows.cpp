// The Linux desktop's calls of the backend, on Windows: the desktop is the system's own, always
// there, with no X server, no Wayland compositor, no render nodes to look for, and the SDL is
// the one the program carries (SDL 2, never SDL 3 under its compatibility layer).
#include <SDL.h>

#include <cstdlib>
#include <string_view>

#include "platform/core/presentation.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_display_server.h"

namespace sdl {

bool OnSdl3() { return false; }

bool SdlAtLeast(int major, int minor) {
  SDL_version version;
  SDL_GetVersion(&version);
  return version.major > major || (version.major == major && version.minor >= minor);
}

const core::GraphicsFacts& GraphicsFacts() {
  static const core::GraphicsFacts facts = [] {
    core::GraphicsFacts found;
    if (const char* driver = SDL_GetCurrentVideoDriver()) found.videoDriver = driver;
    if (const char* renderer = SDL_GetHint(SDL_HINT_RENDER_DRIVER)) found.requestedRenderer = renderer;
    return found;
  }();
  return facts;
}

bool DisplayServerAnswers() { return true; }

bool DesktopSessionNamed() { return true; }

const char* SystemDesktopDriver() { return "windows"; }

bool CompositorOffersFifo() { return false; }

void InstallXErrorHandler() {}

// Windows' own window manager always runs: a waiting window stays until the player restores it.
bool WindowManagerRunning(SDL_Window*) { return true; }

PointerReport CheckX11Pointer(SDL_Window*, bool) { return {}; }
void WatchX11Pointer(bool) {}
void CloseX11Pointer() {}

PointerReport CheckWaylandPointer(SDL_Window*) { return {}; }
void WatchWaylandPointer(bool) {}
void CloseWaylandPointer() {}

bool WaylandBuffersOpen(SDL_Window*) { return false; }
bool WaylandBeginFrame(WaylandFrame&) { return false; }
bool WaylandAwaitFrameCall(std::chrono::steady_clock::time_point) { return true; }
std::chrono::steady_clock::time_point WaylandLastCommit() { return {}; }
bool WaylandFinishFrame(const SDL_Rect&) { return false; }
void WaylandBuffersClose() {}
bool PaintWaylandWindow(SDL_Window*) { return false; }
void ForgetWaylandWindow(SDL_Window*) {}
Uint32 PlainWaylandWindowFlag() { return 0; }
bool WaylandConnectionLost() { return false; }
void ForgetWayland() {}

}  // namespace sdl
