// Floating-point drawing surfaces for the art generator: premultiplied layers, coverage masks,
// shape distances and the 8-bit RGBA conversion the PNG writer takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace artgen {

// A straight (not premultiplied) colour, channels 0..1.
struct Color {
  double r = 0, g = 0, b = 0;
};

// 8-bit channels to a Color.
constexpr Color Rgb8(int r, int g, int b) { return Color{r / 255.0, g / 255.0, b / 255.0}; }

Color Mix(Color a, Color b, double t);
Color Scale(Color c, double f);

// One premultiplied pixel.
struct Pixel {
  double r = 0, g = 0, b = 0, a = 0;
};

// A premultiplied RGBA layer, transparent when made.
class Canvas {
 public:
  Canvas(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  Pixel& At(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  const Pixel& At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  // Lays colour c with coverage alpha (0..1) over the pixel (source over).
  void Blend(int x, int y, Color c, double alpha);
  // Lays another layer of the same size over this one.
  void Over(const Canvas& top);

 private:
  int width_, height_;
  std::vector<Pixel> pixels_;
};

// A single-channel coverage map, 0..1.
class Mask {
 public:
  Mask(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  float& At(int x, int y) { return values_[static_cast<size_t>(y) * width_ + x]; }
  float At(int x, int y) const { return values_[static_cast<size_t>(y) * width_ + x]; }
  // Zero outside the map.
  float Get(int x, int y) const;

 private:
  int width_, height_;
  std::vector<float> values_;
};

// Gaussian blur with standard deviation sigma in pixels, zero beyond the edges.
Mask Blur(const Mask& m, double sigma);
// Largest value within a disc of the given radius (grey-scale dilation).
Mask Dilate(const Mask& m, double radius);

// Straight 8-bit RGBA, rows top to bottom. Fully transparent pixels become (0, 0, 0, 0).
std::vector<uint8_t> ToRgba8(const Canvas& c);
// Writes 8-bit RGBA as a PNG file with no time or text chunks, so equal pixels give equal bytes.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

struct Vec2 {
  double x = 0, y = 0;
};

// Signed distance from p to the outline of a simple polygon: negative inside.
double SignedDistance(const std::vector<Vec2>& polygon, Vec2 p);
// Unit outward direction of the outline nearest to p (the distance's gradient).
Vec2 OutlineNormal(const std::vector<Vec2>& polygon, Vec2 p);

// Area coverage of a pixel whose centre lies at signed distance d from an edge.
double EdgeCoverage(double d);
double Clamp01(double v);
double SmoothStep(double e0, double e1, double v);

}  // namespace artgen
