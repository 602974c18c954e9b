// PNG decoding from memory into 8-bit RGBA, for the sprites.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace core {

// Largest picture side and pixel count a sprite may have; larger images are refused before any
// pixel memory is taken (a hostile header cannot make us allocate gigabytes).
constexpr int kMaxSpriteSide = 8192;
constexpr int64_t kMaxSpritePixels = int64_t{4096} * 4096;

// A decoded picture: width x height pixels, 4 bytes each (R, G, B, A), row-major.
struct DecodedPng {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;  // the file carries alpha (an alpha channel or a tRNS chunk)
  std::vector<uint8_t> rgba;
};

// Decodes any valid PNG (every colour type and bit depth, interlaced or not) without colour
// management: palette and grey expand to RGB, 16-bit samples scale to 8 bits, a missing alpha
// becomes 255. Returns false (out left empty) for corrupt, truncated or oversized data.
bool DecodePng(const uint8_t* data, size_t size, DecodedPng& out);

}  // namespace core
