#include "platform/core/pointer_devices.h"

#include <algorithm>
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

bool RelativeMotion::Add(const PointerDevices::RawMotion& raw) {
  if (raw.absoluteAxes) {
    Reset();
    return false;
  }
  double move[2] = {0.0, 0.0};
  for (int axis = 0; axis < 2; ++axis) {
    if (!raw.has[axis]) continue;
    // NaN fails every comparison, so it fails this one too.
    if (!(std::abs(raw.value[axis]) <= kLargestMove)) return false;
    move[axis] = raw.value[axis];
  }
  // Motion beyond any screen's size many times over is clamped, so no amount of it can overflow
  // or lose its fractions to rounding.
  constexpr double kLargestSum = 1e9;
  for (int axis = 0; axis < 2; ++axis)
    sum_[axis] = std::clamp(sum_[axis] + move[axis], -kLargestSum, kLargestSum);
  return true;
}

void RelativeMotion::Take(long long& dx, long long& dy) {
  long long* whole[2] = {&dx, &dy};
  for (int axis = 0; axis < 2; ++axis) {
    // A sum of fractions that are not exact in binary (ten moves of 0.1) may fall a hair short
    // of the whole unit it stands for: within a millionth, it counts as that unit.
    const double nearest = std::round(sum_[axis]);
    const double units =
        std::abs(sum_[axis] - nearest) < 1e-6 ? nearest : std::trunc(sum_[axis]);
    *whole[axis] = static_cast<long long>(units);
    sum_[axis] -= units;
  }
}

void RelativeMotion::Reset() { sum_[0] = sum_[1] = 0.0; }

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
