// The picture scaler: taps computed once per output size, a horizontal pass per source row into
// 16-bit channels, a vertical pass per output row; plain, SSSE3, AVX2 and AVX-512 forms of both.
#include "platform/core/scaler.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace core {
namespace {

constexpr int kChannels = 4;
constexpr uint32_t kUnit = 65536;   // weights are 16-bit fractions of this
constexpr uint32_t kAlmostUnit = 65535;

// The groups of outputs that a vector path scales, with their tables. Many sizes repeat their
// taps every few groups (1024 to 1440 every 45 outputs), so the tables hold the groups up to
// `kept` only, and a group past that takes the tables of the one `period` groups before it: short
// tables stay in the first-level cache while a row is scaled.
struct GroupTable {
  const int32_t* base;  // first source pixel of each group's window, for every group
  // From a source pixel to the same one in the next row, in bytes: the passes ask for the next
  // row's pixels while scaling this one, since the processor's own prefetching stops at each
  // page and the picture comes from memory.
  std::ptrdiff_t nextRow;
  int groups;
  int kept;
  int period;
  const uint8_t* firstOrder;  // per kept group: the window byte of each output channel
  const uint8_t* nextOrder;
  const uint16_t* firstWeight;  // per kept group: the weight of each output channel
  const uint16_t* nextWeight;
};

// Asks for the next source row's pixels under group g, while this row is scaled.
inline void PrefetchNextRow(const uint32_t* row, const GroupTable& table, int g) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(row + table.base[g]) +
                                             table.nextRow),
               _MM_HINT_T0);
}

// Weight of a tap's first pixel. A lone pixel (next weight 0) takes 65535 / 65536 of itself,
// which loses less than 1/256 of a level in the 16-bit channels and keeps every weight in 16 bits.
constexpr uint16_t FirstWeight(uint16_t next) {
  return static_cast<uint16_t>(next == 0 ? kAlmostUnit : kUnit - next);
}

// The channel of a pixel times 256, times a 16-bit weight, high half: what the vector paths
// compute with a multiply-high of 16-bit lanes.
constexpr uint32_t WeightedChannel(uint32_t pixel, int channel, uint32_t weight) {
  return ((((pixel >> (8 * channel)) & 0xFFu) << 8) * weight) >> 16;
}

// ---- Plain ---------------------------------------------------------------------------------

void HorizontalPlain(const uint32_t* row, const int32_t* index, const uint16_t* weight,
                     int count, uint16_t* out) {
  for (int i = 0; i < count; ++i) {
    const uint32_t first = row[index[i]];
    const uint32_t next = weight[i] != 0 ? row[index[i] + 1] : 0;
    for (int c = 0; c < kChannels; ++c)
      out[i * kChannels + c] = static_cast<uint16_t>(WeightedChannel(first, c, FirstWeight(weight[i])) +
                                                     WeightedChannel(next, c, weight[i]));
  }
}

// Rounds 16-bit channels (8 fraction bits) back to pixels.
void RoundPlain(const uint16_t* in, int count, uint32_t* out) {
  for (int i = 0; i < count; ++i) {
    uint32_t pixel = 0;
    for (int c = 0; c < kChannels; ++c)
      pixel |= ((static_cast<uint32_t>(in[i * kChannels + c]) + 128) >> 8) << (8 * c);
    out[i] = pixel;
  }
}

// Blends two rows of 16-bit channels with the weight of the second, and rounds to pixels.
void VerticalPlain(const uint16_t* top, const uint16_t* bottom, uint16_t weight, int count,
                   uint32_t* out) {
  const uint32_t topWeight = kUnit - weight;
  for (int i = 0; i < count; ++i) {
    uint32_t pixel = 0;
    for (int c = 0; c < kChannels; ++c) {
      const uint32_t t = top[i * kChannels + c];
      const uint32_t b = bottom[i * kChannels + c];
      pixel |= ((((t * topWeight) >> 16) + ((b * weight) >> 16) + 128) >> 8) << (8 * c);
    }
    out[i] = pixel;
  }
}

