// Pointing devices that report positions on Wayland. Under relative mouse mode SDL locks the
// pointer (pointer constraints) and follows the relative-pointer protocol's motion. But a
// compositor engages the lock only when it sees fit (weston at the first click in the window,
// nested mutter not at all), and until then it moves its own pointer and reports its place: from
// a remote desktop's or a virtual machine's pointer as well as from a mouse. SDL turns those
// places into relative motion too (SDL 2 counts each move twice, less the move before), and the
// game's pointer drifts away from where the compositor's pointer, and so the button, is. Tablet
// tools (pens) report their places whether the pointer is locked or not, and SDL turns those into
// relative motion as well.
//
// So while the game holds the mouse it hears the seats' pointers and tools itself
// (sdl_wayland_seats), and each handling of SDL's events that brought a place over the display's
// surface places the game's pointer there and drops SDL's motion of that handling. While the
// pointer is locked and no tool is near, the relative motion counts as a mouse's. The pointer
// entering the surface (at the start, after a suspension) only drops SDL's motion: SDL 2 makes a
// jump of it, and the pointer keeps its place over a suspension.
//
// The compositor reports places in the surface's own units, which are scaled to the window's
// (core::WindowUnitsPerSurfaceUnit) by the window's sizes, SDL's display of the window and the
// outputs as they are now (a scale or a turn changed while the game runs counts at once).
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/core/pointer_devices.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_wayland_seats.h"

namespace {

struct {
  bool on = false;
  bool otherDriver = false;  // the display's window is no Wayland window (until watched anew)
} watch;

// Window units per unit of the surface, for the window's size now.
double WindowUnitsPerSurfaceUnit(SDL_Window* window) {
  int width = 0;
  int height = 0;
  int pixelWidth = 0;
  int pixelHeight = 0;
  SDL_GetWindowSize(window, &width, &height);
  SDL_GetWindowSizeInPixels(window, &pixelWidth, &pixelHeight);
  SDL_Rect display{};
  const int index = SDL_GetWindowDisplayIndex(window);
  if (index < 0 || SDL_GetDisplayBounds(index, &display) != 0) display = SDL_Rect{};
  return core::WindowUnitsPerSurfaceUnit(width, height, pixelWidth, pixelHeight, display.w,
                                         display.h, sdl::wayland_seats::Outputs());
}

}  // namespace

namespace sdl {

PointerReport CheckWaylandPointer(SDL_Window* window) {
  PointerReport report;
  if (!watch.on || watch.otherDriver || window == nullptr) return report;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND ||
      info.info.wl.display == nullptr) {
    watch.otherDriver = true;
    return report;
  }
  // Set first: a pointer made now hears at once that it is over the surface.
  wayland_seats::SetSurface(info.info.wl.surface);
  if (!wayland_seats::Watch(info.info.wl.display)) return report;
  // SDL's handling of the events has read what the compositor sent; our handlers run here.
  const wayland_seats::Report seen = wayland_seats::Take();
  report.dropRelative = seen.entered || seen.moved;
  report.place = seen.moved;
  if (report.place) {
    const double units = WindowUnitsPerSurfaceUnit(window);
    report.windowX = seen.x * units;
    report.windowY = seen.y * units;
  }
  return report;
}

void WatchWaylandPointer(bool on) {
  watch.on = on;
  watch.otherDriver = false;
  // Unwatched, our queue would gather every pointer event of the game's windows, unread.
  if (!on) wayland_seats::Stop();
}

void CloseWaylandPointer() { WatchWaylandPointer(false); }

}  // namespace sdl
