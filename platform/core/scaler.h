// Scaling of the 1024 x 768 picture to the screen on the processor: where the picture lands in
// a window (centred, aspect kept), and a separable linear filter whose taps are computed once
// per output size. From factor 2 up the picture is first enlarged by the largest whole factor
// by pixel repetition, then linearly for the rest, so that text stays crisp on large screens.
#pragma once

#include <cstdint>
#include <vector>

namespace core {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const ScreenRect&) const = default;
};

// The largest rectangle of sourceWidth:sourceHeight inside width x height, centred (the rest is
// the black bars). Empty when either size is not positive.
ScreenRect Letterbox(int width, int height, int sourceWidth, int sourceHeight);

// The whole factor by which a source of that size is repeated before the linear part: the
// largest k with k x source inside the output on both axes, or 1 below factor 2.
int SharpFactor(int sourceWidth, int sourceHeight, int width, int height);

// One axis of the filter. Output pixel i is (first[i] x (65536 - weight[i]) + next x weight[i])
// / 65536, where first is source pixel index[i] and next the one after it; a weight of 0 takes
// the first pixel alone and never reads the next one.
struct ScaleTaps {
  std::vector<int32_t> index;
  std::vector<uint16_t> weight;
};

// The taps of one axis: `source` pixels to `output` pixels, whole factor `factor` first.
ScaleTaps MakeScaleTaps(int source, int output, int factor);

// Which implementation scales: the plain integer loops, or the vectorised ones (SSSE3, AVX2,
// AVX-512 with byte permutations), all giving the same pixels. The fastest available is chosen
// once, at start.
enum class ScalePath { Plain, Ssse3, Avx2, Avx512 };
bool ScalePathAvailable(ScalePath path);
ScalePath ActiveScalePath();
void SetScalePath(ScalePath path);  // an unavailable path is ignored

// A prepared scaling of a sourceWidth x sourceHeight picture of 0x00RRGGBB pixels to
// width x height. Prepare once per output size; Scale then writes every output pixel.
class Scaler {
 public:
  void Prepare(int sourceWidth, int sourceHeight, int width, int height);

  // Scales the picture (sourcePitch bytes per row) into the output rows at `target`
  // (targetPitch bytes per row, width x height 32-bit pixels).
  void Scale(const uint32_t* source, int sourcePitch, uint32_t* target, int targetPitch);

 private:
  const uint16_t* ScaledSourceRow(const uint32_t* source, int sourcePitch, int row);

  int sourceWidth_ = 0;
  int width_ = 0;
  int height_ = 0;
  ScaleTaps columns_;
  ScaleTaps rows_;
  ScalePath path_ = ScalePath::Plain;  // the path taken when prepared
  // The vector paths take the leading part of a row in groups of outputs (2, or 8 on AVX-512)
  // whose pixels lie in a window of source pixels (4, or 16) at the group's base; per output
  // channel, the window bytes its first and its next pixel take (16-bit lanes, high byte).
  // Tables are kept for the first groupKept_ groups; later groups repeat those groupPeriod_
  // before them.
  int groupSize_ = 2;
  int groupKept_ = 0;
  int groupPeriod_ = 1;
  std::vector<int32_t> groupBase_;
  std::vector<uint8_t> firstOrder_;
  std::vector<uint8_t> nextOrder_;
  std::vector<uint16_t> groupFirstWeight_;
  std::vector<uint16_t> groupNextWeight_;
  // Per output pixel and channel, 16-bit weights of the first and the next pixel.
  std::vector<uint16_t> firstWeight_;
  std::vector<uint16_t> nextWeight_;
  // Two horizontally scaled source rows, 16 bits per channel (8 fraction bits).
  std::vector<uint16_t> scaled_[2];
  int scaledRow_[2] = {-1, -1};
};

}  // namespace core