// ---- SSE2 (every x86-64 processor) ----------------------------------------------------------

// Output by output, for the parts of a row that the groups do not take (shrinking, the right
// edge): the first pixel and the one after it in one load, unless it is the row's last pixel.
void HorizontalSse2(const uint32_t* row, int sourceWidth, const int32_t* index,
                    const uint16_t* weight, const uint16_t* firstWeight,
                    const uint16_t* nextWeight, int count, uint16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < count; ++i) {
    if (index[i] + 1 >= sourceWidth) {
      HorizontalPlain(row, index + i, weight + i, 1, out + i * kChannels);
      continue;
    }
    const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + index[i]));
    const __m128i weights = _mm_unpacklo_epi64(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(firstWeight + i * kChannels)),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(nextWeight + i * kChannels)));
    const __m128i weighted = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, pair), weights);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i * kChannels),
                     _mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)));
  }
}

// ---- SSSE3 ---------------------------------------------------------------------------------

#define LUMORA_SSSE3 __attribute__((target("ssse3")))

// One group of two outputs: their first and next pixels are among the four source pixels at the
// group's base, and one shuffle each puts their channels straight into the high bytes of 16-bit
// lanes (channel x 256), ready for weighting.
LUMORA_SSSE3 inline __m128i PairSsse3(__m128i window, const uint8_t* firstOrder,
                                      const uint8_t* nextOrder, const uint16_t* firstWeight,
                                      const uint16_t* nextWeight) {
  const __m128i first =
      _mm_shuffle_epi8(window, _mm_loadu_si128(reinterpret_cast<const __m128i*>(firstOrder)));
  const __m128i next =
      _mm_shuffle_epi8(window, _mm_loadu_si128(reinterpret_cast<const __m128i*>(nextOrder)));
  return _mm_add_epi16(
      _mm_mulhi_epu16(first, _mm_loadu_si128(reinterpret_cast<const __m128i*>(firstWeight))),
      _mm_mulhi_epu16(next, _mm_loadu_si128(reinterpret_cast<const __m128i*>(nextWeight))));
}

LUMORA_SSSE3 void HorizontalSsse3(const uint32_t* row, const GroupTable& table, int firstGroup,
                                  uint16_t* out) {
  const GroupTable local = table;  // the stores below could alias it as far as the compiler knows
  int t = firstGroup;
  while (t >= local.kept) t -= local.period;
  for (int g = firstGroup; g < local.groups; ++g) {
    PrefetchNextRow(row, local, g);
    const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + local.base[g]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + g * 2 * kChannels),
                     PairSsse3(window, local.firstOrder + t * 16, local.nextOrder + t * 16,
                               local.firstWeight + t * 2 * kChannels,
                               local.nextWeight + t * 2 * kChannels));
    if (++t == local.kept) t -= local.period;
  }
}

LUMORA_SSSE3 void RoundSsse3(const uint16_t* in, int count, uint32_t* out) {
  const __m128i half = _mm_set1_epi16(128);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const auto* p = reinterpret_cast<const __m128i*>(in + i * kChannels);
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_loadu_si128(p), half), 8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_loadu_si128(p + 1), half), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
  RoundPlain(in + i * kChannels, count - i, out + i);
}

// Eight channels of two rows blended and rounded to 8 bits (in 16-bit lanes).
LUMORA_SSSE3 inline __m128i BlendRowsSsse3(const uint16_t* top, const uint16_t* bottom,
                                           __m128i topWeight, __m128i bottomWeight) {
  const __m128i sum = _mm_add_epi16(
      _mm_mulhi_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top)), topWeight),
      _mm_mulhi_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom)), bottomWeight));
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

LUMORA_SSSE3 void VerticalSsse3(const uint16_t* top, const uint16_t* bottom, uint16_t weight,
                                int count, uint32_t* out) {
  const __m128i topWeight = _mm_set1_epi16(static_cast<short>(kUnit - weight));
  const __m128i bottomWeight = _mm_set1_epi16(static_cast<short>(weight));
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const int o = i * kChannels;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(BlendRowsSsse3(top + o, bottom + o, topWeight, bottomWeight),
                                      BlendRowsSsse3(top + o + 8, bottom + o + 8, topWeight, bottomWeight)));
  }
  VerticalPlain(top + i * kChannels, bottom + i * kChannels, weight, count - i, out + i);
}

