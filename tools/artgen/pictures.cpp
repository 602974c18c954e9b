// The pictures of the sprite catalogue: emblem, title logo, backgrounds, bars, panel and keys.
#include "tools/artgen/pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace artgen {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Sprite ids and sizes of the catalogue.
constexpr int kEmblemPieceId = 0;
constexpr int kEmblemWidth = 200, kEmblemHeight = 180;
constexpr int kTitleLogoId = 8;
constexpr int kTitleLogoWidth = 700, kTitleLogoHeight = 400;
constexpr int kPanelBackgroundId = 22;
constexpr int kCloudLayerId = 24;
constexpr int kBackdropWidth = 1280, kBackdropHeight = 768;
constexpr int kButtonId = 27, kButtonHoverId = 29, kSlotButtonId = 31, kTabId = 33;
constexpr int kSlotButtonHoverId = 35, kNameBarId = 37, kConfirmPanelId = 39;
constexpr int kButtonWidth = 150, kButtonHeight = 30;
constexpr int kTabWidth = 50, kTabHeight = 15;
constexpr int kNameBarWidth = 250, kNameBarHeight = 30;
constexpr int kConfirmPanelWidth = 400, kConfirmPanelHeight = 100;
constexpr int kFirstLetterKeyId = 47;  // normal look of A; hovered look is +2, next letter +4
constexpr int kLetterKeyIdStep = 4, kHoveredKeyIdOffset = 2;
constexpr int kLetterKeySize = 20;
constexpr int kLetterCount = 52;
constexpr uint8_t kCloudAlpha = 128;

// Where the scenes place the pieces that have to line up: a slot button, its name bar and the
// tab that joins them (menu), and the confirmation card over a button at the same corner.
constexpr double kSlotButtonX = 100, kSlotButtonY = 100;
constexpr double kNameBarX = 250;
constexpr double kTabX = 227, kTabY = 107;
constexpr double kConfirmPanelX = 100;

// The tab's two dots; the slot button's and the name bar's dots sit right under them.
constexpr Vec2 kTabLeftDot{7.5, 8};
constexpr Vec2 kTabRightDot{42.5, 8};
constexpr Vec2 kSlotButtonDot{kTabLeftDot.x + kTabX - kSlotButtonX, kTabLeftDot.y + kTabY - kSlotButtonY};
constexpr Vec2 kNameBarDot{kTabRightDot.x + kTabX - kNameBarX, kTabRightDot.y + kTabY - kSlotButtonY};
constexpr Vec2 kConfirmPanelDot{kNameBarDot.x + kNameBarX - kConfirmPanelX, kNameBarDot.y};
constexpr double kDotRadius = 3.2;
constexpr double kBarBevel = 6;  // corner cut of the 30-pixel bars
constexpr double kTabBevel = 4;

// Palette.
constexpr Color kEmblemYellow = Rgb8(236, 234, 47);
constexpr Color kEmblemRim = Rgb8(206, 190, 30);
constexpr Color kBarBlue = Rgb8(42, 72, 122);
constexpr Color kBarRim = Rgb8(10, 18, 38);
constexpr Color kHoverRim = Rgb8(250, 252, 255);
constexpr Color kDotDark = Rgb8(8, 14, 30);
constexpr Color kNavy = Rgb8(10, 16, 36);
constexpr Color kPanelBlue = Rgb8(46, 96, 178);
constexpr Color kFrameWhite = Rgb8(236, 242, 252);
constexpr Color kKeyWhite = Rgb8(255, 255, 255);
constexpr Color kKeyGlow = Rgb8(194, 194, 32);
constexpr Color kTitleShadow = Rgb8(0, 3, 14);
constexpr Color kTitleOutline = Rgb8(10, 20, 52);
constexpr Color kTitleShade = Rgb8(20, 40, 100);
constexpr Color kBlack = Rgb8(0, 0, 0);
constexpr Color kWhite = Rgb8(255, 255, 255);

