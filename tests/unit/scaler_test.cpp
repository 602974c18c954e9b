// The picture scaler: where the picture lands on screens of every shape, the whole factor of
// sharp scaling, and scaled real frames against a plain floating-point definition.
#include "platform/core/scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/test_paths.h"

namespace {

using core::ScalePath;
using core::ScreenRect;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

TEST(Letterbox, CentresThePictureWithItsAspect) {
  struct Case {
    int width, height;
    ScreenRect expected;
  };
  const Case cases[] = {
      {1024, 768, {0, 0, 1024, 768}},      {1920, 1080, {240, 0, 1440, 1080}},
      {1366, 768, {171, 0, 1024, 768}},    {2560, 1440, {320, 0, 1920, 1440}},
      {3840, 2160, {480, 0, 2880, 2160}},  {800, 600, {0, 0, 800, 600}},
      {768, 1024, {0, 224, 768, 576}},     {1280, 1024, {0, 32, 1280, 960}},
      {1, 1, {0, 0, 1, 0}},                {0, 768, {}},
      {1024, -1, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(core::Letterbox(c.width, c.height, kWidth, kHeight), c.expected)
        << c.width << " x " << c.height;
}

TEST(SharpFactor, LargestWholeFactorFromTwoUp) {
  struct Case {
    int width, height, factor;
  };
  const Case cases[] = {{1024, 768, 1}, {1440, 1080, 1}, {1920, 1440, 1}, {2047, 1536, 1},
                        {2048, 1536, 2}, {2880, 2160, 2}, {3072, 2304, 3}, {4096, 3072, 4},
                        {800, 600, 1},   {0, 0, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(core::SharpFactor(kWidth, kHeight, c.width, c.height), c.factor)
        << c.width << " x " << c.height;
}

TEST(ScaleTaps, SameSizeAndWholeFactorsTakeSourcePixelsAlone) {
  const core::ScaleTaps same = core::MakeScaleTaps(kWidth, kWidth, 1);
  const core::ScaleTaps doubled = core::MakeScaleTaps(kWidth, 2 * kWidth, 2);
  for (int i = 0; i < kWidth; ++i) {
    EXPECT_EQ(same.index[i], i);
    EXPECT_EQ(same.weight[i], 0);
    for (int j : {2 * i, 2 * i + 1}) {
      EXPECT_EQ(doubled.index[j], i);
      EXPECT_EQ(doubled.weight[j], 0);
    }
  }
}

// The definition the scaler follows, in doubles: the picture repeated `factor` times, then
// sampled linearly at the output pixel centres (edges clamped). One axis: for each output pixel
// the two source pixels and the share of the second.
struct Sample {
  int left, right;
  double fraction;
};

std::vector<Sample> ReferenceAxis(int source, int output, int factor) {
  std::vector<Sample> axis(output);
  const int repeated = source * factor;
  for (int i = 0; i < output; ++i) {
    const double u = std::max(0.0, (i + 0.5) * repeated / output - 0.5);
    const int left = std::min(static_cast<int>(std::floor(u)), repeated - 1);
    axis[i] = {left / factor, std::min(left + 1, repeated - 1) / factor, u - left};
  }
  return axis;
}

// The largest difference, in whole levels, between the scaled picture and the definition.
int WorstError(const std::vector<uint32_t>& picture, const std::vector<uint32_t>& scaled,
               int pitch, int width, int height, int& worstX, int& worstY) {
  const int factor = core::SharpFactor(kWidth, kHeight, width, height);
  const std::vector<Sample> columns = ReferenceAxis(kWidth, width, factor);
  const std::vector<Sample> rows = ReferenceAxis(kHeight, height, factor);
  int worst = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c) {
        const auto at = [&](int px, int py) {
          return static_cast<double>((picture[py * kWidth + px] >> (8 * c)) & 0xFF);
        };
        const Sample& sx = columns[x];
        const Sample& sy = rows[y];
        const double expected =
            (1 - sy.fraction) * ((1 - sx.fraction) * at(sx.left, sy.left) + sx.fraction * at(sx.right, sy.left)) +
            sy.fraction * ((1 - sx.fraction) * at(sx.left, sy.right) + sx.fraction * at(sx.right, sy.right));
        const int actual = static_cast<int>((scaled[y * pitch + x] >> (8 * c)) & 0xFF);
        const int error = static_cast<int>(std::ceil(std::abs(actual - expected) - 1e-9));
        if (error > worst) worst = error, worstX = x, worstY = y;
      }
  return worst;
}

std::vector<uint32_t> ReadFrame(const std::string& name) {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  const std::string path = testpaths::SourceDir() + "/tests/golden/" + name;
  if (!golden::ReadPng(path, pixels, width, height) || width != kWidth || height != kHeight)
    pixels.clear();
  return pixels;
}

class ScaledFrames : public ::testing::TestWithParam<ScreenRect> {
 protected:
  void TearDown() override { core::SetScalePath(defaultPath_); }
  ScalePath defaultPath_ = core::ActiveScalePath();
};

// Every path gives the same pixels, within one level of the definition, on real frames; the
// target rows are wider than the picture and nothing outside it is touched.
TEST_P(ScaledFrames, MatchTheDefinitionOnEveryPath) {
  const ScreenRect size = GetParam();
  for (const char* name : {"menu-slots.png", "names-letters-hover.png"}) {
    const std::vector<uint32_t> frame = ReadFrame(name);
    ASSERT_FALSE(frame.empty()) << name;
    std::vector<uint32_t> first;
    for (ScalePath path : {ScalePath::Plain, ScalePath::Ssse3, ScalePath::Avx2, ScalePath::Avx512}) {
      if (!core::ScalePathAvailable(path)) continue;
      core::SetScalePath(path);
      core::Scaler scaler;
      scaler.Prepare(kWidth, kHeight, size.w, size.h);
      const int pitch = size.w + 3;  // pixels per target row, with a guard column
      std::vector<uint32_t> target(static_cast<size_t>(pitch) * size.h, 0xDEADBEEF);
      scaler.Scale(frame.data(), kWidth * 4, target.data(), pitch * 4);
      if (first.empty()) {
        int worstX = 0, worstY = 0;
        const int worst = WorstError(frame, target, pitch, size.w, size.h, worstX, worstY);
        EXPECT_LE(worst, 1) << name << " at " << size.w << " x " << size.h << ": off by "
                            << worst << " at (" << worstX << ", " << worstY << ")";
        first = target;
      } else {
        EXPECT_EQ(target, first) << name << " at " << size.w << " x " << size.h << ", path "
                                 << static_cast<int>(path);
      }
      for (int y = 0; y < size.h; ++y)
        for (int x = size.w; x < pitch; ++x)
          ASSERT_EQ(target[y * pitch + x], 0xDEADBEEFu) << "wrote outside the picture";
      // Rows aligned for streaming stores (as window surfaces usually are) give the same pixels.
      const int alignedPitch = (size.w + 15) / 16 * 16;
      std::vector<uint32_t> alignedStore(static_cast<size_t>(alignedPitch) * size.h + 16);
      void* start = alignedStore.data();
      size_t room = alignedStore.size() * 4;
      auto* aligned = static_cast<uint32_t*>(std::align(64, static_cast<size_t>(alignedPitch) * size.h * 4, start, room));
      ASSERT_NE(aligned, nullptr);
      scaler.Scale(frame.data(), kWidth * 4, aligned, alignedPitch * 4);
      for (int y = 0; y < size.h; ++y)
        ASSERT_TRUE(std::equal(aligned + y * alignedPitch, aligned + y * alignedPitch + size.w,
                               target.begin() + y * pitch))
            << name << " at " << size.w << " x " << size.h << ", aligned row " << y;
    }
  }
}

// The picture areas of typical desktops (pillarboxed wide screens, a downscaled small screen,
// a portrait screen, whole factors of 2 and 3) and widths that are not a multiple of the groups.
INSTANTIATE_TEST_SUITE_P(Sizes, ScaledFrames,
                         ::testing::Values(ScreenRect{0, 0, 1024, 768}, ScreenRect{0, 0, 1440, 1080},
                                           ScreenRect{0, 0, 1920, 1440}, ScreenRect{0, 0, 2880, 2160},
                                           ScreenRect{0, 0, 800, 600}, ScreenRect{0, 0, 768, 576},
                                           ScreenRect{0, 0, 3072, 2304}, ScreenRect{0, 0, 1283, 962},
                                           ScreenRect{0, 0, 37, 29}),
                         [](const auto& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace
