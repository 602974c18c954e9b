// Finds the game's painted pointer on the X screen, for end-to-end tests that cannot count on
// relative motion arriving one pixel per unit (a Wayland compositor nested in Xvfb): prints
// the centre of the pointer's green dot in screen pixels, times 100 ("x100 y100 pixels"), and
// exits 0; exits 1 when no dot (or more than one patch of its colour) is on the screen, 2 when
// no X server answers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The dot's colour, and how far a screen pixel may be from it: the scaled picture blends the
// dot's rim with the ring, its inside keeps the colour.
constexpr int kDotRed = 0x00, kDotGreen = 0xA0, kDotBlue = 0x32;
constexpr int kTolerance = 8;
// The dot is 10 picture pixels across; no scale of a 1024 x 768 picture onto a screen makes
// it wider than this. A wider patch is not the dot alone.
constexpr int kLargestDot = 64;

// One channel of a pixel as 8 bits, from the visual's mask for it.
int Channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long top = mask >> shift;
  return static_cast<int>(((pixel >> shift) & top) * 255 / top);
}

bool Near(int value, int wanted) { return std::abs(value - wanted) <= kTolerance; }

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("no X server\n", stderr);
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, root, &attributes);
  XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes,
                            ZPixmap);
  if (!image) {
    std::fputs("cannot read the screen\n", stderr);
    XCloseDisplay(display);
    return 2;
  }
  long count = 0, sumX = 0, sumY = 0;
  int left = attributes.width, right = -1, top = attributes.height, bottom = -1;
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      if (!Near(Channel(pixel, image->red_mask), kDotRed) ||
          !Near(Channel(pixel, image->green_mask), kDotGreen) ||
          !Near(Channel(pixel, image->blue_mask), kDotBlue))
        continue;
      ++count;
      sumX += x;
      sumY += y;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
  }
  XDestroyImage(image);
  XCloseDisplay(display);
  if (!count) {
    std::fputs("no pointer on the screen\n", stderr);
    return 1;
  }
  if (right - left >= kLargestDot || bottom - top >= kLargestDot) {
    std::fprintf(stderr, "the pointer's colour covers %d,%d to %d,%d: more than one dot\n", left,
                 top, right, bottom);
    return 1;
  }
  // Pixel x covers x to x + 1 on the screen: the dot's centre is half a pixel right of the
  // mean of the pixels' numbers.
  std::printf("%ld %ld %ld\n", (200 * sumX + 100 * count + count) / (2 * count),
              (200 * sumY + 100 * count + count) / (2 * count), count);
  return 0;
}
