// The facts about the machine's graphics that decide the presentation path, gathered without
// creating an OpenGL context: the windowing system, the player's renderer setting, a render
// node, and whether the X server lets clients render on a graphics processor (DRI3, or the
// NVIDIA driver's own NV-GLX).
#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/core/presentation.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_xlib.h"

namespace {

// A render node the player may use: one that exists but that the player cannot open (not in
// the render group, say) is no graphics processor for the game.
bool RenderNodePresent() {
  std::error_code error;
  for (std::filesystem::directory_iterator it("/dev/dri", error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().filename().string().starts_with("renderD") &&
        access(it->path().c_str(), R_OK | W_OK) == 0)
      return true;
  }
  return false;
}

bool SoftwareOpenGlForced() {
  const char* value = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (!value || !*value) return false;
  const std::string_view text(value);
  return text != "0" && text != "false";
}

// Asks the X server named by DISPLAY for an extension of direct rendering on a graphics
// processor.
bool XServerRendersDirectly() {
  bool offered = false;
  sdl::xlib::WithServer([&offered](const sdl::xlib::Calls& x, Display* server) {
    int opcode = 0, event = 0, error = 0;
    for (const char* extension : {"DRI3", "NV-GLX"})
      offered = offered || x.queryExtension(server, extension, &opcode, &event, &error) != 0;
  });
  return offered;
}

}  // namespace

namespace sdl {

const core::GraphicsFacts& GraphicsFacts() {
  static const core::GraphicsFacts facts = [] {
    core::GraphicsFacts found;
    if (const char* driver = SDL_GetCurrentVideoDriver()) found.videoDriver = driver;
    if (const char* renderer = SDL_GetHint(SDL_HINT_RENDER_DRIVER)) found.requestedRenderer = renderer;
    found.softwareOpenGlForced = SoftwareOpenGlForced();
    found.renderNode = RenderNodePresent();
    found.serverDirectRendering =
        found.renderNode && found.videoDriver == "x11" && XServerRendersDirectly();
    return found;
  }();
  return facts;
}

}  // namespace sdl
