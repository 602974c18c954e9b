// Where the X server's pointer stands in a window. Under relative mouse mode SDL reports only
// the raw motion of relative devices: a device that reports positions (XTEST, as remote
// desktops and xdotool use it; virtual machines' tablets; pens) moves the X pointer without
// any SDL event, and SDL_GetGlobalMouseState keeps the position of the last raw motion. So the
// pointer is asked of the X server itself, through the Xlib that SDL's X11 driver loaded.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include "platform/sdl/sdl_backend.h"

namespace {

using QueryPointer = Bool (*)(Display*, Window, Window*, Window*, int*, int*, int*, int*,
                              unsigned int*);

QueryPointer XQueryPointerCall() {
  static QueryPointer query = [] {
    // Only an Xlib already loaded (by SDL's X11 driver) is used.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    return xlib ? reinterpret_cast<QueryPointer>(dlsym(xlib, "XQueryPointer")) : nullptr;
  }();
  return query;
}

}  // namespace

namespace sdl {

bool X11PointerInWindow(SDL_Window* window, X11Pointer& pointer) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return false;
  QueryPointer query = XQueryPointerCall();
  if (query == nullptr) return false;
  Window root = 0;
  Window child = 0;
  unsigned int mask = 0;
  return query(info.info.x11.display, info.info.x11.window, &root, &child, &pointer.screenX,
               &pointer.screenY, &pointer.windowX, &pointer.windowY, &mask) == True;
}

}  // namespace sdl