#undef LUMORA_SSSE3

// ---- AVX2 ----------------------------------------------------------------------------------

#define LUMORA_AVX2 __attribute__((target("avx2")))

// Two groups of two outputs at once, one in each 128-bit lane (the kept groups and the period
// are even, so a pair never straddles the wrap).
LUMORA_AVX2 void HorizontalAvx2(const uint32_t* row, const GroupTable& table, uint16_t* out) {
  const GroupTable local = table;  // the stores below could alias it as far as the compiler knows
  int g = 0;
  int t = 0;
  for (; g + 2 <= local.groups; g += 2) {
    PrefetchNextRow(row, local, g);
    const __m256i window =
        _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(row + local.base[g + 1]),
                            reinterpret_cast<const __m128i*>(row + local.base[g]));
    const __m256i first = _mm256_shuffle_epi8(
        window, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(local.firstOrder + t * 16)));
    const __m256i next = _mm256_shuffle_epi8(
        window, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(local.nextOrder + t * 16)));
    const auto* fw = reinterpret_cast<const __m256i*>(local.firstWeight + t * 2 * kChannels);
    const auto* nw = reinterpret_cast<const __m256i*>(local.nextWeight + t * 2 * kChannels);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + g * 2 * kChannels),
                        _mm256_add_epi16(_mm256_mulhi_epu16(first, _mm256_loadu_si256(fw)),
                                         _mm256_mulhi_epu16(next, _mm256_loadu_si256(nw))));
    t += 2;
    if (t == local.kept) t -= local.period;
  }
  HorizontalSsse3(row, table, g, out);
}

// Output rows are written past the cache (streaming stores) wherever they are aligned for it:
// the window system reads them next, not the game, and a plain store would first fetch every
// line it fills. Scale ends with a fence, so they are all visible before the picture is handed
// over.
inline bool StreamTo(const uint32_t* out, uintptr_t alignment) {
  return (reinterpret_cast<uintptr_t>(out) & (alignment - 1)) == 0;
}

// 16 channels packed to bytes within lanes come out as pixels 0-1, 4-5, 2-3, 6-7.
LUMORA_AVX2 inline void StorePixels(uint32_t* out, __m256i lo, __m256i hi, bool stream) {
  const __m256i pixels = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
  if (stream) _mm256_stream_si256(reinterpret_cast<__m256i*>(out), pixels);
  else _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pixels);
}

LUMORA_AVX2 void RoundAvx2(const uint16_t* in, int count, uint32_t* out) {
  const __m256i half = _mm256_set1_epi16(128);
  const bool stream = StreamTo(out, 32);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const auto* p = reinterpret_cast<const __m256i*>(in + i * kChannels);
    StorePixels(out + i, _mm256_srli_epi16(_mm256_add_epi16(_mm256_loadu_si256(p), half), 8),
                _mm256_srli_epi16(_mm256_add_epi16(_mm256_loadu_si256(p + 1), half), 8), stream);
  }
  RoundSsse3(in + i * kChannels, count - i, out + i);
}

LUMORA_AVX2 inline __m256i BlendRowsAvx2(const uint16_t* top, const uint16_t* bottom,
                                          __m256i topWeight, __m256i bottomWeight) {
  const __m256i sum = _mm256_add_epi16(
      _mm256_mulhi_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(top)), topWeight),
      _mm256_mulhi_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom)), bottomWeight));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

LUMORA_AVX2 void VerticalAvx2(const uint16_t* top, const uint16_t* bottom, uint16_t weight,
                              int count, uint32_t* out) {
  const __m256i topWeight = _mm256_set1_epi16(static_cast<short>(kUnit - weight));
  const __m256i bottomWeight = _mm256_set1_epi16(static_cast<short>(weight));
  const bool stream = StreamTo(out, 32);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const int o = i * kChannels;
    StorePixels(out + i, BlendRowsAvx2(top + o, bottom + o, topWeight, bottomWeight),
                BlendRowsAvx2(top + o + 16, bottom + o + 16, topWeight, bottomWeight), stream);
  }
  VerticalSsse3(top + i * kChannels, bottom + i * kChannels, weight, count - i, out + i);
}

