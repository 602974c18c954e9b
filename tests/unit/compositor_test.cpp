// The compositor: the blend against its formula, clipping, call order, batches, the hit test,
// the flag rules, PNG decoding, the display's lifetime, bad input, and the fast paths against
// the plain per-pixel reference.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/compositor.h"
#include "platform/core/display_state.h"
#include "platform/core/sprite_store.h"
#include "platform/display.h"
#include "platform/drawing.h"
#include "platform/headless/headless.h"
#include "platform/sprites.h"

// Under AddressSanitizer no single allocation may pass 512 MB: a picture whose chunk claims
// gigabytes then fails the test at once if the decoder believes the claim.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=512"; }

namespace {

using Rgba = std::array<uint8_t, 4>;
using PixelFn = std::function<Rgba(int x, int y)>;

// Several tests write edge positions such as 1023 and 767 as plain numbers, so their expectations
// hold only while the screen is 1024 x 768.
constexpr int W = core::kScreenWidth;
constexpr int H = core::kScreenHeight;
// QuadCapable lets a quad be bound to the sprite, and OwnAlpha keeps the alpha bytes the picture
// brings. Without OwnAlpha the alpha follows from the colour alone: black is transparent,
// everything else opaque.
constexpr int kPictureFlags = QuadCapable | OwnAlpha;

// a x src + (1 - a) x dst with a = (p / 255)(q / 255), rounded to nearest, computed in floating
// point: an independent statement of the rule (no value lies near a half: 65025 is odd).
uint8_t Expected(int src, int dst, int pixelAlpha, int quadAlpha) {
  // For example, src 200 over dst 0 with pixel alpha 128 and quad alpha 255 gives a = 0.50196 and
  // 100.39, so the result is 100.
  const double a = (pixelAlpha / 255.0) * (quadAlpha / 255.0);
  return static_cast<uint8_t>(std::lround(a * src + (1.0 - a) * dst));
}

// Rows lie one after the other without padding, so (3, 2) is index 2 * 1024 + 3 = 2051. There is
// no range check: callers keep x and y on the screen.
uint32_t Pixel(int x, int y) { return core::Framebuffer()[static_cast<size_t>(y) * W + x]; }

// Splits a 0x00RRGGBB framebuffer word into red, green, blue and the top byte, in sprite byte
// order: 0x00FF8040 becomes {255, 128, 64, 0}. Index 3 is therefore the framebuffer's unused byte,
// not an alpha.
Rgba Channels(uint32_t pixel) {
  return {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
          static_cast<uint8_t>(pixel), static_cast<uint8_t>(pixel >> 24)};
}

// The inverse of Channels for a zero top byte. Each argument must already lie in 0..255, because a
// larger one would spill into the channel above it.
uint32_t FromRgb(int r, int g, int b) {
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
         static_cast<uint32_t>(b);
}

// Makes a sprite and paints its pixels the way a drawing pass does.
bool PaintSprite(int id, int width, int height, int flags, const PixelFn& fn) {
  // Creating under a taken id releases the old sprite and unbinds the quads that showed it, so a
  // test that repaints an id this way has to call CreateQuad again before it draws.
  if (!CreateSprite(id, width, height, flags)) return false;
  core::SpritePixels pixels;
  if (!core::AccessSpritePixels(id, pixels)) return false;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgba c = fn(x, y);
      std::memcpy(pixels.rgba + (static_cast<size_t>(y) * width + x) * 4, c.data(), 4);
    }
  // Has to follow the last pixel written: for a sprite without OwnAlpha this call works out the
  // alpha bytes again from the colours, replacing whatever alpha fn returned.
  core::SpritePixelsChanged(id);
  return true;
}

Rgba SpritePixel(int id, int x, int y) {
  core::SpritePixels pixels;
  // An id without a sprite reads as {0, 0, 0, 0}, which is also what a transparent black pixel
  // gives. Tests therefore assert that the sprite was made before they compare its pixels.
  if (!core::AccessSpritePixels(id, pixels)) return {};
  Rgba c;
  std::memcpy(c.data(), pixels.rgba + (static_cast<size_t>(y) * pixels.width + x) * 4, 4);
  return c;
}

void DrawOne(int quad, int x, int y, int alpha) {
  // ASSERT_NE needs a function that returns void, and on failure it leaves only this helper: the
  // test is marked as failed, but its next statement still runs.
  ASSERT_NE(BeginQuadBatch(), 0);
  DrawQuad(quad, x, y, alpha);
  EndQuadBatch();
}

// Returns a copy, so a frame kept for a later comparison does not change when the next one is
// drawn into the same framebuffer.
std::vector<uint32_t> Frame() {
  const uint32_t* fb = core::Framebuffer();
  return {fb, fb + static_cast<size_t>(W) * H};
}

// The first pixel where two frames differ, as text, or "" when equal.
std::string FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  // Walks by the size of a, so b must be at least as long. The index turns back into a position by
  // division: 2051 is reported as (3, 2).
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "(%zu, %zu): %08x vs %08x", i % W, i / W, a[i], b[i]);
      return text;
    }
  return "";
}

// ---- PNG writing for the decoder tests ---------------------------------------------------

struct PngFormat {
  int width;
  int height;
  int colourType;
  // Bits per sample, not per pixel: an RGBA picture with depth 16 takes 8 bytes per pixel, and a
  // grey one with depth 1 packs eight pixels into a byte.
  int bitDepth;
  // The test cases fill this struct by position, for instance {3, 1, PNG_COLOR_TYPE_PALETTE, 2,
  // false, palette, {0, 128}}, so the order of the fields matters and a new one belongs at the
  // end.
  bool interlaced = false;
  std::vector<png_color> palette = {};
  // May be shorter than the palette; colours past its end are opaque. With {0, 128} for three
  // colours the alphas are 0, 128 and 255.
  std::vector<uint8_t> paletteAlpha = {};  // tRNS for palettes
  bool greyKey = false;               // tRNS for grey: sample value greyKeyValue is transparent
  int greyKeyValue = 0;
};

// The write callback given to libpng, which calls it many times per picture with small pieces. The
// io pointer is the address of EncodePng's output vector, so the pieces pile up there in file
// order.
void AppendBytes(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// The vector needs no flushing, but the function has to exist: given a null flush function, libpng
// uses its default one, which takes the io pointer for a FILE*.
void NoFlush(png_structp) {}

// Encodes rows already packed in the PNG's own sample layout.
std::vector<uint8_t> EncodePng(const PngFormat& format, const std::vector<std::vector<uint8_t>>& rows) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, where setjmp then returns non-zero. The
  // half-written bytes are dropped and the caller gets an empty vector, which it can tell apart
  // from a picture.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, format.width, format.height, format.bitDepth, format.colourType,
               format.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!format.palette.empty())
    png_set_PLTE(png, info, format.palette.data(), static_cast<int>(format.palette.size()));
  if (!format.paletteAlpha.empty())
    png_set_tRNS(png, info, format.paletteAlpha.data(), static_cast<int>(format.paletteAlpha.size()),
                 nullptr);
  // A grey tRNS holds one sample value instead of an alpha table: every pixel with exactly this
  // value is transparent. That is why the table pointer is null and the count 0.
  if (format.greyKey) {
    png_color_16 key{};
    key.gray = static_cast<png_uint_16>(format.greyKeyValue);
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  // Writes the header chunks, so the size, palette and transparency must all be set by now; the
  // image data follows them in the file.
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  // libpng takes the number and length of the rows from the header, not from these vectors, so
  // rows must hold format.height full rows. The cast only satisfies the non-const parameter type.
  // For an interlaced picture png_write_image makes the passes itself, so rows are given in plain
  // top-to-bottom order there too.
  for (const auto& row : rows) pointers.push_back(const_cast<png_bytep>(row.data()));
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// An 8-bit RGBA picture from a pixel function.
std::vector<uint8_t> EncodeRgba(int width, int height, const PixelFn& fn) {
  std::vector<std::vector<uint8_t>> rows(height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgba c = fn(x, y);
      rows[y].insert(rows[y].end(), c.begin(), c.end());
    }
  return EncodePng({width, height, PNG_COLOR_TYPE_RGBA, 8}, rows);
}

// A copy of a PNG with one more chunk before its first image data; the length field states
// `claimed` bytes, whatever `data` holds (the CRC covers `data`).
std::vector<uint8_t> WithChunkBeforeImageData(const std::vector<uint8_t>& png, const char* type,
                                              const std::vector<uint8_t>& data, uint32_t claimed) {
  // PNG stores its integers with the highest byte first, whatever the machine's own byte order is.
  const auto readBigEndian = [&](size_t at) {
    return (uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) | (uint32_t{png[at + 2]} << 8) |
           png[at + 3];
  };
  size_t at = 8;  // past the signature
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so the next one starts
  // 12 + length bytes further on. The header chunk has 13 data bytes, which leads from offset 8 to
  // 8 + 12 + 13 = 33.
  while (at + 8 <= png.size() && std::memcmp(&png[at + 4], "IDAT", 4) != 0)
    at += 12 + readBigEndian(at);
  std::vector<uint8_t> chunk;
  const auto appendBigEndian = [&](uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<uint8_t>(value >> shift));
  };
  // The length field lies outside the CRC, so an inflated claim still comes with a matching CRC
  // for the bytes really there. Only the length can then be the ground for refusing such a chunk.
  appendBigEndian(claimed);
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  // The CRC runs over the type and then the data: the inner call's result is the starting value of
  // the outer one, as if both lay in one buffer.
  appendBigEndian(static_cast<uint32_t>(crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4),
                                              data.data(), static_cast<uInt>(data.size()))));
  std::vector<uint8_t> out(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(at));
  out.insert(out.end(), chunk.begin(), chunk.end());
  out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(at), png.end());
  return out;
}

