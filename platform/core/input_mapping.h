// Where the picture lies in a window: the window's positions (of a pointer, a finger) mapped
// into the picture, and the picture's rectangles (the name line) mapped into the window. Both
// go through the letterbox of platform/core/scaler.h, the one the presenters draw into.
#pragma once

#include "platform/core/input_events.h"
#include "platform/core/scaler.h"

namespace core {

// The picture's point under the window position (x, y) of a width x height window, clamped to
// the picture: positions in the black bars or outside the window give the nearest edge. (0, 0)
// for a window without a size.
void WindowToPicture(double x, double y, int width, int height, int& pictureX, int& pictureY);

// The window rectangle that shows the picture's rectangle `line` (at least one unit wide and
// high).
ScreenRect PictureToWindow(const TextLine& line, int width, int height);

}  // namespace core
