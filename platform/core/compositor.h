// The software compositor: the exact quad blend, the drawing form derived from a sprite's
// pixels, and the composition of a batch of quads onto the framebuffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace core {

// The blend, per colour channel, with pixel alpha p and quad alpha q (both 0..255):
//   A = p x q (0..kFullCoverage)
//   result = (src x A + dst x (kFullCoverage - A) + kFullCoverage / 2) / kFullCoverage
// in integers, which is a x src + (1 - a) x dst with a = (p / 255)(q / 255), rounded to
// nearest (kFullCoverage is odd, so no value lies half-way). Every drawing path gives exactly
// this; the fast ones use the equal form (src x k + dst x (255 - k) + 127) / 255 whenever
// p or q is 255 (k is then the other one), which fits 16-bit lanes.
constexpr uint32_t kOpaque = 255;
constexpr uint32_t kFullCoverage = kOpaque * kOpaque;

constexpr uint32_t BlendChannel(uint32_t src, uint32_t dst, uint32_t pixelAlpha,
                                uint32_t quadAlpha) {
  const uint32_t a = pixelAlpha * quadAlpha;
  return (src * a + dst * (kFullCoverage - a) + kFullCoverage / 2) / kFullCoverage;
}

// A framebuffer pixel blended with a sprite pixel (both 0xAARRGGBB order; the sprite's top
// byte is its alpha). The destination's top byte is kept.
constexpr uint32_t BlendPixel(uint32_t src, uint32_t dst, uint32_t quadAlpha) {
  const uint32_t p = src >> 24;
  uint32_t out = dst & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    out |= BlendChannel((src >> shift) & 0xFFu, (dst >> shift) & 0xFFu, p, quadAlpha) << shift;
  return out;
}

// Which implementation composes: the plain per-pixel loop of the definition above, or the
// vectorised paths (SSE2 on every x86-64, AVX2 where the processor has it). Auto picks the
// fastest available once, at start.
enum class BlendPath { Reference, Sse2, Avx2 };
bool BlendPathAvailable(BlendPath path);
BlendPath ActiveBlendPath();
void SetBlendPath(BlendPath path);  // an unavailable path is ignored

// How a sprite's alpha is made, decided when its drawing form is built.
enum class AlphaShape : uint8_t {
  Invisible,  // every pixel alpha 0
  Opaque,     // every pixel alpha 255
  Constant,   // every pixel the same alpha between (clouds: 128)
  Mixed,      // anything else: drawn along its runs
};

// A horizontal run of a sprite row that is not fully transparent; `opaque` when every pixel
// of it has alpha 255.
struct AlphaRun {
  uint16_t x0;
  uint16_t x1;
  bool opaque;
};

// The drawing form of a sprite, derived from its RGBA pixels whenever they change.
struct SpriteImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, row-major
  AlphaShape shape = AlphaShape::Invisible;
  uint8_t constantAlpha = 0;     // for Constant
  std::vector<uint32_t> overBlack;  // for Constant: each pixel drawn at quad alpha 255 on black
  std::vector<AlphaRun> runs;    // for Mixed: row y's runs are runs[rowRuns[y] .. rowRuns[y+1])
  std::vector<uint32_t> rowRuns;
};

// Builds the drawing form from width x height RGBA pixels (R, G, B, A bytes).
void BuildSpriteImage(const uint8_t* rgba, int width, int height, SpriteImage& out);

// One queued DrawQuad: the sprite's top-left at (x, y), quad alpha 0..255.
struct QuadDraw {
  const SpriteImage* image;
  int x;
  int y;
  int alpha;
};

// Blends the quads in order onto the kScreenWidth x kScreenHeight framebuffer, clipped, with
// the active path; with clearPixel set the framebuffer is first filled with it. The fast paths
// work row by row, each row through every quad of the batch, fold the fill into the first pass
// over a row, and blend consecutive uniform-alpha layers (clouds, panel) in one pass: the
// result equals filling and then drawing the quads one after another.
// Framebuffer pixels keep 0 in their top byte; a pixel copied from a sprite gets 0 there.
void ComposeQuads(uint32_t* framebuffer, const QuadDraw* draws, size_t count,
                  const uint32_t* clearPixel);

// Row primitives of the fast paths, exposed for the exactness tests. dst and src in
// 0xAARRGGBB order; the destination's top byte is kept.
// dst = (src x k + dst x (255 - k) + 127) / 255 per channel.
void BlendRowUniform(BlendPath path, uint32_t* dst, const uint32_t* src, int count, int k);
// The same with k = each source pixel's alpha.
void BlendRowPixelAlpha(BlendPath path, uint32_t* dst, const uint32_t* src, int count);
// The definition itself (BlendPixel) for quad alpha 0..255, whatever the pixels' alpha.
void BlendRowGeneral(BlendPath path, uint32_t* dst, const uint32_t* src, int count, int alpha);

// One uniform-alpha layer of a fused pass: its pixels under the span and its k.
struct UniformLayer {
  const uint32_t* src;
  int k;
};
// Blends the layers in order over count pixels of dst in one pass.
void BlendRowLayers(BlendPath path, uint32_t* dst, int count, const UniformLayer* layers,
                    int layerCount);

}  // namespace core