#undef LUMORA_AVX2

// ---- AVX-512 (byte and word instructions) ------------------------------------------------------

#define LUMORA_AVX512 __attribute__((target("avx512bw,avx512f,avx512vbmi")))

// Groups of eight outputs whose pixels lie among the sixteen source pixels at the group's base:
// one byte permutation each for the first and the next pixels, the low bytes of the 16-bit lanes
// zeroed by the mask.
LUMORA_AVX512 void HorizontalAvx512(const uint32_t* row, const GroupTable& table, uint16_t* out) {
  constexpr __mmask64 kHighBytes = 0xAAAAAAAAAAAAAAAAull;
  const GroupTable local = table;  // the stores below could alias it as far as the compiler knows
  int t = 0;
  for (int g = 0; g < local.groups; ++g) {
    PrefetchNextRow(row, local, g);
    const __m512i window = _mm512_loadu_si512(row + local.base[g]);
    const __m512i first = _mm512_maskz_permutexvar_epi8(
        kHighBytes, _mm512_loadu_si512(local.firstOrder + t * 64), window);
    const __m512i next = _mm512_maskz_permutexvar_epi8(
        kHighBytes, _mm512_loadu_si512(local.nextOrder + t * 64), window);
    const uint16_t* firstWeight = local.firstWeight + t * 8 * kChannels;
    const uint16_t* nextWeight = local.nextWeight + t * 8 * kChannels;
    _mm512_storeu_si512(out + g * 8 * kChannels,
                        _mm512_add_epi16(_mm512_mulhi_epu16(first, _mm512_loadu_si512(firstWeight)),
                                         _mm512_mulhi_epu16(next, _mm512_loadu_si512(nextWeight))));
    if (++t == local.kept) t -= local.period;
  }
}

// 32 channels with 8 fraction bits each (rounding already added) to 16 pixels: one byte
// permutation takes the high byte of every 16-bit lane of lo, then of hi, in order.
LUMORA_AVX512 inline void StorePixels512(uint32_t* out, __m512i lo, __m512i hi, bool stream) {
  const __m512i highBytes = _mm512_set_epi8(
      127, 125, 123, 121, 119, 117, 115, 113, 111, 109, 107, 105, 103, 101, 99, 97, 95, 93, 91, 89,
      87, 85, 83, 81, 79, 77, 75, 73, 71, 69, 67, 65, 63, 61, 59, 57, 55, 53, 51, 49, 47, 45, 43, 41,
      39, 37, 35, 33, 31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1);
  const __m512i pixels = _mm512_permutex2var_epi8(lo, highBytes, hi);
  if (stream) _mm512_stream_si512(reinterpret_cast<__m512i*>(out), pixels);
  else _mm512_storeu_si512(out, pixels);
}

LUMORA_AVX512 void RoundAvx512(const uint16_t* in, int count, uint32_t* out) {
  const __m512i half = _mm512_set1_epi16(128);
  const bool stream = StreamTo(out, 64);
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const uint16_t* p = in + i * kChannels;
    StorePixels512(out + i, _mm512_add_epi16(_mm512_loadu_si512(p), half),
                   _mm512_add_epi16(_mm512_loadu_si512(p + 32), half), stream);
  }
  RoundAvx2(in + i * kChannels, count - i, out + i);
}

LUMORA_AVX512 inline __m512i BlendRowsAvx512(const uint16_t* top, const uint16_t* bottom,
                                             __m512i topWeight, __m512i bottomWeight) {
  const __m512i sum = _mm512_add_epi16(_mm512_mulhi_epu16(_mm512_loadu_si512(top), topWeight),
                                       _mm512_mulhi_epu16(_mm512_loadu_si512(bottom), bottomWeight));
  return _mm512_add_epi16(sum, _mm512_set1_epi16(128));
}