double Square(double v) { return v * v; }

std::string FileName(int id, const std::string& name) {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%03d-", id);
  return prefix + name + ".png";
}

Picture Finish(int id, const std::string& name, const Canvas& c) {
  Picture p;
  p.spriteId = id;
  p.fileName = FileName(id, name);
  p.width = c.Width();
  p.height = c.Height();
  p.rgba = ToRgba8(c);
  // The hit test counts opaque pure white as empty; white highlights stop one step short.
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    if (p.rgba[i] == 255 && p.rgba[i + 1] == 255 && p.rgba[i + 2] == 255 && p.rgba[i + 3] == 255) {
      p.rgba[i] = p.rgba[i + 1] = p.rgba[i + 2] = 254;
    }
  }
  return p;
}

// ---- Emblem piece ----------------------------------------------------------------------------

// A triangle with its apex at the top centre and its base on the bottom edge: three of them at
// the intro's final places make one large triangle around a triangular hole.
Picture EmblemPiece() {
  const std::vector<Vec2> outline{{kEmblemWidth / 2.0, 0}, {kEmblemWidth, kEmblemHeight}, {0, kEmblemHeight}};
  const double rimWidth = 4.5;
  Canvas c(kEmblemWidth, kEmblemHeight);
  for (int y = 0; y < kEmblemHeight; ++y) {
    for (int x = 0; x < kEmblemWidth; ++x) {
      Vec2 p{x + 0.5, y + 0.5};
      double sd = SignedDistance(outline, p);
      double cover = EdgeCoverage(sd);
      if (cover <= 0) continue;
      c.Blend(x, y, EmblemShade(-sd, rimWidth, 1.0), cover);
    }
  }
  return Finish(kEmblemPieceId, "emblem-piece", c);
}

// ---- Title logo ------------------------------------------------------------------------------

struct TitleLine {
  std::string text;
  int pixelSize;
  double tracking;
  int baseline;
  std::array<Color, 3> gradient;  // top, middle and bottom of the letters
};

Picture TitleLogo(const Font& font) {
  const int w = kTitleLogoWidth, h = kTitleLogoHeight;
  const std::array<TitleLine, 2> lines{{
      {"Lumora", 172, 2, 236, {Rgb8(255, 250, 232), Rgb8(200, 222, 255), Rgb8(70, 118, 212)}},
      {"Veydrin", 76, 18, 342, {Rgb8(255, 246, 190), Rgb8(240, 200, 90), Rgb8(176, 112, 24)}},
  }};

  Mask all(w, h);
  std::vector<Mask> lineMasks;
  std::vector<int> capTops;  // first row of each line's ink, where its gradient starts
  for (const TitleLine& line : lines) {
    Mask m(w, h);
    double width = font.TextWidth(line.text, line.pixelSize, line.tracking);
    font.DrawText(m, (w - width) / 2, line.baseline, line.text, line.pixelSize, line.tracking, false);
    int top = h;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (m.At(x, y) > 0.5f) top = std::min(top, y);
        all.At(x, y) = std::max(all.At(x, y), m.At(x, y));
      }
    }
    lineMasks.push_back(std::move(m));
    capTops.push_back(top);
  }
  auto lineAt = [&](int x, int y) {
    size_t best = 0;
    for (size_t i = 1; i < lineMasks.size(); ++i) {
      if (lineMasks[i].At(x, y) > lineMasks[best].At(x, y)) best = i;
    }
    return best;
  };

  Mask keyline = Dilate(all, 1.5);
  Mask outline = Dilate(all, 5);
  Mask glow = Blur(Dilate(all, 7), 8);
  Mask soft = Blur(all, 1.6);

  Canvas c(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      c.Blend(x, y, kTitleShadow, Clamp01(glow.At(x, y) * 1.6) * 0.8);
      c.Blend(x, y, kTitleOutline, outline.At(x, y));
      if (keyline.At(x, y) > 0) c.Blend(x, y, lines[lineAt(x, y)].gradient[2], keyline.At(x, y) * 0.9);
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float cover = all.At(x, y);
      if (cover <= 0) continue;
      size_t li = lineAt(x, y);
      double t = Clamp01(double(y - capTops[li]) / (lines[li].baseline - capTops[li]));
      const std::array<Color, 3>& g = lines[li].gradient;
      Color col = t < 0.5 ? Mix(g[0], g[1], t / 0.5) : Mix(g[1], g[2], (t - 0.5) / 0.5);
      // Emboss: light from above on the soft edge of the strokes.
      double up = soft.Get(x, y + 1) - soft.Get(x, y - 1);
      double side = soft.Get(x + 1, y) - soft.Get(x - 1, y);
      double light = (0.9 * up + 0.3 * side) * 1.2;
      col = light > 0 ? Mix(col, kWhite, Clamp01(light)) : Mix(col, kTitleShade, Clamp01(-light));
      c.Blend(x, y, col, cover);
    }
  }
  return Finish(kTitleLogoId, "title-logo", c);
}

