// Display state shared by both backends: the 1024 x 768 framebuffer the compositor draws
// into, and whether a display is open and active. Backends move the framebuffer to the
// outside world and report activation changes; the game sees only platform/display.h.
#pragma once

#include <cstdint>

namespace core {

// The framebuffer has the fixed size of the game's display.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// Pixels are 0x00RRGGBB (blue in the low byte), row-major, kScreenWidth per row.
uint32_t* Framebuffer();

// Lets the game draw straight into memory the backend shows as it is (a window surface of
// exactly the framebuffer's size and layout), so that presenting copies nothing; nullptr goes
// back to the core's own memory. Either way the picture drawn so far is carried over. The
// backend hands the memory back before it becomes invalid.
void UseFramebufferMemory(uint32_t* pixels);

// Marks the display opened (clears the framebuffer to black, active) or closed.
void SetDisplayOpen(bool open);
bool DisplayOpen();

// Window activation as reported by the backend (the player switched away or came back).
void SetDisplayActive(bool active);

// PresentFrame could not show the picture for its whole wait and gives the device up: the
// display turns inactive and held input is dropped. DisplayFailedBeforeFirstFrame tells the
// game whether this happened before any frame was shown.
void GiveUpDisplay();

// PresentFrame showed a frame.
void NoteFrameShown();

// Converts an Rgb value (red in the low byte) to a framebuffer pixel.
constexpr uint32_t PixelFromRgb(uint32_t rgb) {
  return ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

}  // namespace core