LUMORA_AVX512 void VerticalAvx512(const uint16_t* top, const uint16_t* bottom, uint16_t weight,
                                  int count, uint32_t* out) {
  const __m512i topWeight = _mm512_set1_epi16(static_cast<short>(kUnit - weight));
  const __m512i bottomWeight = _mm512_set1_epi16(static_cast<short>(weight));
  const bool stream = StreamTo(out, 64);
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const int o = i * kChannels;
    StorePixels512(out + i, BlendRowsAvx512(top + o, bottom + o, topWeight, bottomWeight),
                   BlendRowsAvx512(top + o + 32, bottom + o + 32, topWeight, bottomWeight), stream);
  }
  VerticalAvx2(top + i * kChannels, bottom + i * kChannels, weight, count - i, out + i);
}

#undef LUMORA_AVX512

// ---- Path selection ------------------------------------------------------------------------

bool CpuHasAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512f") != 0 &&
         __builtin_cpu_supports("avx512vbmi") != 0;
}

bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}

bool CpuHasSsse3() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") != 0;
}

ScalePath& CurrentPath() {
  static ScalePath path = CpuHasAvx512()  ? ScalePath::Avx512
                          : CpuHasAvx2()    ? ScalePath::Avx2
                          : CpuHasSsse3() ? ScalePath::Ssse3
                                          : ScalePath::Plain;
  return path;
}

}  // namespace

bool ScalePathAvailable(ScalePath path) {
  switch (path) {
    case ScalePath::Plain: return true;
    case ScalePath::Ssse3: return CpuHasSsse3();
    case ScalePath::Avx2: return CpuHasAvx2();
    case ScalePath::Avx512: return CpuHasAvx512();
  }
  return false;
}

ScalePath ActiveScalePath() { return CurrentPath(); }

void SetScalePath(ScalePath path) {
  if (ScalePathAvailable(path)) CurrentPath() = path;
}

ScreenRect Letterbox(int width, int height, int sourceWidth, int sourceHeight) {
  if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return {};
  const long long byHeight = static_cast<long long>(height) * sourceWidth;
  const long long byWidth = static_cast<long long>(width) * sourceHeight;
  ScreenRect rect{0, 0, width, height};
  if (byHeight < byWidth) {
    rect.w = static_cast<int>(byHeight / sourceHeight);
  } else {
    rect.h = static_cast<int>(byWidth / sourceWidth);
  }
  rect.x = (width - rect.w) / 2;
  rect.y = (height - rect.h) / 2;
  return rect;
}

int SharpFactor(int sourceWidth, int sourceHeight, int width, int height) {
  if (sourceWidth <= 0 || sourceHeight <= 0) return 1;
  const int factor = std::min(width / sourceWidth, height / sourceHeight);
  return factor >= 2 ? factor : 1;
}

ScaleTaps MakeScaleTaps(int source, int output, int factor) {
  ScaleTaps taps;
  if (source <= 0 || output <= 0) return taps;
  factor = std::max(factor, 1);
  taps.index.resize(output);
  taps.weight.resize(output);
  // Pixel centres: output pixel i sits at (i + 0.5) x repeated / output - 0.5 of the source
  // repeated `factor` times; the two repeated pixels around it are mixed linearly.
  const long long repeated = static_cast<long long>(source) * factor;
  for (int i = 0; i < output; ++i) {
    // In units of 1 / (2 x output) repeated pixels, exactly.
    const long long position = (2LL * i + 1) * repeated - output;
    long long left = 0;
    long long fraction = 0;  // of 2 x output
    if (position > 0) {
      left = position / (2LL * output);
      fraction = position % (2LL * output);
    }
    if (left >= repeated - 1) {
      left = repeated - 1;
      fraction = 0;
    }
    const auto first = static_cast<int32_t>(left / factor);
    const auto next = static_cast<int32_t>((left + 1) / factor);
    long long weight = 0;
    if (next != first && fraction != 0)
      weight = std::min<long long>((fraction * kUnit + output) / (2LL * output), kAlmostUnit);
    taps.index[i] = first;
    taps.weight[i] = static_cast<uint16_t>(weight);
  }
  return taps;
}

