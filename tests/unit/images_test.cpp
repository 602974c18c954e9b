// The built-in pictures: every catalogue picture present in id order, 8-bit RGBA of its size,
// with the transparency, seam and white-pixel rules that drawing and the hit test rely on, and
// a generator that reproduces them byte for byte.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "assets/embedded_images.h"

namespace {

constexpr int kEmblemPiece = 0, kTitleLogo = 8, kPanelBackground = 22, kCloudLayer = 24;
constexpr int kButton = 27, kButtonHover = 29, kSlotButton = 31, kTab = 33;
constexpr int kSlotButtonHover = 35, kNameBar = 37, kConfirmPanel = 39;
constexpr int kFirstLetterKey = 47, kLetterCount = 52, kKeySize = 20;
constexpr int kCloudAlpha = 128;
// Painted pixels of the 16 x 16 pointer: the disc of radius 6 around (8, 8).
constexpr int kCursorPaintedPixels = 113;

int NormalKey(int k) { return kFirstLetterKey + 4 * k; }
int HoveredKey(int k) { return NormalKey(k) + 2; }

struct Rgba {
  int r, g, b, a;
};

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  Rgba At(int x, int y) const {
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

bool IsPureWhite(Rgba p) { return p.r == 255 && p.g == 255 && p.b == 255 && p.a == 255; }

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Decodes a PNG held in memory, insisting on 8-bit RGBA in the file itself.
::testing::AssertionResult Decode(const uint8_t* data, size_t size, Image* out) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Signature, IHDR length and type, width, height, bit depth, colour type.
  if (size < 33 || !std::equal(kSignature, kSignature + 8, data) ||
      std::string(reinterpret_cast<const char*>(data + 12), 4) != "IHDR") {
    return ::testing::AssertionFailure() << "not a PNG";
  }
  if (data[24] != 8 || data[25] != PNG_COLOR_TYPE_RGB_ALPHA) {
    return ::testing::AssertionFailure()
           << "bit depth " << int{data[24]} << ", colour type " << int{data[25]};
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    return ::testing::AssertionFailure() << "libpng: " << image.message;
  }
  image.format = PNG_FORMAT_RGBA;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->pixels.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr)) {
    return ::testing::AssertionFailure() << "libpng: " << image.message;
  }
  if (BigEndian32(data + 16) != image.width || BigEndian32(data + 20) != image.height) {
    return ::testing::AssertionFailure() << "header and image disagree";
  }
  return ::testing::AssertionSuccess();
}

std::vector<int> CatalogueIds() {
  std::vector<int> ids{kEmblemPiece, kTitleLogo, kPanelBackground, kCloudLayer};
  for (int id = kButton; id <= kConfirmPanel; id += 2) ids.push_back(id);
  for (int k = 0; k < kLetterCount; ++k) {
    ids.push_back(NormalKey(k));
    ids.push_back(HoveredKey(k));
  }
  return ids;
}

struct Size {
  int width, height;
};

Size ExpectedSize(int id) {
  switch (id) {
    case kEmblemPiece: return {200, 180};
    case kTitleLogo: return {700, 400};
    case kPanelBackground:
    case kCloudLayer: return {1280, 768};
    case kButton:
    case kButtonHover:
    case kSlotButton:
    case kSlotButtonHover: return {150, 30};
    case kTab: return {50, 15};
    case kNameBar: return {250, 30};
    case kConfirmPanel: return {400, 100};
    default: return {kKeySize, kKeySize};
  }
}

// Every embedded picture decoded once for the whole suite.
class ImagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    decoded_ = new std::map<int, Image>();
    for (const EmbeddedImage& e : EmbeddedImages()) {
      Image image;
      if (Decode(e.data, e.size, &image)) (*decoded_)[e.spriteId] = std::move(image);
    }
  }
  static void TearDownTestSuite() {
    delete decoded_;
    decoded_ = nullptr;
  }
  static const Image& Picture(int id) {
    static const Image kEmpty;
    auto it = decoded_->find(id);
    if (it == decoded_->end()) {
      ADD_FAILURE() << "sprite " << id << " not decoded";
      return kEmpty;
    }
    return it->second;
  }

 private:
  static std::map<int, Image>* decoded_;
};

std::map<int, Image>* ImagesTest::decoded_ = nullptr;

TEST_F(ImagesTest, HoldsEveryCataloguePictureInAscendingIdOrder) {
  std::vector<int> ids;
  for (const EmbeddedImage& e : EmbeddedImages()) ids.push_back(e.spriteId);
  EXPECT_EQ(ids, CatalogueIds());
  EXPECT_EQ(ids.size(), 115u);
}

