// An Xlib error handler for the whole process. Xlib's default handler ends the program on any
// protocol error. Window managers destroy their frame windows whenever they like, so a request
// naming a window can reach the server after that window is gone: SDL 3's X11 driver, for one,
// asks for the coordinates of a window's frame while the window manager takes the frame down
// around a window being withdrawn. Such an error (BadWindow) is reported and the game goes on,
// as robust X clients do; any other error goes to the handler that was there before.
#include <cstdio>

#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_xlib.h"

namespace {

XErrorHandler previousHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) {
    std::fprintf(stderr,
                 "Lumora: an X request (%d) named window 0x%lx, which is gone; going on\n",
                 error->request_code, error->resourceid);
    std::fflush(stderr);
    return 0;
  }
  // Xlib hands back its own default handler when none was set before, so there always is one.
  return previousHandler ? previousHandler(display, error) : 0;
}

}  // namespace

namespace sdl {

void InstallXErrorHandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // Xlib stays loaded for the program's life, so the handler outlives SDL loading and
  // unloading the library as video starts and stops.
  if (const xlib::Calls* x = xlib::Load()) previousHandler = x->setErrorHandler(&OnXError);
}

}  // namespace sdl
