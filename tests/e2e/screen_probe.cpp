// Reads the X screen for the end-to-end tests that watch a Wayland compositor nested in Xvfb,
// in one quick request where ImageMagick's import would copy and encode the whole screen:
//   screen_probe pointer           the centre of the game's painted pointer, found by its green
//                                  dot, in screen pixels times 100: "x100 y100 pixels"; exit 1
//                                  when no dot (or more than one patch of its colour) shows
//   screen_probe pixel X Y         the colour of one pixel as RRGGBB
//   screen_probe region X Y W H    four counts over a rectangle: "max lit bright white", the
//                                  largest channel value, and the pixels with some channel
//                                  above a fifth of full, with every channel above 200, and
//                                  with every channel above 95 % of full
// Exit code 2 when no X server answers or the screen cannot be read.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The pointer's dot, and how far a screen pixel may be from its colour: the scaled picture
// blends the dot's rim with the ring, its inside keeps the colour.
constexpr int kDotRed = 0x00, kDotGreen = 0xA0, kDotBlue = 0x32;
constexpr int kTolerance = 8;
// The dot is 10 picture pixels across; no scale of a 1024 x 768 picture onto a screen makes
// it wider than this. A wider patch is not the dot alone.
constexpr int kLargestDot = 64;

constexpr int kLit = 51;      // a fifth of full
constexpr int kBright = 200;  // the X11 tests' near-white
constexpr int kWhite = 242;   // 95 % of full

struct Rgb {
  int red, green, blue;
};

// One channel of a pixel as 8 bits, from the image's mask for it.
int Channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long top = mask >> shift;
  return static_cast<int>(((pixel >> shift) & top) * 255 / top);
}

Rgb PixelAt(XImage* image, int x, int y) {
  const unsigned long pixel = XGetPixel(image, x, y);
  return {Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
          Channel(pixel, image->blue_mask)};
}

bool Near(int value, int wanted) { return std::abs(value - wanted) <= kTolerance; }

int FindPointer(XImage* image, int width, int height) {
  long count = 0, sumX = 0, sumY = 0;
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = PixelAt(image, x, y);
      if (!Near(c.red, kDotRed) || !Near(c.green, kDotGreen) || !Near(c.blue, kDotBlue)) continue;
      ++count;
      sumX += x;
      sumY += y;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
  }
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

int CountRegion(XImage* image, int width, int height) {
  int largest = 0;
  long lit = 0, bright = 0, white = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = PixelAt(image, x, y);
      const int high = c.red > c.green ? (c.red > c.blue ? c.red : c.blue)
                                       : (c.green > c.blue ? c.green : c.blue);
      const int low = c.red < c.green ? (c.red < c.blue ? c.red : c.blue)
                                      : (c.green < c.blue ? c.green : c.blue);
      if (high > largest) largest = high;
      if (high > kLit) ++lit;
      if (low > kBright) ++bright;
      if (low > kWhite) ++white;
    }
  }
  std::printf("%d %ld %ld %ld\n", largest, lit, bright, white);
  return 0;
}

int Usage() {
  std::fputs("usage: screen_probe pointer | pixel X Y | region X Y W H\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const char* mode = argv[1];
  int x = 0, y = 0, width = 0, height = 0;
  if (!std::strcmp(mode, "pixel") && argc == 4) {
    x = std::atoi(argv[2]);
    y = std::atoi(argv[3]);
    width = height = 1;
  } else if (!std::strcmp(mode, "region") && argc == 6) {
    x = std::atoi(argv[2]);
    y = std::atoi(argv[3]);
    width = std::atoi(argv[4]);
    height = std::atoi(argv[5]);
    if (width <= 0 || height <= 0) return Usage();
  } else if (std::strcmp(mode, "pointer") || argc != 2) {
    return Usage();
  }

  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("no X server\n", stderr);
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  if (!std::strcmp(mode, "pointer")) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    width = attributes.width;
    height = attributes.height;
  }
  XImage* image = XGetImage(display, root, x, y, width, height, AllPlanes, ZPixmap);
  if (!image) {
    std::fputs("cannot read the screen there\n", stderr);
    XCloseDisplay(display);
    return 2;
  }
  int result = 0;
  if (!std::strcmp(mode, "pointer")) {
    result = FindPointer(image, width, height);
  } else if (!std::strcmp(mode, "pixel")) {
    const Rgb c = PixelAt(image, 0, 0);
    std::printf("%02X%02X%02X\n", c.red, c.green, c.blue);
  } else {
    result = CountRegion(image, width, height);
  }
  XDestroyImage(image);
  XCloseDisplay(display);
  return result;
}
