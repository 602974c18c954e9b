// The application icons: the three emblem pieces at their places in the intro, outlined and
// shadowed like the title logo, on a tile in the colours of the menu's panel.
#include "tools/artgen/icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "tools/artgen/canvas.h"

namespace artgen {
namespace {

// Colours shared with the catalogue's pictures: the panel's blue and navy and its frame line,
// the title logo's shadow and outline.
constexpr Color kPanelBlue = Rgb8(46, 96, 178);
constexpr Color kNavy = Rgb8(10, 16, 36);
constexpr Color kFrameWhite = Rgb8(236, 242, 252);
constexpr Color kTitleShadow = Rgb8(0, 3, 14);
constexpr Color kTitleOutline = Rgb8(10, 20, 52);

// Signed distance to a square of side 2 * half centred on c, its corners rounded by radius.
double RoundedSquareDistance(Vec2 p, Vec2 c, double half, double radius) {
  double qx = std::abs(p.x - c.x) - (half - radius);
  double qy = std::abs(p.y - c.y) - (half - radius);
  double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// The emblem: three triangles (the sprite's shape, width : height = 200 : 180) that meet at
// their corners to form one large triangle around a triangular hole, as the intro ends.
std::array<std::vector<Vec2>, 3> EmblemPieces(double size) {
  const double w = size * 0.34;  // one piece across
  const double h = w * 0.9;
  const double cx = size / 2;
  const double top = size / 2 - h - size * 0.015;  // the large triangle, a little above centre
  const double gap = size * 0.012;                 // between the pieces, so each reads alone
  std::array<Vec2, 3> apex{{{cx, top}, {cx - w / 2, top + h}, {cx + w / 2, top + h}}};
  std::array<std::vector<Vec2>, 3> pieces;
  for (size_t i = 0; i < apex.size(); ++i) {
    Vec2 a = apex[i];
    std::vector<Vec2> tri{a, {a.x + w / 2, a.y + h}, {a.x - w / 2, a.y + h}};
    // Shrink towards the piece's centre by the gap.
    Vec2 centre{a.x, a.y + h * 2 / 3};
    for (Vec2& v : tri) {
      double d = std::hypot(v.x - centre.x, v.y - centre.y);
      double k = (d - gap) / d;
      v = {centre.x + (v.x - centre.x) * k, centre.y + (v.y - centre.y) * k};
    }
    pieces[i] = tri;
  }
  return pieces;
}

Picture Icon(int size) {
  const double s = size;
  const Vec2 centre{s / 2, s / 2};
  const double half = s * 0.46;  // the tile leaves a small margin, as desktop icons do
  const double radius = s * 0.11;
  const double frameInset = std::max(1.5, s * 0.04);
  const double frameHalfWidth = std::max(0.5, s * 0.006);
  const double scale = s / 180;  // relative to the emblem sprite's height

  const auto pieces = EmblemPieces(s);
  auto emblemDistance = [&](Vec2 p) {
    double d = SignedDistance(pieces[0], p);
    for (size_t i = 1; i < pieces.size(); ++i) d = std::min(d, SignedDistance(pieces[i], p));
    return d;
  };

  Mask emblem(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) emblem.At(x, y) = static_cast<float>(EdgeCoverage(emblemDistance({x + 0.5, y + 0.5})));
  }
  Mask outline = Dilate(emblem, std::max(1.0, s * 0.02));
  Mask glow = Blur(Dilate(emblem, s * 0.03), std::max(1.0, s * 0.035));

  Canvas c(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Vec2 p{x + 0.5, y + 0.5};
      double sd = RoundedSquareDistance(p, centre, half, radius);
      double cover = EdgeCoverage(sd);
      if (cover <= 0) continue;
      // The panel's gradient, lighter at the top left, navy towards the bottom right, with a
      // faint light behind the emblem.
      double t = Clamp01((p.x + p.y) / (2 * s));
      Color col = Mix(kPanelBlue, kNavy, SmoothStep(0.15, 0.95, t));
      double light = std::exp(-(std::pow((p.x - centre.x) / (s * 0.3), 2) + std::pow((p.y - centre.y) / (s * 0.3), 2)));
      col = Mix(col, Rgb8(90, 140, 220), 0.35 * light);
      // The panel's thin light frame just inside the edge.
      col = Mix(col, kFrameWhite, 0.85 * Clamp01(frameHalfWidth + 0.5 - std::abs(sd + frameInset)));
      c.Blend(x, y, col, cover);
      c.Blend(x, y, kTitleShadow, Clamp01(glow.At(x, y) * 1.6) * 0.75);
      c.Blend(x, y, kTitleOutline, outline.At(x, y));
    }
  }
  const double rimWidth = std::max(1.0, 4.5 * scale * 0.6);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double sd = emblemDistance({x + 0.5, y + 0.5});
      double cover = EdgeCoverage(sd);
      if (cover > 0) c.Blend(x, y, EmblemShade(-sd, rimWidth, std::max(1.0, scale * 0.6)), cover);
    }
  }

  Picture p;
  p.fileName = std::to_string(size) + ".png";
  p.width = p.height = size;
  p.rgba = ToRgba8(c);
  return p;
}

}  // namespace

std::vector<Picture> MakeIcons() {
  std::vector<Picture> out;
  for (int size : kIconSizes) out.push_back(Icon(size));
  return out;
}

}  // namespace artgen