void Scaler::Prepare(int sourceWidth, int sourceHeight, int width, int height) {
  sourceWidth_ = sourceWidth;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  const int factor = SharpFactor(sourceWidth, sourceHeight, width_, height_);
  columns_ = MakeScaleTaps(sourceWidth, width_, factor);
  rows_ = MakeScaleTaps(sourceHeight, height_, factor);
  for (auto& row : scaled_) row.assign(static_cast<size_t>(width_) * kChannels + 32, 0);
  scaledRow_[0] = scaledRow_[1] = -1;

  firstWeight_.resize(static_cast<size_t>(width_) * kChannels);
  nextWeight_.resize(firstWeight_.size());
  for (int i = 0; i < width_; ++i)
    for (int c = 0; c < kChannels; ++c) {
      firstWeight_[i * kChannels + c] = FirstWeight(columns_.weight[i]);
      nextWeight_[i * kChannels + c] = columns_.weight[i];
    }

  // The leading groups of outputs whose pixels lie in one window of source pixels (every group
  // when enlarging, but those near the right edge, where the window would pass the row's end).
  // Each output channel's 16-bit lane takes the channel's byte from the window into its high
  // byte; the low byte is zeroed (0x80 for a shuffle, masked for a permutation). An output with
  // a next weight of 0 takes its first pixel again, which that weight cancels.
  path_ = ActiveScalePath();
  const int group = path_ == ScalePath::Avx512 ? 8 : 2;
  const int window = group == 8 ? 16 : 4;
  groupSize_ = group;
  groupBase_.clear();
  firstOrder_.clear();
  nextOrder_.clear();
  groupFirstWeight_.clear();
  groupNextWeight_.clear();
  for (int g = 0; g < width_ / group && sourceWidth >= window; ++g) {
    const int base = columns_.index[g * group];
    const int last = g * group + group - 1;
    if (base + window > sourceWidth ||
        columns_.index[last] + (columns_.weight[last] != 0 ? 1 : 0) - base >= window)
      break;
    groupBase_.push_back(base);
    for (int o = g * group; o < g * group + group; ++o) {
      const int first = columns_.index[o] - base;
      const int next = columns_.weight[o] != 0 ? first + 1 : first;
      for (int c = 0; c < kChannels; ++c) {
        firstOrder_.push_back(0x80);
        firstOrder_.push_back(static_cast<uint8_t>(first * 4 + c));
        nextOrder_.push_back(0x80);
        nextOrder_.push_back(static_cast<uint8_t>(next * 4 + c));
        groupFirstWeight_.push_back(firstWeight_[o * kChannels + c]);
        groupNextWeight_.push_back(nextWeight_[o * kChannels + c]);
      }
    }
  }
  // The taps of n outputs from m source pixels (whole factor included) repeat every
  // n / gcd(n, m x factor) outputs, but near the left edge, where they are clamped; in groups, a
  // whole number of them, even for the paired path.
  const int groups = static_cast<int>(groupBase_.size());
  const int repeatEvery =
      static_cast<int>(width_ / std::gcd<long long>(width_, static_cast<long long>(sourceWidth) * factor));
  const int period = std::lcm(repeatEvery, group == 2 ? 4 : group) / group;
  const size_t orderBytes = static_cast<size_t>(group) * kChannels * 2;
  const size_t weights = static_cast<size_t>(group) * kChannels;
  const auto sameTables = [&](int a, int b) {
    const auto same = [](const auto& v, size_t n, int x, int y) {
      return std::equal(v.begin() + x * n, v.begin() + (x + 1) * n, v.begin() + y * n);
    };
    return same(firstOrder_, orderBytes, a, b) && same(nextOrder_, orderBytes, a, b) &&
           same(groupFirstWeight_, weights, a, b) && same(groupNextWeight_, weights, a, b);
  };
  groupKept_ = groups;
  groupPeriod_ = std::max(groups, 1);
  for (int head = 0; head <= 4; head += 2) {
    if (head + period >= groups) break;
    bool periodic = true;
    for (int g = head + period; periodic && g < groups; ++g) periodic = sameTables(g, g - period);
    if (periodic) {
      groupKept_ = head + period;
      groupPeriod_ = period;
      break;
    }
  }
  firstOrder_.resize(groupKept_ * orderBytes);
  nextOrder_.resize(groupKept_ * orderBytes);
  groupFirstWeight_.resize(groupKept_ * weights);
  groupNextWeight_.resize(groupKept_ * weights);
}

