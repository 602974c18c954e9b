// The choice of presentation path from the facts a backend gathers about the machine.
#include "platform/core/presentation.h"

#include <gtest/gtest.h>

namespace {

using core::GraphicsFacts;
using core::Presentation;

// Runs a table of machines through core::ChoosePresentation, which turns the gathered facts and
// the screen-size flag into a path, a renderer name and a framebuffer acceleration setting. The
// rows are independent, and each carries its own expected answer. Together they fix an order of
// precedence: on x11 a screen of the picture's size beats even a request for OpenGL, a player's
// request beats what was detected, and detection decides the rest.
TEST(ChoosePresentation, OpenGlOnlyWhereAGraphicsProcessorIsConfirmed) {
  struct Case {
    const char* what;
    // Rows fill this by position: video driver, renderer the player asked for, software OpenGL
    // forced, render node present, DRI3 present. The last three are bare booleans, so swapping two
    // still compiles but describes another machine.
    GraphicsFacts facts;
    Presentation path;
    const char* renderer;
    // Each Processor row expects "0" here; no Renderer or WaylandBuffers row does.
    const char* framebufferAcceleration;
    bool screenIsPictureSize;  // no scaling needed: the processor path wherever there is one
  };
  // Some rows differ in a single fact to pin down its effect. On x11 with a render node, losing
  // only DRI3 turns Renderer into Processor, while wayland with the same three flags still gets
  // Renderer.
  const Case cases[] = {
      {"x11 with a render node and DRI3", {"x11", "", false, true, true}, Presentation::Renderer, "opengl", "", false},
      {"wayland with a render node", {"wayland", "", false, true, false}, Presentation::Renderer, "opengl", "", false},
      {"no render node (virtual machine)", {"x11", "", false, false, true}, Presentation::Processor, "", "0", false},
      {"x11 server without DRI3 (Xvfb, remote)", {"x11", "", false, true, false}, Presentation::Processor, "", "0", false},
      {"software OpenGL forced", {"x11", "", true, true, true}, Presentation::Processor, "", "0", false},
      {"wayland without a render node", {"wayland", "", false, false, false}, Presentation::WaylandBuffers, "", "", false},
      {"wayland with software OpenGL forced", {"wayland", "", true, true, false}, Presentation::WaylandBuffers, "", "", false},
      {"kmsdrm: no window surface of its own", {"kmsdrm", "", false, true, true}, Presentation::Renderer, "", "", false},
      {"kmsdrm without a render node", {"kmsdrm", "", false, false, false}, Presentation::Renderer, "", "", false},
      {"nothing known", {}, Presentation::Renderer, "", "", false},
      {"player asks for OpenGL without a processor", {"x11", "opengl", false, false, false}, Presentation::Renderer, "opengl", "", false},
      {"player asks for GLES 2", {"x11", "opengles2", true, false, false}, Presentation::Renderer, "opengles2", "", false},
      {"player asks for GLES 2 on wayland", {"wayland", "opengles2", false, false, false}, Presentation::Renderer, "opengles2", "", false},
      {"player asks for software with a processor", {"x11", "software", false, true, true}, Presentation::Processor, "", "0", false},
      {"player asks for software on wayland", {"wayland", "software", false, true, false}, Presentation::WaylandBuffers, "", "", false},
      {"x11 screen of the picture's size, graphics processor", {"x11", "", false, true, true}, Presentation::Processor, "", "0", true},
      {"x11 screen of the picture's size, OpenGL asked for", {"x11", "opengl", false, true, true}, Presentation::Processor, "", "0", true},
      {"wayland output of the picture's size, graphics processor", {"wayland", "", false, true, false}, Presentation::WaylandBuffers, "", "", true},
      {"windows: its own window surface", {"windows", "", false, false, false}, Presentation::Processor, "", "0", false},
      {"windows screen of the picture's size", {"windows", "", false, false, false}, Presentation::Processor, "", "0", true},
      {"player asks for Direct3D on windows", {"windows", "direct3d", false, false, false}, Presentation::Renderer, "direct3d", "", false},
      {"kmsdrm screen of the picture's size: no processor path", {"kmsdrm", "", false, true, false}, Presentation::Renderer, "", "", true},
  };
  for (const Case& c : cases) {
    const core::PresentationChoice choice = core::ChoosePresentation(c.facts, c.screenIsPictureSize);
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, and the row's text tells
    // which machine failed.
    EXPECT_EQ(choice.path, c.path) << c.what;
    EXPECT_EQ(choice.renderer, c.renderer) << c.what;
    EXPECT_EQ(choice.framebufferAcceleration, c.framebufferAcceleration) << c.what;
  }
}

}  // namespace
