// The picture written into window surfaces of the formats window systems hand out: the colours
// arrive, surfaces with alpha come out opaque, and nothing outside the picture changes except
// the bars when they are painted.
#include "platform/sdl/sdl_surface_picture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

constexpr int kWidth = 8;
constexpr int kHeight = 6;
// Covers columns 2 to 5 and rows 1 to 3 of the 8 by 6 surface, so there is a margin on every side
// where a stray write or a missing bar shows.
constexpr core::ScreenRect kTarget{2, 1, 4, 3};

// A picture whose pixel at (x, y) has red 40 x, green 50 y and blue 200, alpha byte 0.
void MakeTestPicture(uint32_t* rows, int pitch) {
  for (int y = 0; y < kTarget.h; ++y) {
    // The pitch counts bytes and may exceed the width of a row, so the step to row y is taken on a
    // byte pointer.
    auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(rows) + y * pitch);
    // Red reaches 120 and green 100 at most, so neither spills into the next channel.
    for (int x = 0; x < kTarget.w; ++x) row[x] = (40u * x << 16) | (50u * y << 8) | 200u;
  }
}

// Reads the raw 4-byte or 2-byte value and lets SDL split it by the surface's format; a format
// without alpha yields alpha 255.
SDL_Color PixelAt(SDL_Surface* surface, int x, int y) {
  const uint8_t* at = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch +
                      x * surface->format->BytesPerPixel;
  Uint32 value = 0;
  if (surface->format->BytesPerPixel == 4) value = *reinterpret_cast<const Uint32*>(at);
  if (surface->format->BytesPerPixel == 2) value = *reinterpret_cast<const Uint16*>(at);
  SDL_Color colour;
  SDL_GetRGBA(value, surface->format, &colour.r, &colour.g, &colour.b, &colour.a);
  return colour;
}

// The right and bottom edges are exclusive: x = 5 is inside, x = 6 is not.
bool InTarget(int x, int y) {
  return x >= kTarget.x && x < kTarget.x + kTarget.w && y >= kTarget.y && y < kTarget.y + kTarget.h;
}

TEST(WritePicture, EveryFormatGetsTheColoursOpaqueInsideTheTarget) {
  struct Case {
    Uint32 format;
    int tolerance;  // 16-bit formats keep 5 or 6 bits of each channel
  };
  // Five bits store 200 as 25, which expands to about 205, within the tolerance of 8; the 32-bit
  // formats must match exactly.
  for (const Case c : {Case{SDL_PIXELFORMAT_RGB888, 0}, Case{SDL_PIXELFORMAT_ARGB8888, 0},
                       Case{SDL_PIXELFORMAT_ABGR8888, 0}, Case{SDL_PIXELFORMAT_RGB565, 8}}) {
    SCOPED_TRACE(SDL_GetPixelFormatName(c.format));
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, c.format), SDL_FreeSurface);
    ASSERT_NE(surface, nullptr);
    // Something other than black everywhere, so that painted bars show.
    ASSERT_EQ(SDL_FillRect(surface.get(), nullptr, SDL_MapRGBA(surface->format, 9, 9, 9, 9)), 0);
    std::vector<uint32_t> scratch;
    ASSERT_TRUE(sdl::WritePicture(surface.get(), kTarget, true, MakeTestPicture, scratch));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const SDL_Color got = PixelAt(surface.get(), x, y);
        // Coordinates count from the target's corner: surface pixel (3, 2) is picture pixel (1,
        // 1), red 40 and green 50. Outside, the bars must be black.
        const int r = InTarget(x, y) ? 40 * (x - kTarget.x) : 0;
        const int g = InTarget(x, y) ? 50 * (y - kTarget.y) : 0;
        const int b = InTarget(x, y) ? 200 : 0;
        EXPECT_NEAR(got.r, r, c.tolerance) << x << "," << y;
        EXPECT_NEAR(got.g, g, c.tolerance) << x << "," << y;
        EXPECT_NEAR(got.b, b, c.tolerance) << x << "," << y;
        EXPECT_EQ(got.a, 255) << x << "," << y;
      }
    }
  }
}

// The surface starts white and the picture's green never exceeds 100, so a picture pixel or black
// bar outside the target would lower the green from 255.
TEST(WritePicture, WithoutBarsOnlyTheTargetChanges) {
  for (Uint32 format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB565}) {
    SCOPED_TRACE(SDL_GetPixelFormatName(format));
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, format), SDL_FreeSurface);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(SDL_FillRect(surface.get(), nullptr, SDL_MapRGB(surface->format, 255, 255, 255)), 0);
    std::vector<uint32_t> scratch;
    ASSERT_TRUE(sdl::WritePicture(surface.get(), kTarget, false, MakeTestPicture, scratch));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (!InTarget(x, y)) {
          EXPECT_EQ(PixelAt(surface.get(), x, y).g, 255) << x << "," << y;
        }
      }
    }
    // Blue 200 is further than 8 from the white fill's 255, so this fails if the picture was never
    // written.
    EXPECT_NEAR(PixelAt(surface.get(), kTarget.x, kTarget.y).b, 200, 8);
  }
}

// The picture's pixels are 0x00RRGGBB. In ARGB8888 their zero alpha byte would mean transparent,
// BGR888 swaps red and blue, and RGB565 has two-byte pixels.
TEST(TakesPicturePixels, OnlyRgbWithoutAlphaIsDrawnIntoStraight) {
  EXPECT_TRUE(sdl::TakesPicturePixels(SDL_PIXELFORMAT_RGB888));
  EXPECT_FALSE(sdl::TakesPicturePixels(SDL_PIXELFORMAT_ARGB8888));
  EXPECT_FALSE(sdl::TakesPicturePixels(SDL_PIXELFORMAT_BGR888));
  EXPECT_FALSE(sdl::TakesPicturePixels(SDL_PIXELFORMAT_RGB565));
}

}  // namespace