// ---- Panel background ------------------------------------------------------------------------

// The large framed panel, kept inside the 1024 columns that the screen shows.
constexpr double kPanelLeft = 48, kPanelTop = 40, kPanelRight = 976, kPanelBottom = 728;
constexpr double kPanelBevel = 14;

std::vector<Vec2> BevelledRect(double x0, double y0, double x1, double y1, double bevel) {
  return {{x0 + bevel, y0}, {x1 - bevel, y0}, {x1, y0 + bevel}, {x1, y1 - bevel},
          {x1 - bevel, y1}, {x0 + bevel, y1}, {x0, y1 - bevel}, {x0, y0 + bevel}};
}

Picture PanelBackground() {
  const int w = kBackdropWidth, h = kBackdropHeight;
  const std::vector<Vec2> outline = BevelledRect(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, kPanelBevel);
  const double lineHalfWidth = 0.75;
  Canvas c(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Vec2 p{x + 0.5, y + 0.5};
      // The field: navy, a little lighter towards the top left.
      double glow = std::exp(-(Square((p.x - 200) / 900) + Square((p.y - 120) / 600)));
      Color field = Mix(kNavy, Rgb8(18, 28, 60), 0.6 * glow);
      double sd = SignedDistance(outline, p);
      Color col = field;
      double inside = EdgeCoverage(sd);
      if (inside > 0) {
        double u = Clamp01((p.x - kPanelLeft) / (kPanelRight - kPanelLeft));
        double v = Clamp01((p.y - kPanelTop) / (kPanelBottom - kPanelTop));
        // Horizontal blue gradient fading into the navy on the right; slightly darker low down.
        double fade = SmoothStep(0.0, 1.0, std::pow(u, 0.8));
        Color fill = Mix(kPanelBlue, kNavy, fade);
        fill = Scale(fill, 1.06 - 0.16 * v);
        col = Mix(field, fill, inside);
      }
      col = Mix(col, kFrameWhite, Clamp01(lineHalfWidth + 0.5 - std::abs(sd)));
      c.Blend(x, y, col, 1.0);
    }
  }
  return Finish(kPanelBackgroundId, "panel-background", c);
}

// ---- Cloud layer -----------------------------------------------------------------------------

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  h ^= h >> 15;
  return h;
}

// Gradient noise on an integer lattice that repeats every `period` cells along x.
double PeriodicNoise(double x, double y, int period, uint32_t seed) {
  static const std::array<Vec2, 16> kGradients = [] {
    std::array<Vec2, 16> g;
    for (int i = 0; i < 16; ++i) g[i] = {std::cos(i * kPi / 8), std::sin(i * kPi / 8)};
    return g;
  }();
  double fx = std::floor(x), fy = std::floor(y);
  double tx = x - fx, ty = y - fy;
  int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  auto corner = [&](int dx, int dy) {
    int cx = ((ix + dx) % period + period) % period;
    const Vec2& g = kGradients[Hash(static_cast<uint32_t>(cx), static_cast<uint32_t>(iy + dy + 4096), seed) & 15];
    return g.x * (tx - dx) + g.y * (ty - dy);
  };
  auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
  double sx = fade(tx), sy = fade(ty);
  double top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * sx;
  double bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * sx;
  return top + (bottom - top) * sy;
}

