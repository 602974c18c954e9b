// The choice between the processor paths and an accelerated renderer.
#include "platform/core/presentation.h"

namespace core {

PresentationChoice ChoosePresentation(const GraphicsFacts& facts, bool screenIsPictureSize) {
  const bool x11 = facts.videoDriver == "x11";
  const bool wayland = facts.videoDriver == "wayland";
  // Windows' own window surface is a GDI bitmap, the cheapest path there without OpenGL.
  const bool ownSurface = x11 || facts.videoDriver == "windows";
  const PresentationChoice processor =
      wayland      ? PresentationChoice{Presentation::WaylandBuffers, "", ""}
      : ownSurface ? PresentationChoice{Presentation::Processor, "", "0"}
                   : PresentationChoice{Presentation::Renderer, "", ""};
  if (screenIsPictureSize && (ownSurface || wayland)) return processor;
  if (!facts.requestedRenderer.empty()) {
    if (facts.requestedRenderer == "software") return processor;
    return {Presentation::Renderer, facts.requestedRenderer, ""};
  }
  const bool direct = wayland || (x11 && facts.serverDirectRendering);
  if (direct && facts.renderNode && !facts.softwareOpenGlForced)
    return {Presentation::Renderer, "opengl", ""};
  return processor;
}

}  // namespace core