// ---- Fixture -----------------------------------------------------------------------------

class CompositorTest : public ::testing::Test {
 protected:
  // The reset comes first so that nothing an earlier test left behind counts, and the display has
  // to be open before a test makes a sprite, because sprites are refused while it is closed.
  void SetUp() override {
    headless::Reset();
    ASSERT_NE(OpenDisplay(W, H, 32, u"t", 2, 60), 0);
    EnablePngDecoder();
    savedPath_ = core::ActiveBlendPath();
  }
  // ExpectPathsAgree leaves the last path it tried selected, so the path found at the start is put
  // back here. Closing the display releases the sprites but not the quads, which keep their ids
  // until FreeAllQuads; without that call they would be counted in the next test.
  void TearDown() override {
    core::SetBlendPath(savedPath_);
    CloseDisplay();
    FreeAllQuads();
  }

 private:
  core::BlendPath savedPath_{};
};

// ---- The blend ---------------------------------------------------------------------------

TEST_F(CompositorTest, BlendMatchesTheRuleAtChosenPixels) {
  struct Case {
    const char* what;
    Rgba screen;
    Rgba sprite;
    int quadAlpha;
  };
  const Case cases[] = {
      {"quad alpha 0 leaves the screen", {10, 200, 30, 0}, {250, 0, 120, 255}, 0},
      {"transparent pixel leaves the screen", {10, 200, 30, 0}, {250, 0, 120, 0}, 255},
      {"opaque pixel at 255 shows exactly", {10, 200, 30, 0}, {250, 1, 120, 255}, 255},
      {"cloud alpha 128 over black: half strength", {0, 0, 0, 0}, {200, 201, 255, 128}, 255},
      {"cloud alpha 128 over colour", {255, 0, 77, 0}, {0, 255, 78, 128}, 255},
      {"panel at 190 lets the background show", {100, 120, 140, 0}, {20, 40, 90, 255}, 190},
      {"both alphas partial", {3, 250, 128, 0}, {250, 5, 129, 77}, 201},
      {"rounds half-way pairs to nearest", {0, 255, 1, 0}, {255, 0, 2, 255}, 128},
      {"smallest coverage", {0, 255, 200, 0}, {255, 0, 201, 1}, 1},
  };
  // The panel case shows the sum for red: 20 over 100 at 190 / 255 = 0.7451 gives 14.90 + 25.49 =
  // 40.39, so 40. Each round remakes sprite 1, which unbinds quad 2, and so the quad is bound anew
  // each time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // ClearDisplay takes red in the lowest byte, the reverse of the framebuffer's order: {10, 200,
    // 30} is passed as 0x1EC80A and then read back as 0x0AC81E.
    ClearDisplay(c.screen[0] + 256u * c.screen[1] + 65536u * c.screen[2]);
    ASSERT_TRUE(PaintSprite(1, 8, 3, kPictureFlags, [&](int, int) { return c.sprite; }));
    ASSERT_TRUE(CreateQuad(2, 1));
    DrawOne(2, 100, 50, c.quadAlpha);
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_EQ(Channels(Pixel(103, 51))[ch],
                Expected(c.sprite[ch], c.screen[ch], c.sprite[3], c.quadAlpha))
          << "channel " << ch;
    EXPECT_EQ(Channels(Pixel(103, 51))[3], 0) << "the framebuffer's top byte stays 0";
    // The 8 x 3 sprite drawn at (100, 50) covers columns 100 to 107, so 99 and 108 are the nearest
    // columns on either side that must keep the screen's colour.
    EXPECT_EQ(Pixel(99, 51), FromRgb(c.screen[0], c.screen[1], c.screen[2]));
    EXPECT_EQ(Pixel(108, 51), FromRgb(c.screen[0], c.screen[1], c.screen[2]));
  }
}

// The menu background: two cloud copies (alpha 128 everywhere) 1280 apart, then the panel at
// 190, checked pixel by pixel against the rule applied one layer after the other.
TEST_F(CompositorTest, MenuBackgroundLayersFollowTheRule) {
  // The channels depend on x and y in different ways and wrap at 256, so a layer shifted by a
  // pixel gives other colours at the checked points.
  auto cloud = [](int x, int y) {
    return Rgba{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(x ^ y),
                static_cast<uint8_t>(255 - y), 128};
  };
  auto panel = [](int x, int y) {
    return Rgba{static_cast<uint8_t>(x / 5), static_cast<uint8_t>(y / 3),
                static_cast<uint8_t>(x + y), 255};
  };
  ASSERT_TRUE(PaintSprite(24, 1280, 768, kPictureFlags, cloud));
  ASSERT_TRUE(PaintSprite(22, 1280, 768, kPictureFlags, panel));
  ASSERT_TRUE(CreateQuad(25, 24));
  ASSERT_TRUE(CreateQuad(26, 24));
  ASSERT_TRUE(CreateQuad(23, 22));
  for (const int scroll : {0, 1, 700, 1279, -1280, -1}) {
    SCOPED_TRACE(scroll);
    // The second copy continues the first on the side where it leaves a gap. With scroll 700 the
    // copies start at 700 and -580 and meet between columns 699 and 700; with scroll -1 the other
    // one starts at 1279, off the screen.
    const int other = scroll >= 0 ? scroll - 1280 : scroll + 1280;
    ClearDisplay(0);
    ASSERT_NE(BeginQuadBatch(), 0);
    DrawQuad(25, scroll, 0, 255);
    DrawQuad(26, other, 0, 255);
    DrawQuad(23, 0, 0, 190);
    EndQuadBatch();
    const std::pair<int, int> points[] = {{0, 0},      {1, 5},           {511, 300}, {1023, 767},
                                          {scroll, 40}, {other + 1279, 41}, {640, 767}};
    // The points include the first column of one copy and the last of the other, where a seam
    // would show. For some scrolls these lie off the screen, such as other + 1279 = -1 for scroll
    // 0, and are left out.
    for (const auto& [x, y] : points)
      if (x >= 0 && x < W) {
        // Finds the cloud column under x from whichever copy covers it. With scroll 700 and x 511
        // the first copy has not begun, so the column is 511 + 580 = 1091.
        const int cx = x - scroll >= 0 && x - scroll < 1280 ? x - scroll : x - other;
        const Rgba c = cloud(cx, y);
        const Rgba p = panel(x, y);
        const Rgba got = Channels(Pixel(x, y));
        for (int ch = 0; ch < 3; ++ch) {
          // Only one cloud copy covers a pixel, so it is blended once over black. The result is
          // rounded to a byte before the panel goes on top, as in the framebuffer: a cloud value
          // of 200 becomes 100, and a panel value of 20 over it gives 40.
          const uint8_t underPanel = Expected(c[ch], 0, 128, 255);
          EXPECT_EQ(got[ch], Expected(p[ch], underPanel, 255, 190)) << x << "," << y;
        }
      }
  }
}

