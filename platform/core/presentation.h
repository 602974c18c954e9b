// How the picture reaches the screen: on the processor into a window surface (shared memory
// on X11, the game's own shared-memory buffers on Wayland), or through an accelerated renderer.
// Decided from plain facts about the machine, gathered by the backend without creating an
// OpenGL context: on a machine without a graphics processor, merely creating one loads a
// software rasteriser and its compiler (about 70 MB).
#pragma once

#include <string>

namespace core {

struct GraphicsFacts {
  std::string videoDriver;         // the windowing system in use ("x11", "wayland", ...)
  std::string requestedRenderer;   // the player's SDL_RENDER_DRIVER setting, empty when unset
  bool softwareOpenGlForced = false;  // LIBGL_ALWAYS_SOFTWARE asks for software OpenGL
  bool renderNode = false;         // a render node of a graphics processor (/dev/dri/renderD*)
  bool serverDirectRendering = false;  // the X server offers DRI3 (or NVIDIA's NV-GLX)
};

enum class Presentation {
  Processor,       // scale on the processor into the window surface the driver offers
  Renderer,        // an accelerated renderer (OpenGL or the one the player asked for), with vsync
  WaylandBuffers,  // scale on the processor into the game's own wl_shm buffers of the surface
};

struct PresentationChoice {
  Presentation path = Presentation::Processor;
  std::string renderer;  // the render driver to ask for on the Renderer path; empty: SDL's choice
  // The value for SDL's framebuffer-acceleration hint, empty to leave SDL's default. On X11
  // "0" gives the window surface through shared memory instead of through OpenGL; drivers
  // without a window surface of their own have none without acceleration.
  std::string framebufferAcceleration;
};

// A renderer the player named is taken as asked ("software" means the processor path);
// otherwise OpenGL only where a graphics processor is known to be there: a render node, a
// display server that lets clients render on it (DRI3 or NV-GLX on X11; Wayland always does), and
// no request for software OpenGL. Without one, X11 and Windows take their window surface and
// Wayland the game's own buffers; a driver with neither (KMSDRM, ...) takes the renderer SDL
// offers there. A screen of the picture's size needs no scaling: X11, Windows and Wayland then
// take the processor path whatever else is known or asked.
PresentationChoice ChoosePresentation(const GraphicsFacts& facts, bool screenIsPictureSize = false);

}  // namespace core
