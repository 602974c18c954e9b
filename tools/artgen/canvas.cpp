// Drawing surfaces, shape distances and PNG writing for the art generator.
#include "tools/artgen/canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace artgen {

// t is not clamped: 0 gives a, 1 gives b, and values outside that range extrapolate past them.
Color Mix(Color a, Color b, double t) {
  return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Color Scale(Color c, double f) { return Color{c.r * f, c.g * f, c.b * f}; }

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// The edges must differ, since their difference is the divisor. With edges 2 and 4, v = 2.5 gives
// t = 0.25 and a result of 0.15625.
double SmoothStep(double e0, double e1, double v) {
  double t = Clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// d is a signed distance in pixels, negative inside. Coverage is 1 at d = -0.5, 0.5 on the outline
// and 0 at d = 0.5, a ramp one pixel wide.
double EdgeCoverage(double d) { return Clamp01(0.5 - d); }

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height) {}

void Canvas::Blend(int x, int y, Color c, double alpha) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0) return;
  alpha = std::min(alpha, 1.0);
  Pixel& p = At(x, y);
  double keep = 1 - alpha;
  p.r = Clamp01(c.r) * alpha + p.r * keep;
  p.g = Clamp01(c.g) * alpha + p.g * keep;
  p.b = Clamp01(c.b) * alpha + p.b * keep;
  p.a = alpha + p.a * keep;
}

// Both canvases hold premultiplied colour, so the top one is added without another multiplication
// by its alpha. Pixels are paired by index, so both must have the same width and height.
void Canvas::Over(const Canvas& top) {
  for (size_t i = 0; i < pixels_.size(); ++i) {
    const Pixel& s = top.pixels_[i];
    Pixel& d = pixels_[i];
    double keep = 1 - s.a;
    d.r = s.r + d.r * keep;
    d.g = s.g + d.g * keep;
    d.b = s.b + d.b * keep;
    d.a = s.a + d.a * keep;
  }
}

Mask::Mask(int width, int height)
    : width_(width), height_(height), values_(static_cast<size_t>(width) * height, 0.0f) {}

// Outside the mask reads as 0, which lets Blur and Dilate sample past the edges without checks of
// their own.
float Mask::Get(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return At(x, y);
}

// A Gaussian splits into a row pass and a column pass, which costs two short sums per pixel
// instead of a square one. sigma must be above zero because it is a divisor; 1.5 gives radius 5
// and 11 weights.
Mask Blur(const Mask& m, double sigma) {
  int radius = static_cast<int>(std::ceil(sigma * 3));
  std::vector<double> kernel(2 * radius + 1);
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    sum += kernel[i + radius];
  }
  // Weights summing to 1 keep an even area at its value; near the border it fades, as the samples
  // outside are 0.
  for (double& k : kernel) k /= sum;

  Mask across(m.Width(), m.Height());
  for (int y = 0; y < m.Height(); ++y) {
    for (int x = 0; x < m.Width(); ++x) {
      double v = 0;
      for (int i = -radius; i <= radius; ++i) v += kernel[i + radius] * m.Get(x + i, y);
      across.At(x, y) = static_cast<float>(v);
    }
  }
  Mask out(m.Width(), m.Height());
  for (int y = 0; y < m.Height(); ++y) {
    for (int x = 0; x < m.Width(); ++x) {
      double v = 0;
      for (int i = -radius; i <= radius; ++i) v += kernel[i + radius] * across.Get(x, y + i);
      out.At(x, y) = static_cast<float>(v);
    }
  }
  return out;
}

Mask Dilate(const Mask& m, double radius) {
  // A disc with a soft one-pixel edge, so the dilated outline stays anti-aliased.
  int reach = static_cast<int>(std::ceil(radius + 0.5));
  struct Tap {
    int dx, dy;
    float weight;
  };
  std::vector<Tap> taps;
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      // For radius 2 the offset (1, 1) has full weight, (2, 0) has 0.5 and (3, 0) has none.
      double w = Clamp01(radius + 0.5 - std::sqrt(double(dx * dx + dy * dy)));
      if (w > 0) taps.push_back({dx, dy, static_cast<float>(w)});
    }
  }
  Mask out(m.Width(), m.Height());
  for (int y = 0; y < m.Height(); ++y) {
    for (int x = 0; x < m.Width(); ++x) {
      float best = 0;
      // Taking the maximum rather than a sum keeps overlapping discs from exceeding the strongest
      // mask value.
      for (const Tap& t : taps) best = std::max(best, t.weight * m.Get(x + t.dx, y + t.dy));
      out.At(x, y) = best;
    }
  }
  return out;
}