// Every (src, dst, k) of the 16-bit form, through each path's row primitives, against the
// definition: the uniform layer (k = the layer's alpha) and the per-pixel-alpha blend.
TEST_F(CompositorTest, RowPrimitivesAreExactForEveryInput) {
  constexpr int kPairs = 256 * 256;
  std::vector<uint32_t> src(kPairs);
  std::vector<uint32_t> dstStart(kPairs);
  for (int i = 0; i < kPairs; ++i) {
    // The index itself is the pair: its high byte is the source and its low byte the destination,
    // so 65,536 pixels hold every combination once in the red channel.
    const uint32_t s = static_cast<uint32_t>(i) >> 8;
    const uint32_t d = static_cast<uint32_t>(i) & 0xFF;
    // Three channels with different pairs per pixel: s/d, d/s and s/(255 - d).
    src[i] = (s << 16) | (d << 8) | s;
    dstStart[i] = (d << 16) | (s << 8) | (255 - d);
  }
  std::vector<uint32_t> dst(kPairs);
  for (const core::BlendPath path :
       {core::BlendPath::Reference, core::BlendPath::Sse2, core::BlendPath::Avx2}) {
    if (!core::BlendPathAvailable(path)) continue;
    SCOPED_TRACE(static_cast<int>(path));
    for (uint32_t k = 0; k <= 255; ++k) {
      // The row functions blend in place, so each k has to start again from the untouched
      // destination row.
      dst = dstStart;
      // Odd count and offset: the vector bodies and the scalar tails both run.
      core::BlendRowUniform(path, dst.data() + 1, src.data() + 1, kPairs - 1, static_cast<int>(k));
      // The same layer stated the other way: k moves from the call's argument into each pixel's
      // top byte, and blending with quad alpha 255 must then give the definition's result for that
      // pixel alpha.
      std::vector<uint32_t> withAlpha(src);
      for (auto& p : withAlpha) p = (p & 0x00FFFFFFu) | (k << 24);
      std::vector<uint32_t> perPixel = dstStart;
      core::BlendRowPixelAlpha(path, perPixel.data() + 3, withAlpha.data() + 3, kPairs - 3);
      int wrong = 0;
      // Starts at 3, the first index both calls have blended. The colour pairs of the skipped
      // indexes still occur in other channels: source 0 over destination 1, red's pair at index 1,
      // is green's pair at index 256.
      for (int i = 3; i < kPairs; ++i) {
        // The uniform call got src with a zero top byte, while the expected value uses a pixel
        // alpha of 255. The comparison therefore also requires BlendRowUniform to ignore the
        // source's alpha byte.
        const uint32_t want = core::BlendPixel((src[i] & 0x00FFFFFFu) | 0xFF000000u, dstStart[i], k);
        const uint32_t wantPerPixel = core::BlendPixel(withAlpha[i], dstStart[i], 255);
        if (dst[i] != want || perPixel[i] != wantPerPixel) ++wrong;
      }
      // Differences are counted and asserted once per k, so a broken path gives one message
      // instead of up to 65,533.
      ASSERT_EQ(wrong, 0) << "k = " << k;
    }
  }
}

// The general blend (neither alpha 255) through each path against the definition: every
// (src, dst, pixel alpha) for a few quad alphas, and every (pixel alpha, quad alpha) for a
// sample of colour pairs. Three channels carry three different pairs per pixel.
TEST_F(CompositorTest, GeneralRowBlendIsExact) {
  auto pack = [](int pairIndex, uint32_t alpha, uint32_t& src, uint32_t& dst) {
    src = alpha << 24;
    dst = 0;
    for (int ch = 0; ch < 3; ++ch) {
      // Each pixel takes three consecutive pairs, one per channel. Pair index 1 holds pairs 3, 4
      // and 5: source 0 over destinations 3, 4 and 5. The remainder wraps the last pixel round to
      // the start.
      const int pair = (pairIndex * 3 + ch) % 65536;
      src |= static_cast<uint32_t>(pair >> 8) << (8 * ch);
      dst |= static_cast<uint32_t>(pair & 0xFF) << (8 * ch);
    }
  };
  // 65536 / 3 is 21845 with one pair left over, hence the extra pixel: 21846 pixels carry 65538
  // pairs, enough for all of them. With 256 alphas the row is 5,592,576 pixels long.
  constexpr int kPixelsPerAlpha = 65536 / 3 + 1;
  for (const core::BlendPath path :
       {core::BlendPath::Reference, core::BlendPath::Sse2, core::BlendPath::Avx2}) {
    if (!core::BlendPathAvailable(path)) continue;
    SCOPED_TRACE(static_cast<int>(path));
    std::vector<uint32_t> src(256 * kPixelsPerAlpha);
    std::vector<uint32_t> start(src.size());
    for (uint32_t alpha = 0; alpha < 256; ++alpha)
      for (int i = 0; i < kPixelsPerAlpha; ++i)
        pack(i, alpha, src[alpha * kPixelsPerAlpha + i], start[alpha * kPixelsPerAlpha + i]);
    for (const int quadAlpha : {5, 128, 254}) {
      std::vector<uint32_t> dst = start;
      core::BlendRowGeneral(path, dst.data() + 1, src.data() + 1, static_cast<int>(src.size()) - 1,
                            quadAlpha);
      int wrong = 0;
      for (size_t i = 1; i < src.size(); ++i)
        if (dst[i] != core::BlendPixel(src[i], start[i], static_cast<uint32_t>(quadAlpha))) ++wrong;
      ASSERT_EQ(wrong, 0) << "quad alpha " << quadAlpha;
    }
    // The generator is made anew for each path with a fixed seed, so every path is checked with
    // the same twelve colour pairs, and a failure repeats on the next run.
    std::mt19937 random(5);
    std::vector<int> pairs(12);
    for (int& p : pairs) p = static_cast<int>(random() % 65536);
    // Here the quad alpha takes the values 0 and 255 as well, so the general blend must also be
    // exact at the ends of its range. Each row holds 256 pixel alphas times 12 pairs, 3072 pixels.
    for (int quadAlpha = 0; quadAlpha < 256; ++quadAlpha) {
      std::vector<uint32_t> rowSrc;
      std::vector<uint32_t> rowStart;
      for (uint32_t alpha = 0; alpha < 256; ++alpha)
        for (const int p : pairs) {
          uint32_t a, b;
          pack(p, alpha, a, b);
          rowSrc.push_back(a);
          rowStart.push_back(b);
        }
      std::vector<uint32_t> dst = rowStart;
      core::BlendRowGeneral(path, dst.data(), rowSrc.data(), static_cast<int>(dst.size()), quadAlpha);
      int wrong = 0;
      for (size_t i = 0; i < dst.size(); ++i)
        if (dst[i] != core::BlendPixel(rowSrc[i], rowStart[i], static_cast<uint32_t>(quadAlpha))) ++wrong;
      ASSERT_EQ(wrong, 0) << "quad alpha " << quadAlpha;
    }
  }
}

// The rule's integer form itself against the floating-point statement, over every input.
TEST(BlendDefinition, IntegerFormRoundsToNearest) {
  // Twelve values for each alpha, gathered at the ends and around the middle, combined with every
  // colour pair: 12 * 12 * 65536 = 9,437,184 comparisons. The row tests measure against
  // core::BlendPixel, while this one checks the integer arithmetic against a separate calculation.
  const int alphas[] = {0, 1, 2, 17, 64, 127, 128, 129, 190, 200, 254, 255};
  int wrong = 0;
  for (const int p : alphas)
    for (const int q : alphas)
      for (int s = 0; s <= 255; ++s)
        for (int d = 0; d <= 255; ++d)
          if (core::BlendChannel(s, d, p, q) != Expected(s, d, p, q)) ++wrong;
  EXPECT_EQ(wrong, 0);
}

// ---- Clipping and order ------------------------------------------------------------------

// A picture whose every pixel names its own position, so a misplaced or wrapped pixel shows.
Rgba Coordinates(int x, int y) {
  // Red and green hold the low bytes of x and y, and blue holds their high bits: (1279, 767)
  // becomes {255, 255, 0xC2}. The 0x80 keeps every pixel different from the black screen.
  // Positions stay distinct for x below 2048, which the 2000-pixel picture respects; beyond that x
  // would run into the 0x80 bit.
  return {static_cast<uint8_t>(x), static_cast<uint8_t>(y),
          static_cast<uint8_t>(((x >> 8) << 4) | (y >> 8) | 0x80), 255};
}