// Fractal noise whose every octave repeats after kBackdropWidth pixels.
double PeriodicFbm(double x, double y, int octaves, int firstCell, double squash, uint32_t seed) {
  double sum = 0, amplitude = 1, norm = 0;
  int cell = firstCell;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * PeriodicNoise(x / cell, y / (cell * squash), kBackdropWidth / cell, seed + o);
    norm += amplitude;
    amplitude *= 0.5;
    cell /= 2;
  }
  return sum / norm;
}

Picture CloudLayer() {
  const int w = kBackdropWidth, h = kBackdropHeight;
  Canvas c(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double px = x + 0.5, py = y + 0.5;
      double wx = 70 * PeriodicFbm(px, py, 3, 320, 0.7, 101);
      double wy = 40 * PeriodicFbm(px, py, 3, 320, 0.7, 202);
      double d = PeriodicFbm(px + wx, py + wy, 5, 320, 0.55, 7);
      // Shading from a smoother copy of the field: lit on top, darker underneath.
      double broad = PeriodicFbm(px + wx, py + wy, 3, 320, 0.55, 7);
      double broadAbove = PeriodicFbm(px + wx, py + wy - 14, 3, 320, 0.55, 7);
      double cloud = SmoothStep(-0.06, 0.30, d);
      double lit = Clamp01(0.5 + (broad - broadAbove) * 6);
      Color sky = Mix(Rgb8(32, 48, 88), Rgb8(20, 30, 60), py / h);
      Color body = Mix(Rgb8(112, 128, 164), Rgb8(222, 228, 244), lit);
      Color col = Mix(sky, body, cloud);
      c.Blend(x, y, col, 1.0);
    }
  }
  Picture p = Finish(kCloudLayerId, "cloud-layer", c);
  // Every pixel at exactly half strength.
  for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = kCloudAlpha;
  return p;
}

// ---- Bars, tabs and panels -------------------------------------------------------------------

// Soft vertical light bands, counted from the bar's left end.
double LightBands(double x) {
  static const std::array<std::array<double, 3>, 6> kBands{{
      {14, 6, 0.10}, {41, 11, 0.07}, {73, 5, 0.12}, {104, 14, 0.06}, {141, 7, 0.09}, {171, 10, 0.05}}};
  double sum = 0;
  const double repeat = 190;  // long bars and panels repeat the pattern
  double u = std::fmod(x, repeat);
  for (const auto& b : kBands) {
    for (double shift : {-repeat, 0.0, repeat}) sum += b[2] * std::exp(-Square((u - b[0] - shift) / b[1]));
  }
  return sum;
}

struct BarLook {
  bool hovered;
  std::vector<Vec2> dots;
  double shadeHeight;  // height over which the top-to-bottom shading runs
};

BarLook Look(bool hovered, std::vector<Vec2> dots, double shadeHeight) {
  return BarLook{hovered, std::move(dots), shadeHeight};
}

