#include "platform/core/pointer_devices.h"

#include <cmath>

namespace core {

namespace {

// The raw motion carried both coordinates, and they are where the pointer stands.
bool AtPointer(const PointerDevices::RawMotion& raw, int x, int y) {
  return raw.has[0] && raw.has[1] && std::abs(raw.value[0] - x) < 0.5 &&
         std::abs(raw.value[1] - y) < 0.5;
}

}  // namespace

PointerDevices::Verdict PointerDevices::Judge(const Check& check) {
  Verdict verdict;
  // When the window moved or changed size, the window manager or the server (keeping the
  // pointer inside the window) may have moved the pointer: such a move is no device's.
  const bool windowStill = known_ && !check.windowEvent && check.windowLeft == last_.windowLeft &&
                           check.windowTop == last_.windowTop &&
                           check.windowWidth == last_.windowWidth &&
                           check.windowHeight == last_.windowHeight;
  const bool moved = known_ && (check.screenX != last_.screenX || check.screenY != last_.screenY);
  if (check.rawMotion) {
    const RawMotion& raw = check.raw;
    // Axes that claim to be relative may carry positions all the same (a nested X server's
    // pointer, some virtual machines'): the pointer then moved to the values. A mouse's motion
    // equals the pointer's new place only where a move from near the screen's top-left corner
    // happens to end there, and the pointer is then placed a few pixels off, once.
    const bool positions = raw.absoluteAxes || AtPointer(raw, check.screenX, check.screenY);
    positionsLast_ = positions;
    verdict.place = positions && windowStill;
  } else {
    // A move with no raw motion at all: XTEST's absolute moves (remote desktops).
    verdict.place = moved && windowStill;
  }
  verdict.dropRelative = positionsLast_;
  known_ = true;
  last_ = check;
  return verdict;
}

void PointerDevices::Forget() {
  known_ = false;
  positionsLast_ = false;
}

double OutputScale(const OutputSize& output) {
  if (output.pixelWidth <= 0 || output.pixelHeight <= 0 || output.logicalWidth <= 0 ||
      output.logicalHeight <= 0)
    return 0.0;
  const int shownWidth = output.turned ? output.pixelHeight : output.pixelWidth;
  return static_cast<double>(shownWidth) / output.logicalWidth;
}

double WindowUnitsPerSurfaceUnit(int width, int height, int pixelWidth, int pixelHeight,
                                 int displayWidth, int displayHeight,
                                 const std::vector<OutputSize>& outputs) {
  if (width <= 0 || height <= 0 || pixelWidth != width || pixelHeight != height) return 1.0;
  double scale = 0.0;
  for (const OutputSize& output : outputs) {
    const double outputScale = OutputScale(output);
    if (outputScale <= 0.0) continue;
    const int shownWidth = output.turned ? output.pixelHeight : output.pixelWidth;
    const int shownHeight = output.turned ? output.pixelWidth : output.pixelHeight;
    if (shownWidth != displayWidth || shownHeight != displayHeight) continue;
    // Two outputs of the display's size at different scales: which one it is stays unknown.
    if (scale > 0.0 && std::abs(scale - outputScale) > 1e-9) return 1.0;
    scale = outputScale;
  }
  return std::isfinite(scale) && scale >= 0.25 && scale <= 8.0 ? scale : 1.0;
}

}  // namespace core
