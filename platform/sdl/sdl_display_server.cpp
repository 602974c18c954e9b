// Whether any display server answers: an X server through the Xlib that SDL's X11 driver
// loads, a Wayland compositor through libwayland, each connection closed at once.
#include "platform/sdl/sdl_display_server.h"

#include <wayland-client.h>

#include <cstdlib>
#include <string_view>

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

bool DesktopSessionNamed() { return FromEnvironment("DISPLAY") || FromEnvironment("WAYLAND_DISPLAY"); }

const char* SystemDesktopDriver() { return ""; }

bool CompositorOffersFifo() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return false;
  bool offered = false;
  static const wl_registry_listener listener = {
      [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
        if (std::string_view(interface) == "wp_fifo_manager_v1") *static_cast<bool*>(data) = true;
      },
      [](void*, wl_registry*, uint32_t) {},
  };
  if (wl_registry* registry = wl_display_get_registry(display)) {
    wl_registry_add_listener(registry, &listener, &offered);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
  }
  wl_display_disconnect(display);
  return offered;
}

}  // namespace sdl