Canvas DrawBar(int w, int h, const std::vector<Vec2>& outline, const BarLook& look) {
  const double rimWidth = 1.6;
  const Vec2 light{-0.35, -0.94};
  Canvas c(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Vec2 p{x + 0.5, y + 0.5};
      double sd = SignedDistance(outline, p);
      double cover = EdgeCoverage(sd);
      if (cover <= 0) continue;
      double depth = -sd;
      double v = Clamp01(p.y / look.shadeHeight);
      double shade = 1.12 - 0.30 * v + 0.07 * SmoothStep(0.55, 0.2, v);
      Color col = Scale(kBarBlue, shade + LightBands(p.x));
      if (look.hovered) col = Scale(col, 1.08);
      double inner = std::max(0.0, depth - rimWidth);
      if (inner < 5) {
        Vec2 n = OutlineNormal(outline, p);
        double facing = n.x * light.x + n.y * light.y;
        double k = std::exp(-inner / 1.4);
        col = facing > 0 ? Mix(col, Rgb8(190, 215, 255), 0.45 * facing * k)
                         : Mix(col, kBlack, -0.35 * facing * k);
      }
      if (look.hovered) col = Mix(col, Rgb8(160, 200, 255), 0.35 * std::exp(-inner / 2.5));
      col = Mix(col, look.hovered ? kHoverRim : kBarRim, Clamp01(rimWidth + 0.5 - depth));
      c.Blend(x, y, col, cover);
    }
  }
  for (const Vec2& dot : look.dots) {
    for (int y = static_cast<int>(dot.y - kDotRadius - 2); y <= dot.y + kDotRadius + 2; ++y) {
      for (int x = static_cast<int>(dot.x - kDotRadius - 2); x <= dot.x + kDotRadius + 2; ++x) {
        if (x < 0 || y < 0 || x >= w || y >= h || c.At(x, y).a <= 0) continue;
        Vec2 p{x + 0.5, y + 0.5};
        double d = std::hypot(p.x - dot.x, p.y - dot.y);
        double cover = EdgeCoverage(d - kDotRadius);
        // The lower wall of the hole catches the light.
        double wall = SmoothStep(kDotRadius - 2.0, kDotRadius - 0.2, d) * Clamp01((p.y - dot.y) / std::max(d, 1e-6));
        c.Blend(x, y, Mix(kDotDark, Rgb8(100, 132, 186), 0.75 * wall), cover);
      }
    }
  }
  return c;
}

Picture Bar(int id, const std::string& name, int w, int h, double bevel, BarLook look) {
  return Finish(id, name, DrawBar(w, h, BevelledRect(0, 0, w, h, bevel), look));
}

// A panel whose top edge rises into a tab over its right part; the top-left corner, where a
// button stands, stays open.
Picture ConfirmPanel() {
  const double w = kConfirmPanelWidth, h = kConfirmPanelHeight;
  const double notchRight = kButtonWidth, notchBottom = kButtonHeight;
  const double bevel = 8;
  // The panel fills the cut-off corner of the button standing in the notch.
  const double buttonBevel = kBarBevel;
  const std::vector<Vec2> outline{{notchRight + bevel, 0}, {w - bevel, 0},
                                  {w, bevel},             {w, h - bevel},
                                  {w - bevel, h},         {bevel, h},
                                  {0, h - bevel},         {0, notchBottom + bevel},
                                  {bevel, notchBottom},   {notchRight - buttonBevel, notchBottom},
                                  {notchRight, notchBottom - buttonBevel}, {notchRight, bevel}};
  return Finish(kConfirmPanelId, "confirm-panel",
                DrawBar(kConfirmPanelWidth, kConfirmPanelHeight, outline, Look(false, {kConfirmPanelDot}, h)));
}

// ---- Letter keys -----------------------------------------------------------------------------

constexpr int kKeyPixelSize = 15;

char LetterOf(int k) { return k < 26 ? static_cast<char>('A' + k) : static_cast<char>('a' + k - 26); }

// Letters share one baseline (so a name drawn from keys reads straight), placed so that capitals
// and descenders together sit centred; each glyph is centred across.
int KeyBaseline(const Font& font) {
  int top = font.Box('H', kKeyPixelSize).top;
  int bottom = 0;
  for (int k = 0; k < kLetterCount; ++k) bottom = std::min(bottom, font.Box(LetterOf(k), kKeyPixelSize).bottom);
  return static_cast<int>(std::lround((kLetterKeySize - (top - bottom)) / 2.0)) + top;
}

