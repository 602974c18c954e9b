// Whether any display server answers: an X server through the Xlib that SDL's X11 driver
// loads, a Wayland compositor through libwayland, each connection closed at once.
#include "platform/sdl/sdl_display_server.h"

#include <wayland-client.h>

#include <cstdlib>

#include "platform/sdl/sdl_xlib.h"

namespace {

// Set in the environment, and not empty.
const char* FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

bool XServerAnswers() {
  return FromEnvironment("DISPLAY") && sdl::xlib::WithServer([](const sdl::xlib::Calls&, Display*) {});
}

bool CompositorAnswers() {
  if (FromEnvironment("WAYLAND_SOCKET")) return true;
  // libwayland looks for a relative socket name under XDG_RUNTIME_DIR and, without that
  // variable, writes an error line and gives up; the same answer, without the line.
  const char* name = FromEnvironment("WAYLAND_DISPLAY");
  if ((!name || name[0] != '/') && !FromEnvironment("XDG_RUNTIME_DIR")) return false;
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return false;
  wl_display_disconnect(display);
  return true;
}

}  // namespace

namespace sdl {

bool DisplayServerAnswers() { return CompositorAnswers() || XServerAnswers(); }

}  // namespace sdl