TEST_F(ImagesTest, EachIsAn8BitRgbaPngOfItsCatalogueSize) {
  for (const EmbeddedImage& e : EmbeddedImages()) {
    SCOPED_TRACE("sprite " + std::to_string(e.spriteId));
    Image image;
    ASSERT_TRUE(Decode(e.data, e.size, &image));
    Size want = ExpectedSize(e.spriteId);
    EXPECT_EQ(image.width, want.width);
    EXPECT_EQ(image.height, want.height);
  }
}

TEST_F(ImagesTest, CloudLayerIsHalfTransparentEverywhereAndPanelBackgroundOpaque) {
  const Image& clouds = Picture(kCloudLayer);
  const Image& panel = Picture(kPanelBackground);
  int cloudOff = 0, panelOff = 0;
  for (int y = 0; y < clouds.height; ++y) {
    for (int x = 0; x < clouds.width; ++x) cloudOff += clouds.At(x, y).a != kCloudAlpha;
  }
  for (int y = 0; y < panel.height; ++y) {
    for (int x = 0; x < panel.width; ++x) panelOff += panel.At(x, y).a != 255;
  }
  EXPECT_EQ(cloudOff, 0);
  EXPECT_EQ(panelOff, 0);
}

// Two copies are drawn side by side, so column 1279 meets column 0: that step may be no
// rougher than the steps between neighbouring columns inside the picture.
TEST_F(ImagesTest, CloudLayerContinuesSeamlesslyFromRightEdgeToLeftEdge) {
  const Image& clouds = Picture(kCloudLayer);
  ASSERT_EQ(clouds.width, 1280);
  auto step = [&](int xa, int xb) {
    long sum = 0;
    for (int y = 0; y < clouds.height; ++y) {
      Rgba a = clouds.At(xa, y), b = clouds.At(xb, y);
      sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
    return sum;
  };
  long largestInside = 0, totalInside = 0;
  for (int x = 0; x + 1 < clouds.width; ++x) {
    long s = step(x, x + 1);
    largestInside = std::max(largestInside, s);
    totalInside += s;
  }
  long wrap = step(clouds.width - 1, 0);
  EXPECT_LE(wrap, largestInside);
  EXPECT_LE(wrap, 2 * totalInside / (clouds.width - 1)) << "wrap step well above the average";
  // The picture really has clouds: the columns are not all alike.
  EXPECT_GT(totalInside, 0);
}

// Opaque pure white counts as empty in the hit test; the normal buttons have none at all.
TEST_F(ImagesTest, NormalButtonsHaveNoOpaquePureWhite) {
  for (int id : {kButton, kSlotButton}) {
    const Image& image = Picture(id);
    int white = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) white += IsPureWhite(image.At(x, y));
    }
    EXPECT_EQ(white, 0) << "sprite " << id;
  }
}

TEST_F(ImagesTest, BarsHaveTransparentBevelledCornersAndABlueBody) {
  for (int id : {kButton, kButtonHover, kSlotButton, kTab, kSlotButtonHover, kNameBar, kConfirmPanel}) {
    SCOPED_TRACE("sprite " + std::to_string(id));
    const Image& image = Picture(id);
    ASSERT_GT(image.width, 0);
    const int w = image.width, h = image.height;
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {1, 0}, {0, 1}}) {
      EXPECT_EQ(image.At(x, y).a, 0) << "corner pixel " << x << "," << y;
    }
    // Mid-edge pixels belong to the rim; the body is an opaque dark blue.
    EXPECT_EQ(image.At(w - 1, h / 2).a, 255);
    EXPECT_EQ(image.At(w / 2, h - 1).a, 255);
    Rgba body = image.At(w / 2, h / 2 + 1);
    EXPECT_EQ(body.a, 255);
    EXPECT_GT(body.b, body.r + 40);
    EXPECT_LT(body.b, 200);
  }
}

// The confirmation panel leaves its top-left corner to the 150 x 30 button drawn under it and
// rises into a tab over its right part.
TEST_F(ImagesTest, ConfirmPanelIsOpenInTheButtonCornerAndRisesIntoATab) {
  const Image& panel = Picture(kConfirmPanel);
  ASSERT_EQ(panel.width, 400);
  for (auto [x, y] : {std::pair{10, 10}, {75, 15}, {140, 20}, {148, 5}}) {
    EXPECT_EQ(panel.At(x, y).a, 0) << x << "," << y;
  }
  for (auto [x, y] : {std::pair{200, 3}, {390, 15}, {75, 40}, {20, 90}, {200, 60}}) {
    EXPECT_EQ(panel.At(x, y).a, 255) << x << "," << y;
  }
}

bool IsDark(Rgba p) { return p.a == 255 && p.r + p.g + p.b < 120; }