Mask KeyGlyph(const Font& font, char letter, int baseline) {
  GlyphBox box = font.Box(letter, kKeyPixelSize);
  int pen = static_cast<int>(std::lround((kLetterKeySize - (box.right - box.left)) / 2.0)) - box.left;
  Mask m(kLetterKeySize, kLetterKeySize);
  font.DrawText(m, pen, baseline, std::string(1, letter), kKeyPixelSize, 0, true);
  return m;
}

std::string KeyName(int k) {
  return std::string(k < 26 ? "key-upper-" : "key-lower-") + LetterOf(k);
}

void LetterKeys(const Font& font, std::vector<Picture>& out) {
  int baseline = KeyBaseline(font);
  for (int k = 0; k < kLetterCount; ++k) {
    Mask glyph = KeyGlyph(font, LetterOf(k), baseline);
    Canvas normal(kLetterKeySize, kLetterKeySize);
    for (int y = 0; y < kLetterKeySize; ++y) {
      for (int x = 0; x < kLetterKeySize; ++x) normal.Blend(x, y, kKeyWhite, glyph.At(x, y));
    }
    Mask halo = Blur(Dilate(glyph, 1.0), 1.9);
    Canvas hovered(kLetterKeySize, kLetterKeySize);
    for (int y = 0; y < kLetterKeySize; ++y) {
      for (int x = 0; x < kLetterKeySize; ++x) {
        hovered.Blend(x, y, kKeyGlow, std::pow(Clamp01(halo.At(x, y) * 1.6), 0.8) * 0.95);
        hovered.Blend(x, y, kKeyWhite, glyph.At(x, y));
      }
    }
    int id = kFirstLetterKeyId + kLetterKeyIdStep * k;
    out.push_back(Finish(id, KeyName(k), normal));
    out.push_back(Finish(id + kHoveredKeyIdOffset, KeyName(k) + "-hover", hovered));
  }
}

}  // namespace

Color EmblemShade(double depth, double rimWidth, double scale) {
  Color col = kEmblemYellow;
  // A faint polished line just inside the rim.
  col = Mix(col, Rgb8(255, 250, 150), 0.35 * std::exp(-Square((depth - rimWidth) / scale - 1.5) / 0.9));
  return Mix(col, kEmblemRim, Clamp01(rimWidth + 0.5 * scale - depth));
}

std::vector<Picture> MakeAllPictures(const Font& titleFont, const Font& keyFont) {
  std::vector<Picture> out;
  out.push_back(EmblemPiece());
  out.push_back(TitleLogo(titleFont));
  out.push_back(PanelBackground());
  out.push_back(CloudLayer());
  const double bevel = kBarBevel, tabBevel = kTabBevel;
  const std::vector<Vec2> noDots;
  out.push_back(Bar(kButtonId, "button", kButtonWidth, kButtonHeight, bevel, Look(false, noDots, kButtonHeight)));
  out.push_back(Bar(kButtonHoverId, "button-hover", kButtonWidth, kButtonHeight, bevel, Look(true, noDots, kButtonHeight)));
  out.push_back(Bar(kSlotButtonId, "slot-button", kButtonWidth, kButtonHeight, bevel,
                    Look(false, {kSlotButtonDot}, kButtonHeight)));
  out.push_back(Bar(kTabId, "tab", kTabWidth, kTabHeight, tabBevel, Look(false, {kTabLeftDot, kTabRightDot}, kTabHeight)));
  out.push_back(Bar(kSlotButtonHoverId, "slot-button-hover", kButtonWidth, kButtonHeight, bevel,
                    Look(true, {kSlotButtonDot}, kButtonHeight)));
  out.push_back(Bar(kNameBarId, "name-bar", kNameBarWidth, kNameBarHeight, bevel, Look(false, {kNameBarDot}, kNameBarHeight)));
  out.push_back(ConfirmPanel());
  LetterKeys(keyFont, out);
  return out;
}

}  // namespace artgen
