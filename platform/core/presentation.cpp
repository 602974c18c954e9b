// The choice between the processor path and an accelerated renderer.
#include "platform/core/presentation.h"

namespace core {

PresentationChoice ChoosePresentation(const GraphicsFacts& facts) {
  if (!facts.requestedRenderer.empty()) {
    if (facts.requestedRenderer == "software") return {};
    return {Presentation::Renderer, facts.requestedRenderer};
  }
  if (facts.softwareOpenGlForced || !facts.renderNode) return {};
  const bool direct = facts.videoDriver == "wayland" ||
                      (facts.videoDriver == "x11" && facts.serverDirectRendering);
  if (!direct) return {};
  return {Presentation::Renderer, "opengl"};
}

}  // namespace core