TEST_F(CompositorTest, LargePicturesAreClippedAtEveryEdge) {
  ASSERT_TRUE(PaintSprite(22, 1280, 768, kPictureFlags, Coordinates));
  ASSERT_TRUE(PaintSprite(40, 2000, 1000, kPictureFlags, Coordinates));
  ASSERT_TRUE(CreateQuad(23, 22));
  ASSERT_TRUE(CreateQuad(41, 40));
  struct Case {
    int quad, x, y, width, height;
  };
  // Some offsets leave very little in view: at (-1279, -767) only the picture's last pixel falls
  // on the screen, at (0, 0), and at (1023, 767) only its first one, in the opposite corner. At
  // 1024 or -1280 across and 768 down nothing may show.
  const Case cases[] = {
      {23, 0, 0, 1280, 768},          {23, -256, 0, 1280, 768},     {23, -1279, -767, 1280, 768},
      {23, 1023, 767, 1280, 768},     {23, 1024, 0, 1280, 768},     {23, -1280, 0, 1280, 768},
      {23, 0, 768, 1280, 768},        {23, 300, -700, 1280, 768},   {23, INT_MIN, INT_MIN, 1280, 768},
      {23, INT_MAX, INT_MAX, 1280, 768}, {23, INT_MAX - 5, 0, 1280, 768}, {23, INT_MIN, 0, 1280, 768},
      {41, -300, -100, 2000, 1000},   {41, -1990, -990, 2000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.quad) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
    ClearDisplay(0);
    DrawOne(c.quad, c.x, c.y, 255);
    int wrong = 0;
    // Every screen pixel is compared, not only those under the picture, so a row that wraps round
    // to the other edge is found as well.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // Worked out in 64 bits because the extreme offsets do not fit an int: 0 - INT_MIN is
        // 2147483648.
        const int64_t sx = int64_t{x} - c.x;
        const int64_t sy = int64_t{y} - c.y;
        uint32_t want = 0;
        if (sx >= 0 && sx < c.width && sy >= 0 && sy < c.height) {
          const Rgba p = Coordinates(static_cast<int>(sx), static_cast<int>(sy));
          want = FromRgb(p[0], p[1], p[2]);
        }
        if (Pixel(x, y) != want) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(CompositorTest, LaterQuadsCoverEarlierOnes) {
  auto solid = [](uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Captures by copy, since the returned function is used after solid's parameters are gone.
    return [=](int, int) { return Rgba{r, g, b, a}; };
  };
  ASSERT_TRUE(PaintSprite(1, 100, 100, kPictureFlags, solid(255, 0, 0, 255)));
  ASSERT_TRUE(PaintSprite(3, 100, 100, kPictureFlags, solid(0, 0, 255, 255)));
  ASSERT_TRUE(PaintSprite(5, 60, 60, kPictureFlags, solid(0, 255, 0, 100)));
  ASSERT_TRUE(CreateQuad(2, 1));
  ASSERT_TRUE(CreateQuad(4, 3));
  ASSERT_TRUE(CreateQuad(6, 5));
  ClearDisplay(0);
  ASSERT_NE(BeginQuadBatch(), 0);
  // The areas along the diagonal are red 0 to 99, blue 50 to 149, green 80 to 139 and the second
  // red 140 to 239. Quad 2 is drawn twice in one batch, and each draw keeps its own position.
  DrawQuad(2, 0, 0, 255);
  DrawQuad(4, 50, 50, 255);  // blue over red where they overlap
  DrawQuad(6, 80, 80, 200);  // translucent green over both
  DrawQuad(2, 140, 140, 255);  // red again, over the corner of the green
  EndQuadBatch();
  EXPECT_EQ(Pixel(10, 10), FromRgb(255, 0, 0));
  EXPECT_EQ(Pixel(60, 60), FromRgb(0, 0, 255));
  // Green has a coverage of (100 / 255) * (200 / 255) = 0.3076, so over blue the green channel
  // becomes 78 and the blue one 177.
  EXPECT_EQ(Pixel(120, 120), FromRgb(Expected(0, 0, 100, 200), Expected(255, 0, 100, 200),
                                     Expected(0, 255, 100, 200)));
  EXPECT_EQ(Pixel(139, 139), Pixel(120, 120)) << "green still over blue";
  EXPECT_EQ(Pixel(145, 145), FromRgb(255, 0, 0)) << "red over the blue below it";
  EXPECT_EQ(Pixel(140, 140), FromRgb(255, 0, 0));
}

// ---- Batches -----------------------------------------------------------------------------

TEST_F(CompositorTest, QuadsCountOnlyInsideABatchThatCanDraw) {
  ASSERT_TRUE(PaintSprite(1, 4, 4, kPictureFlags, [](int, int) { return Rgba{9, 9, 9, 255}; }));
  ASSERT_TRUE(CreateQuad(2, 1));
  ClearDisplay(0);

  DrawQuad(2, 0, 0, 255);  // no batch open
  EXPECT_EQ(Pixel(0, 0), 0u);

  ASSERT_NE(BeginQuadBatch(), 0);
  EXPECT_NE(BeginQuadBatch(), 0) << "a batch already open stays open";
  DrawQuad(2, 0, 0, 255);
  EXPECT_EQ(Pixel(0, 0), FromRgb(9, 9, 9)) << "the framebuffer shows quads of the open batch";
  // The batch ends here without EndQuadBatch, and quads drawn afterwards are dropped until a new
  // batch is begun.
  core::CloseQuadBatch();  // what a screen drawing pass does
  DrawQuad(2, 10, 0, 255);
  EXPECT_EQ(Pixel(10, 0), 0u);

  // An inactive display refuses the batch. The draw and the end that follow must still be
  // harmless, since callers may go through them without a batch.
  core::SetDisplayActive(false);
  EXPECT_EQ(BeginQuadBatch(), 0);
  DrawQuad(2, 20, 0, 255);
  EndQuadBatch();
  core::SetDisplayActive(true);
  EXPECT_EQ(Pixel(20, 0), 0u);

  ASSERT_NE(BeginQuadBatch(), 0);
  DrawQuad(2, 30, 0, 255);
  ClearDisplay(Rgb(1, 2, 3));  // a clear inside the batch covers what came before it
  DrawQuad(2, 40, 0, 255);
  EndQuadBatch();
  EXPECT_EQ(Pixel(30, 0), FromRgb(1, 2, 3));
  EXPECT_EQ(Pixel(40, 0), FromRgb(9, 9, 9));

  // A sprite painted in the middle of a batch: quads drawn before show the old pixels.
  ASSERT_NE(BeginQuadBatch(), 0);
  DrawQuad(2, 50, 0, 255);
  core::SpritePixels pixels;
  ASSERT_TRUE(core::AccessSpritePixels(1, pixels));
  for (int i = 0; i < 4 * 4; ++i) std::memcpy(pixels.rgba + 4 * i, Rgba{7, 7, 7, 255}.data(), 4);
  core::SpritePixelsChanged(1);
  DrawQuad(2, 60, 0, 255);
  EndQuadBatch();
  // Both draws use the same quad and sprite; only the repaint between them differs. An
  // implementation that puts off its drawing has to finish the pending quads before the sprite's
  // pixels change, or column 50 would show 7 instead of 9.
  EXPECT_EQ(Pixel(50, 0), FromRgb(9, 9, 9));
  EXPECT_EQ(Pixel(60, 0), FromRgb(7, 7, 7));
}

TEST_F(CompositorTest, EmptyOrRefusedQuadsDrawNothing) {
  ASSERT_TRUE(PaintSprite(1, 4, 4, 0, [](int, int) { return Rgba{9, 9, 9, 255}; }));
  EXPECT_FALSE(CreateQuad(2, 1)) << "a sprite without QuadCapable takes no quad";
  EXPECT_FALSE(CreateQuad(3, 77)) << "no sprite 77";
  ASSERT_TRUE(PaintSprite(5, 4, 4, QuadCapable, [](int, int) { return Rgba{9, 9, 9, 255}; }));
  ASSERT_TRUE(CreateQuad(6, 5));
  // The refusal comes from sprite 1, which has no QuadCapable flag, yet quad 6 loses its binding
  // to sprite 5 all the same. A failed CreateQuad does not leave the earlier picture in place.
  EXPECT_FALSE(CreateQuad(6, 1)) << "rebinding a taken quad id releases it first";
  ClearDisplay(0);
  ASSERT_NE(BeginQuadBatch(), 0);
  // Covers refused ids (2 and 3), one that lost its sprite (6), one that was not created (999),
  // and negative and extreme values, for which a lookup must not index outside its table.
  for (const int quad : {2, 3, 6, 999, -1, INT_MIN, INT_MAX}) DrawQuad(quad, 0, 0, 255);
  EndQuadBatch();
  EXPECT_EQ(FirstDifference(Frame(), std::vector<uint32_t>(static_cast<size_t>(W) * H, 0)), "");
  EXPECT_EQ(core::QuadSpriteId(6), -1);
}

TEST_F(CompositorTest, ClosingTheDisplayReleasesSpritesButQuadsKeepTheirIds) {
  ASSERT_TRUE(PaintSprite(24, 8, 8, kPictureFlags, [](int, int) { return Rgba{50, 60, 70, 255}; }));
  ASSERT_TRUE(CreateQuad(25, 24));
  CloseDisplay();
  EXPECT_EQ(core::SpriteCount(), 0u);
  // The quad's id is still taken while its sprite reads as -1: losing the picture and being freed
  // are two separate states.
  EXPECT_EQ(core::QuadCount(), 1u);
  EXPECT_EQ(core::QuadSpriteId(25), -1);
  EXPECT_EQ(SpritesOverlap(24, 0, 0, 24, 0, 0), 0);
  EXPECT_FALSE(CreateSprite(24, 8, 8, kPictureFlags)) << "no sprites while the display is closed";
  EXPECT_EQ(BeginQuadBatch(), 0);

  ASSERT_NE(OpenDisplay(W, H, 32, u"t", 2, 60), 0);
  // A new sprite under the old number does not revive the binding. Code that reloads its sprites
  // after reopening the display therefore has to call CreateQuad again for each quad.
  ASSERT_TRUE(PaintSprite(24, 8, 8, kPictureFlags, [](int, int) { return Rgba{50, 60, 70, 255}; }));
  DrawOne(25, 0, 0, 255);
  EXPECT_EQ(Pixel(0, 0), 0u) << "the quad shows nothing until it is bound again";
  ASSERT_TRUE(CreateQuad(25, 24));
  DrawOne(25, 0, 0, 255);
  EXPECT_EQ(Pixel(0, 0), FromRgb(50, 60, 70));

  FreeAllQuads();
  EXPECT_EQ(core::QuadCount(), 0u);

  // However the display ends (here the test backend's reset), its sprites go with it.
  ASSERT_TRUE(CreateSprite(24, 8, 8, kPictureFlags));
  // The display is already gone when TearDown closes it again, which does no harm.
  headless::Reset();
  EXPECT_EQ(core::SpriteCount(), 0u);
}

TEST_F(CompositorTest, RemakingASpriteReleasesTheOldOne) {
  ASSERT_TRUE(PaintSprite(7, 8, 8, kPictureFlags, [](int, int) { return Rgba{1, 1, 1, 255}; }));
  ASSERT_TRUE(CreateQuad(8, 7));
  ASSERT_TRUE(PaintSprite(7, 3, 2, kPictureFlags, [](int, int) { return Rgba{2, 2, 2, 255}; }));
  // One sprite, not two: the second CreateSprite replaced the entry instead of adding to it.
  EXPECT_EQ(core::SpriteCount(), 1u);
  core::SpritePixels pixels;
  ASSERT_TRUE(core::AccessSpritePixels(7, pixels));
  EXPECT_EQ(pixels.width, 3);
  EXPECT_EQ(core::QuadSpriteId(8), -1) << "the quad showed the released picture";
}

// ---- The hit test ------------------------------------------------------------------------

class HitTest : public CompositorTest {
 protected:
  void SetUp() override {
    // The base fixture has to run first, because the sprites below can only be made once the
    // display is open.
    CompositorTest::SetUp();
    // A 16 x 16 pointer without OwnAlpha: a disc of radius 6 around (8, 8) on black.
    ASSERT_TRUE(PaintSprite(20, 16, 16, QuadCapable, [](int x, int y) {
      const int dx = x - 8, dy = y - 8;
      return dx * dx + dy * dy <= 36 ? Rgba{0, 160, 50, 255} : Rgba{0, 0, 0, 0};
    }));
    // A key: opaque white letter strokes inside, transparent elsewhere, one grey pixel.
    ASSERT_TRUE(PaintSprite(47, 20, 20, kPictureFlags, [](int x, int y) {
      // The grey pixel lies inside the stroke's area, columns 8 to 12 and rows 5 to 15, so it has
      // to be tested before the stroke or it would come out white.
      if (x == 10 && y == 10) return Rgba{128, 128, 128, 255};
      if (x >= 8 && x <= 12 && y >= 5 && y <= 15) return Rgba{255, 255, 255, 255};
      return Rgba{255, 255, 255, 0};
    }));
    // A picture that is opaque white everywhere but one pixel.
    ASSERT_TRUE(PaintSprite(60, 30, 30, kPictureFlags, [](int x, int y) {
      return x == 29 && y == 29 ? Rgba{255, 255, 254, 255} : Rgba{255, 255, 255, 255};
    }));
  }
};

TEST_F(HitTest, FollowsTheSolidPixelRule) {
  // Traced for the disc's right end: with the pointer at (86, 92), its pixel (14, 8) lands on the
  // key's pixel (0, 0). There dx is 6 and dy 0, and 36 <= 36 is painted, so it is a hit. One
  // column further left, pixel (15, 8) lands there instead; it is unpainted, so there is none.
  struct Case {
    const char* what;
    int a, xA, yA, b, xB, yB;
    int hit;
  };
  // The pointer's disc covers its pixels 2..14 on the axes through (8, 8).
  const Case cases[] = {
      {"pointer fully over the key", 20, 100, 100, 47, 100, 100, 1},
      {"rectangles only touch on the right", 20, 84, 100, 47, 100, 100, 0},
      {"rectangles only touch below", 20, 100, 84, 47, 100, 100, 0},
      {"only the pointer's transparent corner inside", 20, 86, 86, 47, 100, 100, 0},
      {"one painted pixel inside (the disc's right end)", 20, 86, 92, 47, 100, 100, 1},
      {"the painted pixel just outside", 20, 85, 92, 47, 100, 100, 0},
      {"transparent key pixels count as solid", 20, 120 - 14, 100, 47, 100, 100, 1},
      {"empty first id", 99, 100, 100, 47, 100, 100, 0},
      {"empty second id", 20, 100, 100, 98, 100, 100, 0},
      {"opaque pure white is not solid", 20, 0, 0, 60, 0, 0, 0},
      {"the one off-white pixel is solid", 20, 29 - 14, 29 - 8, 60, 0, 0, 1},
      {"order of the two sprites does not matter", 60, 0, 0, 20, 15, 21, 1},
      {"far apart", 20, INT_MIN, INT_MIN, 47, INT_MAX - 19, INT_MAX - 19, 0},
      {"near the int limits without wrapping", 20, INT_MAX - 15, INT_MAX - 15, 47,
       INT_MAX - 19, INT_MAX - 19, 1},
  };
  // The last case ends exactly at INT_MAX: INT_MAX - 15 plus 16 columns. Adding the width in int
  // would overflow, and so would the distance between the far-apart positions, so the overlap
  // needs wider arithmetic or another form of comparison.
  for (const Case& c : cases)
    EXPECT_EQ(SpritesOverlap(c.a, c.xA, c.yA, c.b, c.xB, c.yB), c.hit) << c.what;
}

TEST_F(HitTest, WhiteStrokesInsideAKeyDoNotHideIt) {
  // The pointer's disc over the white stroke alone: the disc still reaches the transparent
  // pixels around the stroke, which are solid.
  EXPECT_EQ(SpritesOverlap(20, 100, 102, 47, 100, 100), 1);
  // A one-pixel pointer dot over a white stroke pixel is no hit; over the grey one it is.
  ASSERT_TRUE(PaintSprite(21, 1, 1, QuadCapable, [](int, int) { return Rgba{0, 160, 50, 255}; }));
  // The dot falls on key pixel (9, 6), which is stroke; the next check puts it on (10, 10), the
  // grey pixel. With a one-pixel pointer no neighbouring transparent pixel can make the hit.
  EXPECT_EQ(SpritesOverlap(21, 109, 106, 47, 100, 100), 0);
  EXPECT_EQ(SpritesOverlap(21, 110, 110, 47, 100, 100), 1);
}

// ---- Flags and the transparent colour ----------------------------------------------------

TEST_F(CompositorTest, FlagRulesDecideTheAlpha) {
  EXPECT_FALSE(CreateSprite(1, 4, 4, OwnAlpha)) << "OwnAlpha alone makes no sprite";
  EXPECT_EQ(core::SpriteCount(), 0u);

  const auto rgbaPng = EncodeRgba(2, 1, [](int x, int) {
    return x == 0 ? Rgba{0, 0, 0, 200} : Rgba{10, 20, 30, 60};
  });
  ASSERT_TRUE(LoadSpriteFromMemory(1, rgbaPng.data(), rgbaPng.size(), kPictureFlags));
  EXPECT_EQ(SpritePixel(1, 0, 0), (Rgba{0, 0, 0, 200})) << "OwnAlpha keeps the image's alpha";
  EXPECT_EQ(SpritePixel(1, 1, 0), (Rgba{10, 20, 30, 60}));

  // The same file as sprite 1, loaded without OwnAlpha: its alphas 200 and 60 are thrown away and
  // replaced by 0 for black and 255 for the other colour.
  ASSERT_TRUE(LoadSpriteFromMemory(2, rgbaPng.data(), rgbaPng.size(), QuadCapable));
  EXPECT_EQ(SpritePixel(2, 0, 0), (Rgba{0, 0, 0, 0})) << "without OwnAlpha black is transparent";
  EXPECT_EQ(SpritePixel(2, 1, 0), (Rgba{10, 20, 30, 255})) << "and every other colour opaque";

  const std::vector<std::vector<uint8_t>> rgbRows = {{0, 0, 0, 1, 0, 0}};
  const auto rgbPng = EncodePng({2, 1, PNG_COLOR_TYPE_RGB, 8}, rgbRows);
  ASSERT_TRUE(LoadSpriteFromMemory(3, rgbPng.data(), rgbPng.size(), kPictureFlags));
  core::SpritePixels pixels;
  ASSERT_TRUE(core::AccessSpritePixels(3, pixels));
  // The flag is cleared on the sprite itself although the caller asked for it, so the stored
  // flags, not the requested ones, tell how a loaded picture treats black.
  EXPECT_EQ(pixels.flags, QuadCapable) << "an image without alpha drops OwnAlpha";
  EXPECT_EQ(SpritePixel(3, 0, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(SpritePixel(3, 1, 0), (Rgba{1, 0, 0, 255}));

  // A new sprite without OwnAlpha is black, so transparent; painting re-applies the rule.
  ASSERT_TRUE(CreateSprite(4, 3, 1, QuadCapable));
  EXPECT_EQ(SpritePixel(4, 0, 0), (Rgba{0, 0, 0, 0}));
  ASSERT_TRUE(core::AccessSpritePixels(4, pixels));
  // The alpha bytes here contradict the colours on purpose: black with 255 must become 0, while 0
  // and 17 on visible colours must become 255.
  const uint8_t painted[12] = {0, 0, 0, 255, 5, 0, 0, 0, 200, 200, 200, 17};
  std::memcpy(pixels.rgba, painted, sizeof painted);
  core::SpritePixelsChanged(4);
  EXPECT_EQ(SpritePixel(4, 0, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(SpritePixel(4, 1, 0), (Rgba{5, 0, 0, 255}));
  EXPECT_EQ(SpritePixel(4, 2, 0), (Rgba{200, 200, 200, 255}));

  // With OwnAlpha black is an ordinary colour: a new sprite shows as a black square.
  ASSERT_TRUE(CreateSprite(5, 2, 2, kPictureFlags));
  EXPECT_EQ(SpritePixel(5, 1, 1), (Rgba{0, 0, 0, 255}));
}

// ---- PNG decoding ------------------------------------------------------------------------

TEST_F(CompositorTest, DecodesEveryColourTypeToRgba) {
  struct Case {
    const char* what;
    PngFormat format;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<Rgba> want;  // row-major
    bool keepsOwnAlpha;
  };
  const std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {1, 2, 3}};
  // Small samples are spread over the whole byte range: the 4-bit byte 0x3F holds 3 and 15, giving
  // 3 * 17 = 51 and 255. 16-bit samples come down to 8 bits, so 0x1234 gives 18. Packed pixels
  // start at the high bits: the 2-bit byte 0b00011000 reads as palette entries 0, 1 and 2, and its
  // last two bits are padding.
  const Case cases[] = {
      {"grey 1-bit", {3, 1, PNG_COLOR_TYPE_GRAY, 1}, {{0b10100000}},
       {{255, 255, 255, 255}, {0, 0, 0, 0}, {255, 255, 255, 255}}, false},
      {"grey 4-bit", {2, 1, PNG_COLOR_TYPE_GRAY, 4}, {{0x3F}},
       {{51, 51, 51, 255}, {255, 255, 255, 255}}, false},
      {"grey 16-bit", {1, 1, PNG_COLOR_TYPE_GRAY, 16}, {{0x80, 0x80}}, {{128, 128, 128, 255}}, false},
      {"grey with a tRNS key", {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, true, 7}, {{7, 9}},
       {{7, 7, 7, 0}, {9, 9, 9, 255}}, true},
      {"grey + alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8}, {{90, 33}}, {{90, 90, 90, 33}}, true},
      {"RGB 16-bit", {1, 1, PNG_COLOR_TYPE_RGB, 16}, {{0xFF, 0xFF, 0x00, 0x00, 0x12, 0x34}},
       {{255, 0, 18, 255}}, false},
      {"RGBA 16-bit", {1, 1, PNG_COLOR_TYPE_RGBA, 16},
       {{0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x80, 0x00}}, {{16, 32, 48, 128}}, true},
      {"palette", {3, 1, PNG_COLOR_TYPE_PALETTE, 8, false, palette}, {{2, 1, 0}},
       {{1, 2, 3, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}}, false},
      {"palette 2-bit with tRNS", {3, 1, PNG_COLOR_TYPE_PALETTE, 2, false, palette, {0, 128}},
       {{0b00011000}}, {{255, 0, 0, 0}, {0, 255, 0, 128}, {1, 2, 3, 255}}, true},
      {"interlaced RGBA", {3, 2, PNG_COLOR_TYPE_RGBA, 8, true},
       {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
       {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}, {17, 18, 19, 20},
        {21, 22, 23, 24}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto png = EncodePng(c.format, c.rows);
    ASSERT_FALSE(png.empty());
    ASSERT_TRUE(LoadSpriteFromMemory(9, png.data(), png.size(), kPictureFlags));
    core::SpritePixels pixels;
    ASSERT_TRUE(core::AccessSpritePixels(9, pixels));
    ASSERT_EQ(pixels.width, c.format.width);
    ASSERT_EQ(pixels.height, c.format.height);
    // A tRNS chunk counts as alpha just like an alpha channel, so the tRNS cases keep the flag
    // although their colour types are plain grey and palette.
    EXPECT_EQ((pixels.flags & OwnAlpha) != 0, c.keepsOwnAlpha);
    for (int i = 0; i < c.format.width * c.format.height; ++i) {
      // For files without alpha the value listed in the case is replaced below. The 1-bit picture
      // shows the effect: its black middle pixel is expected to be transparent, its white ones
      // opaque.
      Rgba want = c.want[i];
      // Without alpha in the file the transparent colour decides.
      if (!c.keepsOwnAlpha) want[3] = (want[0] | want[1] | want[2]) ? 255 : 0;
      EXPECT_EQ(SpritePixel(9, i % c.format.width, i / c.format.width), want) << "pixel " << i;
    }
  }
}

// ---- Bad input ---------------------------------------------------------------------------

TEST_F(CompositorTest, BadPicturesLeaveTheIdEmpty) {
  const auto good = EncodeRgba(40, 30, [](int x, int y) {
    return Rgba{static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 8), 99,
                static_cast<uint8_t>(x + y)};
  });
  ASSERT_TRUE(LoadSpriteFromMemory(5, good.data(), good.size(), kPictureFlags));

  // Every truncation fails and releases what the id held.
  int loaded = 0;
  for (size_t length = 0; length < good.size(); ++length) {
    // The id is filled before each attempt, so a count of 0 afterwards proves that the failed load
    // released the earlier sprite. The longest truncation lacks only the last byte of the closing
    // chunk's CRC and has to fail as well.
    ASSERT_TRUE(PaintSprite(5, 2, 2, kPictureFlags, [](int, int) { return Rgba{1, 1, 1, 1}; }));
    if (LoadSpriteFromMemory(5, good.data(), length, kPictureFlags)) ++loaded;
    EXPECT_EQ(core::SpriteCount(), 0u) << "length " << length;
  }
  EXPECT_EQ(loaded, 0);

  // Flipped bytes: either a clean failure or a picture of the header's size.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    auto bad = good;
    // Starts past the 8-byte signature, so the flip of a single bit lands in the chunks and not in
    // the check that the file is a PNG at all. The fixed seed repeats the same 300 files on every
    // run.
    const size_t at = 8 + random() % (bad.size() - 8);
    bad[at] = static_cast<uint8_t>(bad[at] ^ (1u << (random() % 8)));
    if (LoadSpriteFromMemory(6, bad.data(), bad.size(), kPictureFlags)) {
      core::SpritePixels pixels;
      ASSERT_TRUE(core::AccessSpritePixels(6, pixels));
      EXPECT_GT(pixels.width * pixels.height, 0);
    } else {
      core::SpritePixels pixels;
      EXPECT_FALSE(core::AccessSpritePixels(6, pixels));
    }
  }

  EXPECT_FALSE(LoadSpriteFromMemory(7, nullptr, 0, kPictureFlags));
  const uint8_t notPng[] = "GIF89a not a png at all";
  EXPECT_FALSE(LoadSpriteFromMemory(7, notPng, sizeof notPng, kPictureFlags));

  // A header that claims a picture too large to accept.
  PngFormat huge{9000, 1, PNG_COLOR_TYPE_GRAY, 8};
  // A well-formed file of one row, small in memory; only the width of 9000 can be the reason to
  // refuse it, as 8192 is still accepted.
  const auto wide = EncodePng(huge, {std::vector<uint8_t>(9000, 3)});
  ASSERT_FALSE(wide.empty());
  EXPECT_FALSE(LoadSpriteFromMemory(7, wide.data(), wide.size(), kPictureFlags));
  core::SpritePixels pixels;
  EXPECT_FALSE(core::AccessSpritePixels(7, pixels));
}

// The chunks the decoder has no use for are read past: an honest one leaves the picture as it
// is, one whose length claims more than the file holds is refused without libpng setting that
// much memory aside for it (under AddressSanitizer, see above; the fuzz runs check the same
// with fuzz/corpus/png_fuzz/splt-claims-1936946035-bytes.png).
TEST_F(CompositorTest, UnusedChunksAreReadPastAndTheirClaimsNotBelieved) {
  PngFormat format{8, 3, PNG_COLOR_TYPE_PALETTE, 8};
  format.palette = {{0, 0, 0}, {255, 255, 255}, {200, 40, 10}};
  std::vector<std::vector<uint8_t>> rows(3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 8; ++x) rows[y].push_back(static_cast<uint8_t>((x + y) % 3));
  const auto plain = EncodePng(format, rows);
  ASSERT_FALSE(plain.empty());
  ASSERT_TRUE(LoadSpriteFromMemory(1, plain.data(), plain.size(), kPictureFlags));
  core::SpritePixels expected;
  ASSERT_TRUE(core::AccessSpritePixels(1, expected));
  // Copied out of the store, so the later comparisons do not depend on the memory of sprite 1
  // staying where it is.
  const std::vector<uint8_t> plainPixels(expected.rgba, expected.rgba + 8 * 3 * 4);

  // A suggested palette (name, sample depth, one RGBA entry and its frequency) and a text.
  const std::vector<uint8_t> suggestion = {'p', 'a', 'l', 0, 8, 10, 20, 30, 255, 0, 1};
  const std::vector<uint8_t> text = {'T', 'i', 't', 'l', 'e', 0, 'L', 'u', 'm', 'o', 'r', 'a'};
  struct Case {
    const char* what;
    const char* type;
    // Refers to the vectors above instead of copying them, so those have to outlive the cases.
    const std::vector<uint8_t>& data;
    uint32_t claimed;
    bool loads;
  };
  const Case cases[] = {
      {"honest sPLT", "sPLT", suggestion, static_cast<uint32_t>(suggestion.size()), true},
      {"honest tEXt", "tEXt", text, static_cast<uint32_t>(text.size()), true},
      {"sPLT claiming 1,936,946,035 bytes", "sPLT", suggestion, 1936946035u, false},
      {"tEXt claiming 1,936,946,035 bytes", "tEXt", text, 1936946035u, false},
      {"sPLT claiming the largest length a chunk can have", "sPLT", suggestion, 0x7FFFFFFFu, false},
      {"unknown ancillary chunk claiming 1,936,946,035 bytes", "ruSt", text, 1936946035u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto png = WithChunkBeforeImageData(plain, c.type, c.data, c.claimed);
    // Sprite 2 exists before each load, so a refused file must also empty the id; otherwise the
    // access below would still find the 2 x 2 picture.
    ASSERT_TRUE(PaintSprite(2, 2, 2, kPictureFlags, [](int, int) { return Rgba{1, 1, 1, 1}; }));
    EXPECT_EQ(LoadSpriteFromMemory(2, png.data(), png.size(), kPictureFlags), c.loads);
    core::SpritePixels pixels;
    ASSERT_EQ(core::AccessSpritePixels(2, pixels), c.loads);
    if (!c.loads) continue;
    ASSERT_EQ(pixels.width, 8);
    ASSERT_EQ(pixels.height, 3);
    EXPECT_EQ(std::vector<uint8_t>(pixels.rgba, pixels.rgba + 8 * 3 * 4), plainPixels);
  }
}

TEST_F(CompositorTest, BadSpriteSizesMakeNoSprite) {
  // 8192 x 8192 is refused although a side of 8192 is allowed, as the 8192 x 1 sprite below shows,
  // so there is a limit on the area besides the one on each side. For INT_MAX x INT_MAX the area
  // does not even fit an int.
  const std::pair<int, int> sizes[] = {{0, 0},    {0, 5},    {5, 0},       {-1, 10},
                                       {10, INT_MIN}, {9000, 1}, {1, 9000}, {8192, 8192},
                                       {INT_MAX, INT_MAX}};
  for (const auto& [w, h] : sizes)
    EXPECT_FALSE(CreateSprite(3, w, h, kPictureFlags)) << w << "x" << h;
  EXPECT_EQ(core::SpriteCount(), 0u);
  EXPECT_TRUE(CreateSprite(3, 8192, 1, kPictureFlags));
  EXPECT_TRUE(CreateSprite(3, 2000, 1500, kPictureFlags)) << "larger than the screen is fine";
  ASSERT_TRUE(CreateQuad(4, 3));
  ClearDisplay(Rgb(5, 5, 5));
  // From (-10, -10) the 2000 x 1500 sprite reaches column 1989 and row 1489, past the screen's
  // last pixel, so the corner checked next must have lost its grey.
  DrawOne(4, -10, -10, 255);
  EXPECT_EQ(Pixel(1023, 767), 0u) << "the black OwnAlpha sprite covers the screen";
}

TEST_F(CompositorTest, NothingHappensWithoutADisplay) {
  CloseDisplay();
  CloseDisplay();  // harmless twice
  EXPECT_FALSE(CreateSprite(1, 4, 4, kPictureFlags));
  const auto png = EncodeRgba(1, 1, [](int, int) { return Rgba{1, 2, 3, 4}; });
  EXPECT_FALSE(LoadSpriteFromMemory(1, png.data(), png.size(), kPictureFlags));
  EXPECT_FALSE(CreateQuad(2, 1));
  EXPECT_EQ(BeginQuadBatch(), 0);
  DrawQuad(2, 0, 0, 255);
  EndQuadBatch();
  EXPECT_EQ(SpritesOverlap(1, 0, 0, 1, 0, 0), 0);
  core::CloseQuadBatch();
  EXPECT_EQ(core::SpriteCount(), 0u);
}

// ---- Fast paths against the reference ----------------------------------------------------

// Random sprites of every alpha shape at random places and alphas, including far off screen.
void MakeRandomSprites(std::mt19937& random, int count) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  // The shape goes by id % 6: 0 opaque, 1 one constant alpha, 2 fully transparent, 3 alpha in
  // blocks, 4 a random alpha per pixel, 5 black as the transparent colour. Every ninth id is about
  // as large as the screen; among 30 sprites these are 0, 9, 18 and 27, with shapes 0 and 3.
  for (int id = 0; id < count; ++id) {
    const int shape = id % 6;
    const int w = id % 9 == 0 ? pick(1000, 1400) : pick(1, 300);
    const int h = id % 9 == 0 ? pick(600, 900) : pick(1, 120);
    const uint8_t constant = static_cast<uint8_t>(pick(1, 254));
    // One alpha for each block of 8 x 4 pixels, rounded up so that cut blocks at the edges have an
    // entry too: 20 x 10 pixels need 3 x 3. About 40 % of the blocks are transparent and 30 %
    // opaque, which gives runs that start and stop inside a row.
    std::vector<uint8_t> alphaBlock(static_cast<size_t>((w + 7) / 8) * ((h + 3) / 4));
    for (auto& a : alphaBlock) {
      const int roll = pick(0, 9);
      a = roll < 4 ? 0 : roll < 7 ? 255 : static_cast<uint8_t>(pick(1, 254));
    }
    const int flags = shape == 5 ? QuadCapable : kPictureFlags;
    ASSERT_TRUE(PaintSprite(id, w, h, flags, [&](int x, int y) {
      // Sizes, alphas and pixels all draw on one generator, so adding or moving a single draw
      // changes every later sprite and the frames chosen after them.
      Rgba c{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
             static_cast<uint8_t>(random()), 255};
      switch (shape) {
        case 1: c[3] = constant; break;
        case 2: c[3] = 0; break;
        case 3: c[3] = alphaBlock[static_cast<size_t>(y / 4) * ((w + 7) / 8) + x / 8]; break;
        case 4: c[3] = static_cast<uint8_t>(random()); break;
        case 5: if (random() % 3 == 0) c = {0, 0, 0, 0}; break;  // black is transparent
        default: break;
      }
      return c;
    }));
    // Quad 1000 + id shows sprite id; the random frames pick their quads by this rule.
    ASSERT_TRUE(CreateQuad(1000 + id, id));
  }
}

struct Draw {
  int quad, x, y, alpha;
};

// Frames start on black (the real frames' start), on a colour, or on the previous frame.
std::vector<std::vector<uint32_t>> RenderFrames(const std::vector<std::vector<Draw>>& frames) {
  std::vector<std::vector<uint32_t>> out;
  ClearDisplay(Rgb(200, 10, 60));
  for (size_t f = 0; f < frames.size(); ++f) {
    const auto& frame = frames[f];
    if (f % 3 == 0) ClearDisplay(0);
    if (f % 3 == 1) ClearDisplay(Rgb(30, 60, 90));
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void and this one
    // returns the frames.
    EXPECT_NE(BeginQuadBatch(), 0);
    for (const Draw& d : frame) DrawQuad(d.quad, d.x, d.y, d.alpha);
    EndQuadBatch();
    out.push_back(Frame());
  }
  return out;
}

// Renders the same list once per path, so the sprites must be painted before the call. The
// reference goes first as the yardstick, and paths that are not available are skipped. The last
// path tried stays selected until the fixture's TearDown restores the old one.
void ExpectPathsAgree(const std::vector<std::vector<Draw>>& frames) {
  core::SetBlendPath(core::BlendPath::Reference);
  const auto reference = RenderFrames(frames);
  for (const core::BlendPath path : {core::BlendPath::Sse2, core::BlendPath::Avx2}) {
    if (!core::BlendPathAvailable(path)) continue;
    core::SetBlendPath(path);
    const auto fast = RenderFrames(frames);
    for (size_t f = 0; f < frames.size(); ++f)
      EXPECT_EQ(FirstDifference(fast[f], reference[f]), "")
          << "path " << static_cast<int>(path) << ", frame " << f;
  }
}

TEST_F(CompositorTest, FastPathsEqualTheReferenceOnRandomFrames) {
  std::mt19937 random(2024);
  constexpr int kSprites = 30;
  MakeRandomSprites(random, kSprites);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  std::vector<std::vector<Draw>> frames(12);
  for (auto& frame : frames) {
    const int quads = pick(1, 40);
    for (int q = 0; q < quads; ++q) {
      const int roll = pick(0, 9);
      // Four rolls in ten draw at 255, one at 0 and one at 300, beyond the normal range, where the
      // paths must still agree; the rest are partial. Roll 9 also moves the quad to within 9 of an
      // int limit, where adding a width could overflow.
      const int alpha = roll < 4 ? 255 : roll == 4 ? 0 : roll == 5 ? 300 : pick(1, 254);
      int x = pick(-500, 1100);
      int y = pick(-300, 800);
      if (roll == 9) x = pick(0, 1) ? INT_MIN + pick(0, 9) : INT_MAX - pick(0, 9);
      frame.push_back({1000 + pick(0, kSprites - 1), x, y, alpha});
    }
  }
  ExpectPathsAgree(frames);
}

// The real frames' shapes: clouds and panel, bars with soft corners, mostly transparent keys,
// the pointer, and the intro's pieces with the fading title.
TEST_F(CompositorTest, FastPathsEqualTheReferenceOnSceneLikeFrames) {
  std::mt19937 random(99);
  // Gives whole numbers from -spread to spread: a spread of 40 takes a remainder of 0 to 80 and
  // subtracts 40.
  auto noise = [&](int spread) { return static_cast<int>(random() % (2 * spread + 1)) - spread; };
  auto clampByte = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
  ASSERT_TRUE(PaintSprite(24, 1280, 768, kPictureFlags, [&](int x, int y) {
    return Rgba{clampByte(150 + noise(40) + x % 50), clampByte(170 + noise(30)),
                clampByte(200 + noise(20) - y % 40), 128};
  }));
  ASSERT_TRUE(PaintSprite(22, 1280, 768, kPictureFlags, [&](int x, int y) {
    return Rgba{clampByte(20 + x / 20), clampByte(30 + y / 12), clampByte(80 + noise(10)), 255};
  }));
  auto bar = [&](int w, int h) {
    // w and h are copied because bar's parameters end with its call, while the returned function
    // runs later; noise and clampByte belong to the test and can be referred to.
    return [&, w, h](int x, int y) {
      // edge is the distance to the nearest side, and corner adds the distances to the nearest
      // vertical and horizontal sides. So (1, 1) with corner 2 is cut away, (0, 10) lies on the
      // rim with alpha 160, and (5, 5) is opaque.
      const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
      const int corner = std::min(x, w - 1 - x) + std::min(y, h - 1 - y);
      uint8_t a = corner < 3 ? 0 : edge == 0 ? 160 : 255;
      return Rgba{clampByte(42 + noise(8)), clampByte(72 + noise(8)), clampByte(122 + noise(8)), a};
    };
  };
  ASSERT_TRUE(PaintSprite(27, 150, 30, kPictureFlags, bar(150, 30)));
  ASSERT_TRUE(PaintSprite(37, 250, 30, kPictureFlags, bar(250, 30)));
  ASSERT_TRUE(PaintSprite(39, 400, 100, kPictureFlags, bar(400, 100)));
  for (int k = 0; k < 4; ++k)
    ASSERT_TRUE(PaintSprite(47 + 4 * k, 20, 20, kPictureFlags, [&](int x, int y) {
      const bool stroke = (x >= 6 + k && x <= 8 + k && y >= 4 && y <= 16) || (y == 10 && x > 4);
      const bool rim = !stroke && (x >= 5 + k && x <= 9 + k && y >= 3 && y <= 17);
      return Rgba{255, 255, 255, static_cast<uint8_t>(stroke ? 255 : rim ? 90 : 0)};
    }));
  ASSERT_TRUE(PaintSprite(20, 16, 16, QuadCapable, [](int x, int y) {
    const int d = (x - 8) * (x - 8) + (y - 8) * (y - 8);
    return d <= 25 ? Rgba{0, 160, 50, 255} : d <= 36 ? Rgba{200, 200, 200, 255} : Rgba{};
  }));
  ASSERT_TRUE(PaintSprite(0, 200, 180, kPictureFlags, [](int x, int y) {
    // A triangle with its tip at (100, 0), in whole numbers: in row 90 the limit is 9000 / 180 =
    // 50, so columns 50 to 150 are inside.
    const bool inside = std::abs(x - 100) * 180 <= y * 100;
    return Rgba{236, 234, 47, static_cast<uint8_t>(inside ? 255 : 0)};
  }));
  ASSERT_TRUE(PaintSprite(8, 700, 400, kPictureFlags, [&](int x, int y) {
    // Opaque blocks of 35 x 50 pixels with thin diagonal lines of alpha 120 between them, so
    // opaque, partial and transparent pixels follow each other closely within a row.
    const bool letter = (x / 35) % 2 == 0 && (y / 50) % 2 == 1;
    return Rgba{clampByte(200 + noise(50)), 180, 90,
                static_cast<uint8_t>(letter ? 255 : (x + y) % 7 == 0 ? 120 : 0)};
  }));
  // Several quads may show one sprite: 25 and 26 share the clouds, and 3, 5 and 7 share the
  // triangle.
  const std::pair<int, int> bindings[] = {{25, 24}, {26, 24}, {23, 22}, {28, 27},
                                          {38, 37}, {40, 39}, {21, 20}, {3, 0},
                                          {5, 0},   {7, 0},   {9, 8}};
  for (const auto& [quad, sprite] : bindings)
    ASSERT_TRUE(CreateQuad(quad, sprite));
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(CreateQuad(48 + 4 * k, 47 + 4 * k));

  std::vector<std::vector<Draw>> frames;
  for (const int scroll : {0, 1, 333, 1023, 1024, 1279, -1280, -700, -1}) {
    const int other = scroll >= 0 ? scroll - 1280 : scroll + 1280;
    std::vector<Draw> frame = {{25, scroll, 0, 255}, {26, other, 0, 255}, {23, 0, 0, 190}};
    for (int slot = 0; slot < 3; ++slot) {
      frame.push_back({28, 105, 155 + 60 * slot, 255});
      frame.push_back({38, 300, 155 + 60 * slot, 255});
    }
    frame.push_back({40, 312, 300, 255});
    // Four rows of 13 keys that take turns with the four key pictures: key 17 is quad 52 at (320,
    // 430).
    for (int key = 0; key < 52; ++key)
      frame.push_back({48 + 4 * (key % 4), 200 + 30 * (key % 13), 400 + 30 * (key / 13), 255});
    // The remainder keeps the sign of scroll, so -700 stays negative and the pointer goes to 1010,
    // where its 16 columns run past the right edge. A scroll of 1279 puts it at 255.
    frame.push_back({21, scroll % 1024 < 0 ? 1010 : scroll % 1024, 700, 255});
    frames.push_back(frame);
  }
  // One number drives both the movement and the fade: at 0 the title is invisible, and at 255 it
  // is opaque while the first piece stands at y = -151, partly above the screen.
  for (const int titleAlpha : {0, 5, 25, 125, 225, 255})
    frames.push_back({{3, 412, 104 - titleAlpha, 255},
                      {5, 313 - titleAlpha, 284, 255},
                      {7, 511 + titleAlpha, 284, 255},
                      {9, 162, 184, titleAlpha}});
  ExpectPathsAgree(frames);
}

}  // namespace
