// Framebuffer and display flags shared by the backends.
#include "platform/core/display_state.h"

#include <algorithm>
#include <vector>

#include "platform/core/input_events.h"
#include "platform/core/sprite_store.h"
#include "platform/display.h"

namespace core {
namespace {
constexpr size_t kFramebufferPixels = static_cast<size_t>(kScreenWidth) * kScreenHeight;
// The core's own memory, held only while no backend memory is in use.
std::vector<uint32_t> ownFramebuffer(kFramebufferPixels, 0);
uint32_t* framebuffer = ownFramebuffer.data();
bool displayOpen = false;
bool displayActive = false;
// Since the display last opened: whether a frame was shown, and whether presenting failed
// before one was (cleared again when the window is activated anew).
bool frameShown = false;
bool failedUnshown = false;
}  // namespace

// The quads of an open batch are composed lazily; whoever touches the framebuffer sees them.
uint32_t* Framebuffer() {
  DrawQueuedQuads();
  return framebuffer;
}

void UseFramebufferMemory(uint32_t* pixels) {
  DrawQueuedQuads();
  if (pixels == framebuffer || (pixels == nullptr && !ownFramebuffer.empty())) return;
  if (pixels == nullptr) {
    ownFramebuffer.assign(framebuffer, framebuffer + kFramebufferPixels);
    framebuffer = ownFramebuffer.data();
    return;
  }
  std::copy(framebuffer, framebuffer + kFramebufferPixels, pixels);
  framebuffer = pixels;
  std::vector<uint32_t>().swap(ownFramebuffer);
}

void SetDisplayOpen(bool open) {
  DrawQueuedQuads();
  // Sprites live only while a display is open, however it comes to be closed.
  if (!open) ReleaseAllSprites();
  displayOpen = open;
  displayActive = open;
  frameShown = false;
  failedUnshown = false;
  if (open) std::fill(framebuffer, framebuffer + kFramebufferPixels, 0u);
  OnDisplayOpenChanged(open);
}

bool DisplayOpen() { return displayOpen; }

void SetDisplayActive(bool active) {
  displayActive = active;
  failedUnshown = false;
}

void GiveUpDisplay() {
  displayActive = false;
  failedUnshown = displayOpen && !frameShown;
  OnInputLost();
}

void NoteFrameShown() { frameShown = true; }

}  // namespace core

bool IsDisplayActive() { return core::DisplayOpen() && core::displayActive; }

bool DisplayFailedBeforeFirstFrame() { return core::DisplayOpen() && core::failedUnshown; }

void ClearDisplay(uint32_t colour) {
  if (!core::DisplayOpen()) return;
  // The compositor folds the fill into the frame's first pass over the framebuffer.
  core::ClearFrame(core::PixelFromRgb(colour));
}
