// How the picture reaches the screen: on the processor into the window surface (shared memory
// on X11), or through an accelerated renderer. Decided from plain facts about the machine,
// gathered by the backend without creating an OpenGL context: on a machine without a graphics
// processor, merely creating one loads a software rasteriser and its compiler (about 70 MB).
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
  Processor,  // scale on the processor into the window surface
  Renderer,   // an accelerated renderer (OpenGL or the one the player asked for), with vsync
};

struct PresentationChoice {
  Presentation path = Presentation::Processor;
  std::string renderer;  // the render driver to ask for on the Renderer path
};

// A renderer the player named is taken as asked ("software" means the processor path);
// otherwise OpenGL only where a graphics processor is known to be there: a render node, a
// display server that lets clients render on it (DRI3 or NV-GLX on X11; Wayland always does), and
// no request for software OpenGL. Anything that cannot be confirmed takes the processor.
PresentationChoice ChoosePresentation(const GraphicsFacts& facts);

}  // namespace core
