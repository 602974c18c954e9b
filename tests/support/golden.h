// Golden frames: a whole captured frame compared with a reference PNG in tests/golden/.
// A mismatch writes the actual frame, the expected one and a difference picture into the
// build folder and names them in the failure. LUMORA_UPDATE_GOLDEN=1 writes the reference
// instead (review the picture before committing it).
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "tests/support/test_paths.h"

namespace golden {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Reads an RGB(A) PNG into 0x00RRGGBB pixels; false when it cannot.
inline bool ReadPng(const std::string& path, std::vector<uint32_t>& pixels, int& width,
                    int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
  pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  for (auto& p : pixels) p &= 0xFFFFFFu;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
}

// Compares the frame with tests/golden/<name>.png; each channel may differ by `tolerance`.
inline ::testing::AssertionResult MatchesGolden(const std::vector<uint32_t>& frame,
                                                const std::string& name, int tolerance = 0) {
  const std::string expectedPath = testpaths::SourceDir() + "/tests/golden/" + name + ".png";
  const char* update = std::getenv("LUMORA_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    if (!headless::SavePixelsPng(expectedPath, frame.data(), kWidth, kHeight))
      return ::testing::AssertionFailure() << "cannot write " << expectedPath;
    return ::testing::AssertionSuccess() << "wrote " << expectedPath;
  }
  std::vector<uint32_t> expected;
  int width = 0;
  int height = 0;
  if (!ReadPng(expectedPath, expected, width, height) || width != kWidth || height != kHeight)
    return ::testing::AssertionFailure() << "no usable reference " << expectedPath
                                         << " (LUMORA_UPDATE_GOLDEN=1 writes it)";
  std::vector<uint32_t> diff(frame.size(), 0);
  size_t differing = 0;
  for (size_t i = 0; i < frame.size(); ++i) {
    bool off = false;
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = static_cast<int>((frame[i] >> shift) & 0xFF);
      const int b = static_cast<int>((expected[i] >> shift) & 0xFF);
      if (std::abs(a - b) > tolerance) off = true;
    }
    if (off) {
      ++differing;
      diff[i] = 0xFF00FFu;
    } else {
      diff[i] = (frame[i] >> 2) & 0x3F3F3Fu;  // dimmed where equal
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  const std::string base = testpaths::BinaryDir() + "/golden-" + name;
  headless::SavePixelsPng(base + "-actual.png", frame.data(), kWidth, kHeight);
  headless::SavePixelsPng(base + "-expected.png", expected.data(), kWidth, kHeight);
  headless::SavePixelsPng(base + "-diff.png", diff.data(), kWidth, kHeight);
  return ::testing::AssertionFailure() << differing << " pixels differ from " << expectedPath
                                       << "; see " << base << "-{actual,expected,diff}.png";
}

}  // namespace golden
