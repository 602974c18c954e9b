// The choice between the processor paths and an accelerated renderer.
#include "platform/core/presentation.h"

namespace core {

// Checks run in order of precedence and the first match decides: a picture-sized screen outranks
// the player's setting, which outranks the hardware facts.
PresentationChoice ChoosePresentation(const GraphicsFacts& facts, bool screenIsPictureSize) {
  const bool x11 = facts.videoDriver == "x11";
  const bool wayland = facts.videoDriver == "wayland";
  const PresentationChoice processor =
      wayland ? PresentationChoice{Presentation::WaylandBuffers, "", ""}
      : x11   ? PresentationChoice{Presentation::Processor, "", "0"}
              : PresentationChoice{Presentation::Renderer, "", ""};
  if (screenIsPictureSize && (x11 || wayland)) return processor;
  if (!facts.requestedRenderer.empty()) {
    // On a driver other than x11 or wayland, this still ends on the Renderer path, with an empty
    // name.
    if (facts.requestedRenderer == "software") return processor;
    return {Presentation::Renderer, facts.requestedRenderer, ""};
  }
  const bool direct = wayland || (x11 && facts.serverDirectRendering);
  // For example, x11 with a render node but no serverDirectRendering falls through to Processor
  // with "0".
  if (direct && facts.renderNode && !facts.softwareOpenGlForced)
    return {Presentation::Renderer, "opengl", ""};
  return processor;
}

}  // namespace core
