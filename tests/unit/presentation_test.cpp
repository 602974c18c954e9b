// The choice of presentation path from the facts a backend gathers about the machine.
#include "platform/core/presentation.h"

#include <gtest/gtest.h>

namespace {

using core::GraphicsFacts;
using core::Presentation;

TEST(ChoosePresentation, OpenGlOnlyWhereAGraphicsProcessorIsConfirmed) {
  struct Case {
    const char* what;
    GraphicsFacts facts;
    Presentation path;
    const char* renderer;
  };
  const Case cases[] = {
      {"x11 with a render node and DRI3", {"x11", "", false, true, true}, Presentation::Renderer, "opengl"},
      {"wayland with a render node", {"wayland", "", false, true, false}, Presentation::Renderer, "opengl"},
      {"no render node (virtual machine)", {"x11", "", false, false, true}, Presentation::Processor, ""},
      {"x11 server without DRI3 (Xvfb, remote)", {"x11", "", false, true, false}, Presentation::Processor, ""},
      {"software OpenGL forced", {"x11", "", true, true, true}, Presentation::Processor, ""},
      {"unknown windowing system", {"kmsdrm", "", false, true, true}, Presentation::Processor, ""},
      {"nothing known", {}, Presentation::Processor, ""},
      {"player asks for OpenGL without a processor", {"x11", "opengl", false, false, false}, Presentation::Renderer, "opengl"},
      {"player asks for GLES 2", {"x11", "opengles2", true, false, false}, Presentation::Renderer, "opengles2"},
      {"player asks for software with a processor", {"x11", "software", false, true, true}, Presentation::Processor, ""},
  };
  for (const Case& c : cases) {
    const core::PresentationChoice choice = core::ChoosePresentation(c.facts);
    EXPECT_EQ(choice.path, c.path) << c.what;
    EXPECT_EQ(choice.renderer, c.renderer) << c.what;
  }
}

}  // namespace