// The tab joins a slot button (at 100, 100) to its name bar (at 250, 100), lying at (227, 107):
// its two dots cover the dots of the button and the bar; the confirmation panel's tab dot sits
// where the name bar's does.
TEST_F(ImagesTest, DotsLineUpWhereTheTabJoinsButtonAndBar) {
  struct Dot {
    int id;
    int x, y;  // screen position of the picture
    int dotX, dotY;  // screen position of the dot's centre pixel
  };
  const Dot dots[] = {
      {kSlotButton, 100, 100, 234, 114},      {kSlotButtonHover, 100, 100, 234, 114},
      {kTab, 227, 107, 234, 114},             {kTab, 227, 107, 269, 114},
      {kNameBar, 250, 100, 269, 114},         {kConfirmPanel, 100, 100, 269, 114},
  };
  for (const Dot& d : dots) {
    const Image& image = Picture(d.id);
    ASSERT_GT(image.width, 0);
    EXPECT_TRUE(IsDark(image.At(d.dotX - d.x, d.dotY - d.y))) << "sprite " << d.id << " at " << d.dotX;
  }
  // The plain button has no dot there.
  EXPECT_FALSE(IsDark(Picture(kButton).At(134, 14)));
}

TEST_F(ImagesTest, HoveredBarsHaveAWhiteRimAndNormalOnesADarkRim) {
  for (auto [normal, hovered] : {std::pair{kButton, kButtonHover}, {kSlotButton, kSlotButtonHover}}) {
    Rgba dark = Picture(normal).At(75, 0), light = Picture(hovered).At(75, 0);
    EXPECT_LT(dark.r + dark.g + dark.b, 150) << normal;
    EXPECT_GT(std::min({light.r, light.g, light.b}), 220) << hovered;
  }
}

// Three copies at the intro's final positions make one large triangle around a triangular hole.
TEST_F(ImagesTest, EmblemPiecesFitTogetherIntoOneLargeTriangle) {
  const Image& piece = Picture(kEmblemPiece);
  ASSERT_EQ(piece.width, 200);
  for (auto [x, y] : {std::pair{0, 0}, {199, 0}, {0, 100}, {199, 100}, {30, 60}}) {
    EXPECT_EQ(piece.At(x, y).a, 0) << x << "," << y;
  }
  Rgba fill = piece.At(100, 110);
  EXPECT_EQ(fill.a, 255);
  EXPECT_NEAR(fill.r, 236, 12);
  EXPECT_NEAR(fill.g, 234, 12);
  EXPECT_NEAR(fill.b, 47, 20);

  const int W = 1024, H = 768;
  std::vector<int> alpha(W * H, 0);
  for (auto [px, py] : {std::pair{412, 104}, {313, 284}, {511, 284}}) {
    for (int y = 0; y < piece.height; ++y) {
      for (int x = 0; x < piece.width; ++x) {
        int& a = alpha[(py + y) * W + px + x];
        a = std::max(a, piece.At(x, y).a);
      }
    }
  }
  auto solid = [&](int x, int y) { return alpha[y * W + x] >= 128; };
  auto touched = [&](int x, int y) { return alpha[y * W + x] > 0; };
  // Outer outline, counting every touched pixel (where corners meet at row 284 only thin tips
  // are there): apex (512, 104), base from 313 to 711 on row 463.
  for (int y = 110; y < 460; ++y) {
    double half = (y + 0.5 - 104) * (398.0 / 2) / 360;
    int left = 0, right = 0;
    for (int x = 0; x < W; ++x) {
      if (touched(x, y)) {
        left = x;
        break;
      }
    }
    for (int x = W - 1; x >= 0; --x) {
      if (touched(x, y)) {
        right = x;
        break;
      }
    }
    ASSERT_NEAR(left, 512 - half, 2.5) << "row " << y;
    ASSERT_NEAR(right + 1, 512 + half, 2.5) << "row " << y;
  }
  // The hole: an upside-down triangle from row 284 down to (512, 463).
  for (int y = 292; y < 440; ++y) EXPECT_FALSE(solid(512, y)) << "row " << y;
  // Each piece is filled between its edges.
  for (auto [x, y] : {std::pair{512, 230}, {413, 410}, {611, 410}}) EXPECT_TRUE(solid(x, y));
}

TEST_F(ImagesTest, TitleLogoIsLetteringOnTransparency) {
  const Image& logo = Picture(kTitleLogo);
  ASSERT_EQ(logo.width, 700);
  long border = 0, opaque = 0;
  for (int y = 0; y < logo.height; ++y) {
    for (int x = 0; x < logo.width; ++x) {
      int a = logo.At(x, y).a;
      if (x == 0 || y == 0 || x == logo.width - 1 || y == logo.height - 1) border += a;
      opaque += a == 255;
    }
  }
  EXPECT_EQ(border, 0);
  // Lettering covers a real part of the picture, but far from all of it.
  EXPECT_GT(opaque, logo.width * logo.height / 20);
  EXPECT_LT(opaque, logo.width * logo.height / 2);
}

