// Whether a window manager runs on the X server, asked on SDL's own connection. Window managers
// that never minimize a window (weston's, cage's and sway's for Xwayland) run all the same, and
// the game must then wait for its waiting window to be chosen, as on Wayland; with none at all
// nothing could ever choose it.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <string>

#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_xlib.h"

namespace {

// The window a window property names, or 0 when it names none. A window that is gone (a window
// manager that ended without clearing the root's property) gives an error, which the process's
// handler reports and goes on from (sdl_x11_errors.cpp).
Window WindowProperty(const sdl::xlib::Calls& x, Display* display, Window window, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  Window named = 0;
  if (x.getWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format,
                          &count, &after, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data != nullptr)
    named = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  if (data != nullptr) x.free(data);
  return named;
}

}  // namespace

namespace sdl {

bool WindowManagerRunning(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr)
    return false;
  const xlib::Calls* x = xlib::Load();
  if (x == nullptr) return false;
  Display* display = info.info.x11.display;
  const std::string selection = "WM_S" + std::to_string(x->defaultScreen(display));
  const Atom manager = x->internAtom(display, selection.c_str(), False);
  if (manager != 0 && x->getSelectionOwner(display, manager) != 0) return true;
  const Atom check = x->internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == 0) return false;
  const Window named = WindowProperty(*x, display, x->defaultRootWindow(display), check);
  return named != 0 && WindowProperty(*x, display, named, check) == named;
}

}  // namespace sdl
