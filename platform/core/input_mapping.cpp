// Window positions to picture pixels and back, through the letterbox the presenters use.
#include "platform/core/input_mapping.h"

#include <algorithm>
#include <cmath>

#include "platform/core/display_state.h"

namespace core {

// Converts window points to picture pixels and picture rectangles to window units, working out the
// same letterbox from the window size on each call, so no state is kept between them.
void WindowToPicture(double x, double y, int width, int height, int& pictureX, int& pictureY) {
  const ScreenRect shown = Letterbox(width, height, kScreenWidth, kScreenHeight);
  pictureX = pictureY = 0;
  // Keeps the zeros set above; a NaN would pass through the clamp and make the int conversion
  // undefined.
  if (shown.w <= 0 || shown.h <= 0 || !std::isfinite(x) || !std::isfinite(y)) return;
  // Picture pixel p covers the window from shown.x + p * shown.w / kScreenWidth onwards.
  const double px = std::floor((x - shown.x) * kScreenWidth / shown.w);
  const double py = std::floor((y - shown.y) * kScreenHeight / shown.h);
  // Clamped while still double, as a far-off position may not fit an int.
  pictureX = static_cast<int>(std::clamp(px, 0.0, kScreenWidth - 1.0));
  pictureY = static_cast<int>(std::clamp(py, 0.0, kScreenHeight - 1.0));
}

ScreenRect PictureToWindow(const TextLine& line, int width, int height) {
  const ScreenRect shown = Letterbox(width, height, kScreenWidth, kScreenHeight);
  auto along = [](int at, int origin, int size, int source) {
    // Widened so that the product cannot overflow int before the division.
    return origin + static_cast<int>(static_cast<long long>(at) * size / source);
  };
  ScreenRect rect;
  rect.x = along(line.x, shown.x, shown.w, kScreenWidth);
  rect.y = along(line.y, shown.y, shown.h, kScreenHeight);
  // Scales both edges and subtracts, so neighbouring rectangles meet: at 3/2 scale, pixel 1 spans
  // 1 to 3, two units wide.
  rect.w = std::max(1, along(line.x + line.w, shown.x, shown.w, kScreenWidth) - rect.x);
  rect.h = std::max(1, along(line.y + line.h, shown.y, shown.h, kScreenHeight) - rect.y);
  return rect;
}

}  // namespace core