struct Box {
  int left = kKeySize, right = -1, top = kKeySize, bottom = -1;
};

TEST_F(ImagesTest, LetterKeysAreWhiteCentredGlyphsWithAYellowGlowWhenHovered) {
  int sharedBottom = -1;
  for (int k = 0; k < kLetterCount; ++k) {
    char letter = static_cast<char>(k < 26 ? 'A' + k : 'a' + k - 26);
    SCOPED_TRACE(std::string("letter ") + letter);
    const Image& normal = Picture(NormalKey(k));
    const Image& hovered = Picture(HoveredKey(k));
    ASSERT_EQ(normal.width, kKeySize);
    ASSERT_EQ(hovered.width, kKeySize);
    Box ink;
    int notWhite = 0, opaque = 0, glow = 0, glyphLost = 0;
    for (int y = 0; y < kKeySize; ++y) {
      for (int x = 0; x < kKeySize; ++x) {
        Rgba n = normal.At(x, y), h = hovered.At(x, y);
        if (n.a > 0 && std::min({n.r, n.g, n.b}) < 250) ++notWhite;
        if (n.a >= 128) ++opaque;
        if (n.a >= 64) {
          ink.left = std::min(ink.left, x);
          ink.right = std::max(ink.right, x);
          ink.top = std::min(ink.top, y);
          ink.bottom = std::max(ink.bottom, y);
        }
        if (n.a == 255 && !(h.a == 255 && std::min({h.r, h.g, h.b}) >= 250)) ++glyphLost;
        if (n.a == 0 && h.a > 0 && h.r > h.b + 80 && h.g > h.b + 80) ++glow;
      }
    }
    EXPECT_EQ(notWhite, 0);
    EXPECT_GT(opaque, 12) << "no solid glyph";
    EXPECT_NEAR((ink.left + ink.right + 1) / 2.0, kKeySize / 2.0, 1.0);
    EXPECT_EQ(glyphLost, 0) << "hovered look lost the glyph";
    EXPECT_GT(glow, 20) << "hovered look has no yellow glow";
    // Capitals stand on one baseline; no capital has a descender.
    if (k < 26 && letter != 'J' && letter != 'Q') {
      if (sharedBottom < 0) sharedBottom = ink.bottom;
      EXPECT_EQ(ink.bottom, sharedBottom);
    }
  }
}

// The hit test counts opaque pure white as empty: never on a key's outer ring of pixels, and in
// the normal look far fewer such pixels than the pointer paints.
TEST_F(ImagesTest, LetterKeysKeepOpaquePureWhiteOffTheirBorder) {
  for (int k = 0; k < kLetterCount; ++k) {
    for (int id : {NormalKey(k), HoveredKey(k)}) {
      const Image& image = Picture(id);
      ASSERT_EQ(image.width, kKeySize);
      int onBorder = 0, total = 0;
      for (int y = 0; y < kKeySize; ++y) {
        for (int x = 0; x < kKeySize; ++x) {
          if (!IsPureWhite(image.At(x, y))) continue;
          ++total;
          onBorder += x == 0 || y == 0 || x == kKeySize - 1 || y == kKeySize - 1;
        }
      }
      EXPECT_EQ(onBorder, 0) << "sprite " << id;
      if (id == NormalKey(k)) {
        EXPECT_LT(total, kCursorPaintedPixels / 4) << "sprite " << id;
      }
    }
  }
}

[[maybe_unused]] std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The generator, run again, writes exactly the bytes that the program holds.
TEST_F(ImagesTest, GeneratorReproducesTheEmbeddedPicturesByteForByte) {
#ifndef LUMORA_ARTGEN
  GTEST_SKIP() << "the artgen tool is not part of this build";
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "lumora-artgen-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  std::string command = std::string("\"") + LUMORA_ARTGEN + "\" \"" + dir.string() + "\" > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::map<int, std::filesystem::path> written;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    written[std::stoi(entry.path().filename().string().substr(0, 3))] = entry.path();
  }
  EXPECT_EQ(written.size(), EmbeddedImages().size());
  for (const EmbeddedImage& e : EmbeddedImages()) {
    auto it = written.find(e.spriteId);
    if (it == written.end()) {
      ADD_FAILURE() << "sprite " << e.spriteId << " not written";
      continue;
    }
    std::vector<uint8_t> fresh = ReadFile(it->second);
    EXPECT_TRUE(fresh.size() == e.size && std::equal(fresh.begin(), fresh.end(), e.data))
        << it->second.filename() << " differs from the embedded picture";
  }
  std::filesystem::remove_all(dir);
#endif
}

}  // namespace
