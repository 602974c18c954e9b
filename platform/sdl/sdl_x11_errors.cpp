// An Xlib error handler for the whole process. Xlib's default handler ends the program on any
// protocol error. Window managers destroy their frame windows whenever they like, so a request
// naming a window can reach the server after that window is gone: SDL 3's X11 driver, for one,
// asks for the coordinates of a window's frame while the window manager takes the frame down
// around a window being withdrawn. Input devices go just as suddenly (a mouse or tablet pulled
// out while it moves, a wireless receiver dropping out, a remote-play tool removing its virtual
// devices): SDL and the game's pointer watch ask XInput about the device of a raw motion that
// was sent just before the device went. Such errors (BadWindow, XInput's BadDevice) are reported
// and the game goes on, as robust X clients do; any other error goes to the handler that was
// there before.
#include <X11/extensions/XI.h>

#include <cstdio>

#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_xlib.h"

namespace {

XErrorHandler previousHandler = nullptr;
// XInput's major opcode and its BadDevice error on the server, as asked when the handler was
// installed (no request may be made inside the handler); -1 where the server has no XInput.
int inputOpcode = -1;
int inputBadDevice = -1;

int OnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) {
    std::fprintf(stderr,
                 "Lumora: an X request (%d) named window 0x%lx, which is gone; going on\n",
                 error->request_code, error->resourceid);
    std::fflush(stderr);
    return 0;
  }
  if (inputOpcode >= 0 && error->request_code == inputOpcode &&
      error->error_code == inputBadDevice) {
    std::fprintf(stderr,
                 "Lumora: an XInput request (%d) named input device %lu, which is gone; going on\n",
                 error->minor_code, error->resourceid);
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
  const xlib::Calls* x = xlib::Load();
  if (x == nullptr) return;
  // Every connection to the server gets the same codes for an extension.
  xlib::WithServer([](const xlib::Calls& calls, Display* server) {
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    if (!calls.queryExtension(server, "XInputExtension", &opcode, &firstEvent, &firstError))
      return;
    inputOpcode = opcode;
    inputBadDevice = firstError + XI_BadDevice;
  });
  previousHandler = x->setErrorHandler(&OnXError);
}

}  // namespace sdl