// Source row `row` scaled horizontally, made once per frame: consecutive rows alternate
// between the two buffers, so the pair an output row blends is always at hand.
const uint16_t* Scaler::ScaledSourceRow(const uint32_t* source, int sourcePitch, int row) {
  const int slot = row & 1;
  uint16_t* out = scaled_[slot].data();
  if (scaledRow_[slot] == row) return out;
  scaledRow_[slot] = row;
  const auto* pixels = reinterpret_cast<const uint32_t*>(
      reinterpret_cast<const uint8_t*>(source) + static_cast<std::ptrdiff_t>(row) * sourcePitch);
  if (path_ == ScalePath::Plain) {
    HorizontalPlain(pixels, columns_.index.data(), columns_.weight.data(), width_, out);
    return out;
  }
  const GroupTable table{groupBase_.data(),       sourcePitch,
                         static_cast<int>(groupBase_.size()),
                         groupKept_,               groupPeriod_,
                         firstOrder_.data(),       nextOrder_.data(),
                         groupFirstWeight_.data(), groupNextWeight_.data()};
  if (path_ == ScalePath::Avx512) HorizontalAvx512(pixels, table, out);
  else if (path_ == ScalePath::Avx2) HorizontalAvx2(pixels, table, out);
  else HorizontalSsse3(pixels, table, 0, out);
  const int groups = table.groups;
  const int done = groups * groupSize_;
  HorizontalSse2(pixels, sourceWidth_, columns_.index.data() + done, columns_.weight.data() + done,
                 firstWeight_.data() + done * kChannels, nextWeight_.data() + done * kChannels,
                 width_ - done, out + done * kChannels);
  return out;
}

void Scaler::Scale(const uint32_t* source, int sourcePitch, uint32_t* target, int targetPitch) {
  // Rows scaled in an earlier frame are stale.
  scaledRow_[0] = scaledRow_[1] = -1;
  const ScalePath path = path_;
  auto* out = reinterpret_cast<uint8_t*>(target);
  for (int y = 0; y < height_; ++y, out += targetPitch) {
    const int row = rows_.index[y];
    const uint16_t weight = rows_.weight[y];
    auto* pixels = reinterpret_cast<uint32_t*>(out);
    // A row repeated by the whole factor is rounded again from its 16-bit row, which is still
    // in the cache, rather than copied from the output row above: that one went past the cache
    // and would be read back from memory.
    const uint16_t* top = ScaledSourceRow(source, sourcePitch, row);
    if (weight == 0) {
      if (path == ScalePath::Avx512) RoundAvx512(top, width_, pixels);
      else if (path == ScalePath::Avx2) RoundAvx2(top, width_, pixels);
      else if (path == ScalePath::Ssse3) RoundSsse3(top, width_, pixels);
      else RoundPlain(top, width_, pixels);
      continue;
    }
    const uint16_t* bottom = ScaledSourceRow(source, sourcePitch, row + 1);
    if (path == ScalePath::Avx512) VerticalAvx512(top, bottom, weight, width_, pixels);
    else if (path == ScalePath::Avx2) VerticalAvx2(top, bottom, weight, width_, pixels);
    else if (path == ScalePath::Ssse3) VerticalSsse3(top, bottom, weight, width_, pixels);
    else VerticalPlain(top, bottom, weight, width_, pixels);
  }
  _mm_sfence();  // the streamed rows are written before anyone is told of them
}

}  // namespace core