std::vector<uint8_t> ToRgba8(const Canvas& c) {
  std::vector<uint8_t> out(static_cast<size_t>(c.Width()) * c.Height() * 4);
  size_t i = 0;
  for (int y = 0; y < c.Height(); ++y) {
    for (int x = 0; x < c.Width(); ++x, i += 4) {
      const Pixel& p = c.At(x, y);
      long a = std::lround(Clamp01(p.a) * 255);
      // Skipping leaves all four bytes zero and also keeps a zero alpha out of the divisions
      // below, which undo the premultiplication.
      if (a == 0) continue;  // canonical transparent pixel
      out[i + 0] = static_cast<uint8_t>(std::lround(Clamp01(p.r / p.a) * 255));
      out[i + 1] = static_cast<uint8_t>(std::lround(Clamp01(p.g / p.a) * 255));
      out[i + 2] = static_cast<uint8_t>(std::lround(Clamp01(p.b / p.a) * 255));
      out[i + 3] = static_cast<uint8_t>(a);
    }
  }
  return out;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  if (rgba.size() != static_cast<size_t>(width) * height * 4) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  // A libpng error jumps back here with a nonzero value, which skips the block and goes on to the
  // cleanup with ok still false.
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      png_write_row(png, rgba.data() + static_cast<size_t>(y) * width * 4);
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only on closing, so a failure here also counts as a failed
  // write.
  if (std::fclose(file) != 0) ok = false;
  return ok;
}

namespace {

double SegmentDistance(Vec2 a, Vec2 b, Vec2 p, Vec2* nearest) {
  double vx = b.x - a.x, vy = b.y - a.y;
  double len2 = vx * vx + vy * vy;
  // Clamping keeps the nearest point between the ends; a zero-length segment uses its start and
  // avoids dividing by zero.
  double t = len2 > 0 ? Clamp01(((p.x - a.x) * vx + (p.y - a.y) * vy) / len2) : 0;
  nearest->x = a.x + t * vx;
  nearest->y = a.y + t * vy;
  return std::hypot(p.x - nearest->x, p.y - nearest->y);
}

// Even-odd crossing test.
bool Inside(const std::vector<Vec2>& poly, Vec2 p) {
  bool inside = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec2& a = poly[i];
    const Vec2& b = poly[j];
    // The uneven comparison counts a vertex shared by two edges once and skips horizontal edges,
    // so the divisor is never zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
      inside = !inside;
    }
  }
  return inside;
}

}  // namespace

// The result is negative inside, as EdgeCoverage expects, and the last point joins back to the
// first. An empty polygon gives infinity.
double SignedDistance(const std::vector<Vec2>& polygon, Vec2 p) {
  double best = std::numeric_limits<double>::infinity();
  Vec2 nearest;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    best = std::min(best, SegmentDistance(polygon[j], polygon[i], p, &nearest));
  }
  return Inside(polygon, p) ? -best : best;
}

// Distance grows outwards, so its slope, taken from samples a quarter unit to either side, points
// away from the shape.
Vec2 OutlineNormal(const std::vector<Vec2>& polygon, Vec2 p) {
  const double h = 0.25;
  double dx = SignedDistance(polygon, {p.x + h, p.y}) - SignedDistance(polygon, {p.x - h, p.y});
  double dy = SignedDistance(polygon, {p.x, p.y + h}) - SignedDistance(polygon, {p.x, p.y - h});
  double len = std::hypot(dx, dy);
  // The slopes cancel at points such as the centre of a square, where no direction stands out; the
  // caller then gets a zero vector.
  if (len == 0) return {0, 0};
  return {dx / len, dy / len};
}

}  // namespace artgen
