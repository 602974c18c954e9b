// The software compositor: exact blending of sprites onto the framebuffer, vectorised with SSE2
// everywhere and AVX2 where the processor has it (chosen at run time).
#include "platform/core/compositor.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/core/display_state.h"

namespace core {
namespace {

constexpr uint32_t kTopByte = 0xFF000000u;
constexpr uint32_t kColourBytes = 0x00FFFFFFu;
constexpr int kHalfDivisor = 127;        // round(n / 255) = (n + 127) / 255 for n <= 255 * 255
constexpr uint16_t kDivide255 = 0x8081;  // (n + 127) / 255 == ((n + 127) * 0x8081) >> 23
constexpr int kDivide255Shift = 7;       // after the high 16 bits of the product
constexpr int kMaxFusedLayers = 4;       // layers blended per pass of one kernel
constexpr size_t kMaxLayerGroup = 32;    // consecutive uniform quads fused within one row
constexpr int kMinGap = 4;               // shorter transparent gaps are blended, not skipped
constexpr int kMinOpaqueRun = 16;        // shorter opaque stretches stay in a blended run
// The fused layers read whole pictures once a frame, far more than the caches keep from one
// frame to the next, and the processor's own prefetching stops at every 4 KB page: each pass
// asks for the pixels this far ahead (one screen row) in each of its streams.
constexpr int kPrefetchAhead = 1024;

// ---- Scalar forms ------------------------------------------------------------------------

// The uniform form: (s k + d (255 - k) + 127) / 255 per channel, destination top byte kept.
inline uint32_t BlendUniformPixel(uint32_t s, uint32_t d, uint32_t k) {
  uint32_t out = d & kTopByte;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t sc = (s >> shift) & 0xFFu;
    const uint32_t dc = (d >> shift) & 0xFFu;
    out |= ((sc * k + dc * (kOpaque - k) + kHalfDivisor) / kOpaque) << shift;
  }
  return out;
}

// Where a fused pass takes the pixels under its first layer from.
enum class Base {
  Dst,    // the framebuffer as it is
  Fill,   // a pending clear's colour: the framebuffer is not read
  Copy,   // a source's colours (an opaque layer at k 255, or a picture over black)
};

// Asks for the line holding the pixel `ahead` pixels past p of every stream of a fused pass.
template <int N, Base B>
inline void PrefetchLayers(const uint32_t* dst, const uint32_t* base, const uint32_t* const* src,
                           int i) {
  // An address, not a pointer into the picture: near its end it lies past it, which a
  // prefetch may (it never faults).
  const auto ahead = [i](const uint32_t* p) {
    return reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p + i) +
                                         kPrefetchAhead * sizeof(uint32_t));
  };
  if constexpr (B == Base::Dst) _mm_prefetch(ahead(dst), _MM_HINT_T0);
  if constexpr (B == Base::Copy) _mm_prefetch(ahead(base), _MM_HINT_T0);
  for (int j = 0; j < N; ++j) _mm_prefetch(ahead(src[j]), _MM_HINT_T0);
}

// The pixel under the layers at position i.
template <Base B>
inline uint32_t BasePixel(const uint32_t* dst, const uint32_t* base, uint32_t fill, int i) {
  if constexpr (B == Base::Dst) return dst[i];
  if constexpr (B == Base::Fill) return fill;
  return base[i] & kColourBytes;
}

template <Base B>
void LayersScalar(uint32_t* dst, int count, const uint32_t* base, uint32_t fill,
                  const UniformLayer* layers, int layerCount) {
  for (int i = 0; i < count; ++i) {
    uint32_t d = BasePixel<B>(dst, base, fill, i);
    for (int j = 0; j < layerCount; ++j)
      d = BlendUniformPixel(layers[j].src[i], d, static_cast<uint32_t>(layers[j].k));
    dst[i] = d;
  }
}

void PixelAlphaScalar(uint32_t* dst, const uint32_t* src, int count) {
  for (int i = 0; i < count; ++i) dst[i] = BlendUniformPixel(src[i], dst[i], src[i] >> 24);
}

void GeneralScalar(uint32_t* dst, const uint32_t* src, int count, int alpha) {
  const auto quadAlpha = static_cast<uint32_t>(alpha);
  for (int i = 0; i < count; ++i) {
    const uint32_t pixelAlpha = src[i] >> 24;
    if (pixelAlpha == 0) continue;
    dst[i] = pixelAlpha == kOpaque ? BlendUniformPixel(src[i], dst[i], quadAlpha)
                                   : BlendPixel(src[i], dst[i], quadAlpha);
  }
}

// The general blend in single-precision lanes. Every quantity is an integer below 2^24, so
// products and sums are exact; the quotient by kFullCoverage comes from the reciprocal, off by
// at most one, and the remainder (also exact) corrects it.
constexpr float kFullCoverageF = static_cast<float>(kFullCoverage);
constexpr float kHalfCoverageF = static_cast<float>(kFullCoverage / 2);
constexpr float kInverseCoverage = 1.0f / kFullCoverageF;

// ---- SSE2: four pixels per step, eight 16-bit lanes per half -----------------------------

// n = s k + d ik stays below 65536 since k + ik = 255; the top-byte lane has k 0 and ik 255,
// which returns the destination's top byte unchanged.
inline __m128i Blend16Sse2(__m128i d, __m128i s, __m128i k, __m128i ik) {
  const __m128i n = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, k), _mm_mullo_epi16(d, ik)),
                                  _mm_set1_epi16(kHalfDivisor));
  return _mm_srli_epi16(_mm_mulhi_epu16(n, _mm_set1_epi16(static_cast<short>(kDivide255))),
                        kDivide255Shift);
}

inline __m128i UniformKSse2(int k) {
  const auto v = static_cast<short>(k);
  return _mm_setr_epi16(v, v, v, 0, v, v, v, 0);
}

inline __m128i UniformInverseKSse2(int k) {
  const auto v = static_cast<short>(kOpaque - static_cast<uint32_t>(k));
  const auto full = static_cast<short>(kOpaque);
  return _mm_setr_epi16(v, v, v, full, v, v, v, full);
}

template <int N, Base B>
void LayersSse2(uint32_t* dst, int count, const uint32_t* base, uint32_t fill,
                const UniformLayer* layers) {
  __m128i k[N > 0 ? N : 1];
  __m128i ik[N > 0 ? N : 1];
  const uint32_t* src[N > 0 ? N : 1];
  for (int j = 0; j < N; ++j) {
    k[j] = UniformKSse2(layers[j].k);
    ik[j] = UniformInverseKSse2(layers[j].k);
    src[j] = layers[j].src;
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i fillVector = _mm_set1_epi32(static_cast<int>(fill));
  const __m128i colours = _mm_set1_epi32(static_cast<int>(kColourBytes));
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    if ((i & 15) == 0) PrefetchLayers<N, B>(dst, base, src, i);
    __m128i d;
    if constexpr (B == Base::Dst) d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    if constexpr (B == Base::Fill) d = fillVector;
    if constexpr (B == Base::Copy)
      d = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i)), colours);
    if constexpr (N > 0) {
      __m128i lo = _mm_unpacklo_epi8(d, zero);
      __m128i hi = _mm_unpackhi_epi8(d, zero);
      for (int j = 0; j < N; ++j) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src[j] + i));
        lo = Blend16Sse2(lo, _mm_unpacklo_epi8(s, zero), k[j], ik[j]);
        hi = Blend16Sse2(hi, _mm_unpackhi_epi8(s, zero), k[j], ik[j]);
      }
      d = _mm_packus_epi16(lo, hi);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), d);
  }
  if (i < count) {
    UniformLayer rest[N > 0 ? N : 1];
    for (int j = 0; j < N; ++j) rest[j] = {src[j] + i, layers[j].k};
    LayersScalar<B>(dst + i, count - i, base == nullptr ? nullptr : base + i, fill, rest, N);
  }
}

// k per pixel from its alpha, in the three colour lanes; the top-byte lane keeps dst.
inline void PixelAlphaKSse2(__m128i s16, __m128i& k, __m128i& ik) {
  const __m128i colourLanes = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
  const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
  k = _mm_and_si128(alpha, colourLanes);
  ik = _mm_sub_epi16(_mm_set1_epi16(static_cast<short>(kOpaque)), k);
}

void PixelAlphaSse2(uint32_t* dst, const uint32_t* src, int count) {
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i slo = _mm_unpacklo_epi8(s, zero);
    const __m128i shi = _mm_unpackhi_epi8(s, zero);
    __m128i klo, iklo, khi, ikhi;
    PixelAlphaKSse2(slo, klo, iklo);
    PixelAlphaKSse2(shi, khi, ikhi);
    const __m128i lo = Blend16Sse2(_mm_unpacklo_epi8(d, zero), slo, klo, iklo);
    const __m128i hi = Blend16Sse2(_mm_unpackhi_epi8(d, zero), shi, khi, ikhi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
  }
  PixelAlphaScalar(dst + i, src + i, count - i);
}

inline __m128i GeneralChannelSse2(__m128i s, __m128i d, __m128 a, __m128 b, int shift) {
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128 sf = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(s, shift), byte));
  const __m128 df = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(d, shift), byte));
  const __m128 x =
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(sf, a), _mm_mul_ps(df, b)), _mm_set1_ps(kHalfCoverageF));
  __m128i q = _mm_cvttps_epi32(_mm_mul_ps(x, _mm_set1_ps(kInverseCoverage)));
  const __m128 r = _mm_sub_ps(x, _mm_mul_ps(_mm_cvtepi32_ps(q), _mm_set1_ps(kFullCoverageF)));
  q = _mm_sub_epi32(q, _mm_castps_si128(_mm_cmpge_ps(r, _mm_set1_ps(kFullCoverageF))));
  q = _mm_add_epi32(q, _mm_castps_si128(_mm_cmplt_ps(r, _mm_setzero_ps())));
  return _mm_slli_epi32(q, shift);
}

void GeneralSse2(uint32_t* dst, const uint32_t* src, int count, int alpha) {
  const __m128 quadAlpha = _mm_set1_ps(static_cast<float>(alpha));
  const __m128i top = _mm_set1_epi32(static_cast<int>(kTopByte));
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128 a = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(s, 24)), quadAlpha);
    const __m128 b = _mm_sub_ps(_mm_set1_ps(kFullCoverageF), a);
    __m128i out = _mm_and_si128(d, top);
    out = _mm_or_si128(out, GeneralChannelSse2(s, d, a, b, 0));
    out = _mm_or_si128(out, GeneralChannelSse2(s, d, a, b, 8));
    out = _mm_or_si128(out, GeneralChannelSse2(s, d, a, b, 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
  }
  GeneralScalar(dst + i, src + i, count - i, alpha);
}

// ---- AVX2: eight pixels per step ---------------------------------------------------------

#define LUMORA_AVX2 __attribute__((target("avx2")))

LUMORA_AVX2 inline __m256i Blend16Avx2(__m256i d, __m256i s, __m256i k, __m256i ik) {
  const __m256i n =
      _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s, k), _mm256_mullo_epi16(d, ik)),
                       _mm256_set1_epi16(kHalfDivisor));
  return _mm256_srli_epi16(
      _mm256_mulhi_epu16(n, _mm256_set1_epi16(static_cast<short>(kDivide255))), kDivide255Shift);
}

template <int N, Base B>
LUMORA_AVX2 void LayersAvx2(uint32_t* dst, int count, const uint32_t* base, uint32_t fill,
                            const UniformLayer* layers) {
  __m256i k[N > 0 ? N : 1];
  __m256i ik[N > 0 ? N : 1];
  const uint32_t* src[N > 0 ? N : 1];
  for (int j = 0; j < N; ++j) {
    const auto kv = static_cast<short>(layers[j].k);
    const auto iv = static_cast<short>(kOpaque - static_cast<uint32_t>(layers[j].k));
    const auto full = static_cast<short>(kOpaque);
    k[j] = _mm256_setr_epi16(kv, kv, kv, 0, kv, kv, kv, 0, kv, kv, kv, 0, kv, kv, kv, 0);
    ik[j] = _mm256_setr_epi16(iv, iv, iv, full, iv, iv, iv, full, iv, iv, iv, full, iv, iv, iv,
                              full);
    src[j] = layers[j].src;
  }
  const __m256i zero = _mm256_setzero_si256();
  const __m256i fillVector = _mm256_set1_epi32(static_cast<int>(fill));
  const __m256i colours = _mm256_set1_epi32(static_cast<int>(kColourBytes));
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    if ((i & 15) == 0) PrefetchLayers<N, B>(dst, base, src, i);
    __m256i d;
    if constexpr (B == Base::Dst)
      d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    if constexpr (B == Base::Fill) d = fillVector;
    if constexpr (B == Base::Copy)
      d = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + i)),
                           colours);
    if constexpr (N > 0) {
      __m256i lo = _mm256_unpacklo_epi8(d, zero);
      __m256i hi = _mm256_unpackhi_epi8(d, zero);
      for (int j = 0; j < N; ++j) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src[j] + i));
        lo = Blend16Avx2(lo, _mm256_unpacklo_epi8(s, zero), k[j], ik[j]);
        hi = Blend16Avx2(hi, _mm256_unpackhi_epi8(s, zero), k[j], ik[j]);
      }
      d = _mm256_packus_epi16(lo, hi);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), d);
  }
  if (i < count) {
    UniformLayer rest[N > 0 ? N : 1];
    for (int j = 0; j < N; ++j) rest[j] = {src[j] + i, layers[j].k};
    LayersScalar<B>(dst + i, count - i, base == nullptr ? nullptr : base + i, fill, rest, N);
  }
}

LUMORA_AVX2 inline void PixelAlphaKAvx2(__m256i s16, __m256i& k, __m256i& ik) {
  const __m256i colourLanes =
      _mm256_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0);
  const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xFF), 0xFF);
  k = _mm256_and_si256(alpha, colourLanes);
  ik = _mm256_sub_epi16(_mm256_set1_epi16(static_cast<short>(kOpaque)), k);
}

LUMORA_AVX2 void PixelAlphaAvx2(uint32_t* dst, const uint32_t* src, int count) {
  const __m256i zero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    const __m256i slo = _mm256_unpacklo_epi8(s, zero);
    const __m256i shi = _mm256_unpackhi_epi8(s, zero);
    __m256i klo, iklo, khi, ikhi;
    PixelAlphaKAvx2(slo, klo, iklo);
    PixelAlphaKAvx2(shi, khi, ikhi);
    const __m256i lo = Blend16Avx2(_mm256_unpacklo_epi8(d, zero), slo, klo, iklo);
    const __m256i hi = Blend16Avx2(_mm256_unpackhi_epi8(d, zero), shi, khi, ikhi);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(lo, hi));
  }
  if (i < count) PixelAlphaSse2(dst + i, src + i, count - i);
}

LUMORA_AVX2 inline __m256i GeneralChannelAvx2(__m256i s, __m256i d, __m256 a, __m256 b,
                                              int shift) {
  const __m256i byte = _mm256_set1_epi32(0xFF);
  const __m256 sf = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(s, shift), byte));
  const __m256 df = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(d, shift), byte));
  const __m256 x = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(sf, a), _mm256_mul_ps(df, b)),
                                 _mm256_set1_ps(kHalfCoverageF));
  __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(x, _mm256_set1_ps(kInverseCoverage)));
  const __m256 r =
      _mm256_sub_ps(x, _mm256_mul_ps(_mm256_cvtepi32_ps(q), _mm256_set1_ps(kFullCoverageF)));
  q = _mm256_sub_epi32(
      q, _mm256_castps_si256(_mm256_cmp_ps(r, _mm256_set1_ps(kFullCoverageF), _CMP_GE_OQ)));
  q = _mm256_add_epi32(q, _mm256_castps_si256(_mm256_cmp_ps(r, _mm256_setzero_ps(), _CMP_LT_OQ)));
  return _mm256_slli_epi32(q, shift);
}

LUMORA_AVX2 void GeneralAvx2(uint32_t* dst, const uint32_t* src, int count, int alpha) {
  const __m256 quadAlpha = _mm256_set1_ps(static_cast<float>(alpha));
  const __m256i top = _mm256_set1_epi32(static_cast<int>(kTopByte));
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    const __m256 a = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(s, 24)), quadAlpha);
    const __m256 b = _mm256_sub_ps(_mm256_set1_ps(kFullCoverageF), a);
    __m256i out = _mm256_and_si256(d, top);
    out = _mm256_or_si256(out, GeneralChannelAvx2(s, d, a, b, 0));
    out = _mm256_or_si256(out, GeneralChannelAvx2(s, d, a, b, 8));
    out = _mm256_or_si256(out, GeneralChannelAvx2(s, d, a, b, 16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
  }
  GeneralSse2(dst + i, src + i, count - i, alpha);
}

#undef LUMORA_AVX2

// ---- Path selection ----------------------------------------------------------------------

bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}

BlendPath& CurrentPath() {
  static BlendPath path = CpuHasAvx2() ? BlendPath::Avx2 : BlendPath::Sse2;
  return path;
}

template <int N, Base B>
void LayersOn(BlendPath path, uint32_t* dst, int count, const uint32_t* base, uint32_t fill,
              const UniformLayer* layers) {
  switch (path) {
    case BlendPath::Avx2: LayersAvx2<N, B>(dst, count, base, fill, layers); break;
    case BlendPath::Sse2: LayersSse2<N, B>(dst, count, base, fill, layers); break;
    case BlendPath::Reference: LayersScalar<B>(dst, count, base, fill, layers, N); break;
  }
}

// Up to kMaxFusedLayers layers over the given base in one pass.
template <Base B>
void LayerPass(BlendPath path, uint32_t* dst, int count, const uint32_t* base, uint32_t fill,
               const UniformLayer* layers, int layerCount) {
  switch (layerCount) {
    case 0: LayersOn<0, B>(path, dst, count, base, fill, layers); break;
    case 1: LayersOn<1, B>(path, dst, count, base, fill, layers); break;
    case 2: LayersOn<2, B>(path, dst, count, base, fill, layers); break;
    case 3: LayersOn<3, B>(path, dst, count, base, fill, layers); break;
    default: LayersOn<4, B>(path, dst, count, base, fill, layers); break;
  }
}

// The layers in order over the base: the first pass starts from the base, any further pass
// (more than kMaxFusedLayers layers) from what the previous one wrote.
void BlendLayersFrom(BlendPath path, Base base, uint32_t* dst, int count,
                     const uint32_t* baseSrc, uint32_t fill, const UniformLayer* layers,
                     int layerCount) {
  const int first = std::min(layerCount, kMaxFusedLayers);
  switch (base) {
    case Base::Dst: LayerPass<Base::Dst>(path, dst, count, nullptr, 0, layers, first); break;
    case Base::Fill: LayerPass<Base::Fill>(path, dst, count, nullptr, fill, layers, first); break;
    case Base::Copy: LayerPass<Base::Copy>(path, dst, count, baseSrc, 0, layers, first); break;
  }
  for (int done = first; done < layerCount; done += kMaxFusedLayers)
    LayerPass<Base::Dst>(path, dst, count, nullptr, 0, layers + done,
                         std::min(layerCount - done, kMaxFusedLayers));
}

// ---- Batch composition -------------------------------------------------------------------

// A queued quad after clipping, with the way its rows are blended.
struct Item {
  enum Kind : uint8_t {
    Layer,       // uniform k over the whole rectangle: fused with its neighbours
    PixelAlpha,  // quad alpha 255 over a sprite of mixed alpha: k is each pixel's alpha
    General,     // neither alpha is 255: the definition, pixel by pixel
  };
  const SpriteImage* image;
  int x0, x1, y0, y1;  // clipped screen rectangle, right and bottom excluded
  int spriteX0;        // sprite column under screen column x0
  int spriteY0;        // sprite row under screen row y0
  int alpha;
  Kind kind;
  int k;

  const uint32_t* Row(int y) const {
    return image->pixels.data() + static_cast<size_t>(spriteY0 + (y - y0)) * image->width;
  }
  // Pixel under screen column x of row y.
  const uint32_t* At(int x, int y) const { return Row(y) + spriteX0 + (x - x0); }
};

bool PrepareItem(const QuadDraw& draw, Item& item) {
  const SpriteImage* image = draw.image;
  if (image == nullptr || image->width <= 0 || image->height <= 0) return false;
  const int alpha = std::clamp(draw.alpha, 0, static_cast<int>(kOpaque));
  if (alpha == 0 || image->shape == AlphaShape::Invisible) return false;
  const int64_t x0 = std::max<int64_t>(draw.x, 0);
  const int64_t y0 = std::max<int64_t>(draw.y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{draw.x} + image->width, kScreenWidth);
  const int64_t y1 = std::min<int64_t>(int64_t{draw.y} + image->height, kScreenHeight);
  if (x0 >= x1 || y0 >= y1) return false;
  item.image = image;
  item.x0 = static_cast<int>(x0);
  item.x1 = static_cast<int>(x1);
  item.y0 = static_cast<int>(y0);
  item.y1 = static_cast<int>(y1);
  item.spriteX0 = static_cast<int>(x0 - draw.x);
  item.spriteY0 = static_cast<int>(y0 - draw.y);
  item.alpha = alpha;
  item.k = alpha;
  const bool fullQuad = alpha == static_cast<int>(kOpaque);
  switch (image->shape) {
    case AlphaShape::Opaque: item.kind = Item::Layer; break;
    case AlphaShape::Constant:
      item.kind = fullQuad ? Item::Layer : Item::General;
      item.k = image->constantAlpha;
      break;
    default: item.kind = fullQuad ? Item::PixelAlpha : Item::General; break;
  }
  return true;
}

void GeneralSpan(BlendPath path, uint32_t* dst, const uint32_t* src, int count, int alpha) {
  switch (path) {
    case BlendPath::Avx2: GeneralAvx2(dst, src, count, alpha); break;
    case BlendPath::Sse2: GeneralSse2(dst, src, count, alpha); break;
    case BlendPath::Reference: GeneralScalar(dst, src, count, alpha); break;
  }
}

// One row of a sprite drawn along its runs (mixed alpha) or whole (constant alpha, General).
void DrawItemRow(BlendPath path, uint32_t* row, int y, const Item& item) {
  const SpriteImage& image = *item.image;
  const uint32_t* spriteRow = item.Row(y);
  const int spriteX1 = item.spriteX0 + (item.x1 - item.x0);
  // Screen column of sprite column sx.
  const int toScreen = item.x0 - item.spriteX0;
  if (image.shape != AlphaShape::Mixed) {
    GeneralSpan(path, row + item.x0, spriteRow + item.spriteX0, item.x1 - item.x0, item.alpha);
    return;
  }
  const int sy = item.spriteY0 + (y - item.y0);
  for (uint32_t r = image.rowRuns[sy]; r < image.rowRuns[sy + 1]; ++r) {
    const AlphaRun& run = image.runs[r];
    const int a = std::max<int>(run.x0, item.spriteX0);
    const int b = std::min<int>(run.x1, spriteX1);
    if (a >= b) continue;
    uint32_t* dst = row + a + toScreen;
    const uint32_t* src = spriteRow + a;
    if (item.kind == Item::General) {
      GeneralSpan(path, dst, src, b - a, item.alpha);
    } else if (run.opaque) {
      for (int i = 0; i < b - a; ++i) dst[i] = src[i] & kColourBytes;
    } else if (path == BlendPath::Avx2) {
      PixelAlphaAvx2(dst, src, b - a);
    } else {
      PixelAlphaSse2(dst, src, b - a);
    }
  }
}

// Consecutive uniform quads over one row: the row is cut where any of them starts or ends, and
// each piece gets the stack of layers over it in one pass. A layer drawn at k 255 hides what
// lies under it, so the pass starts from its pixels. On a row still to be cleared (fill set)
// the pass starts from the clear colour instead of reading the framebuffer, and a picture of
// constant alpha drawn first over black starts from its over-black copy.
void DrawLayerGroup(BlendPath path, uint32_t* row, int y, const Item* const* group,
                    size_t groupSize, const uint32_t* fill) {
  std::array<int, 2 * kMaxLayerGroup + 2> cuts;
  size_t cutCount = 0;
  if (fill != nullptr) {
    cuts[cutCount++] = 0;
    cuts[cutCount++] = kScreenWidth;
  }
  for (size_t g = 0; g < groupSize; ++g) {
    cuts[cutCount++] = group[g]->x0;
    cuts[cutCount++] = group[g]->x1;
  }
  const auto cutsEnd = cuts.begin() + static_cast<ptrdiff_t>(cutCount);
  std::sort(cuts.begin(), cutsEnd);
  cutCount = static_cast<size_t>(std::unique(cuts.begin(), cutsEnd) - cuts.begin());
  std::array<UniformLayer, kMaxLayerGroup> stack;
  std::array<const Item*, kMaxLayerGroup> stackItems;
  for (size_t c = 0; c + 1 < cutCount; ++c) {
    const int a = cuts[c];
    const int b = cuts[c + 1];
    size_t depth = 0;
    size_t first = 0;
    for (size_t g = 0; g < groupSize; ++g) {
      const Item& item = *group[g];
      if (item.x0 > a || item.x1 < b) continue;
      stack[depth] = {item.At(a, y), item.k};
      stackItems[depth] = &item;
      if (item.k == static_cast<int>(kOpaque)) first = depth;
      ++depth;
    }
    uint32_t* dst = row + a;
    const int count = b - a;
    Base base = fill != nullptr ? Base::Fill : Base::Dst;
    const uint32_t* baseSrc = nullptr;
    if (depth > 0 && stack[first].k == static_cast<int>(kOpaque)) {
      base = Base::Copy;
      baseSrc = stack[first].src;
      ++first;
    } else if (depth > 0 && fill != nullptr && *fill == 0 &&
               !stackItems[0]->image->overBlack.empty() &&
               stack[0].k == stackItems[0]->image->constantAlpha) {
      base = Base::Copy;
      baseSrc = stackItems[0]->image->overBlack.data() + (stack[0].src - stackItems[0]->image->pixels.data());
      first = 1;
    } else if (depth == 0 && fill == nullptr) {
      continue;
    }
    BlendLayersFrom(path, base, dst, count, baseSrc, fill != nullptr ? *fill : 0,
                    stack.data() + first, static_cast<int>(depth - first));
  }
}

// Row by row through the whole batch; with a pending clear (fill) every row is written, the
// clear folded into the first pass over it.
void ComposeRows(BlendPath path, uint32_t* framebuffer, const std::vector<Item>& items,
                 const uint32_t* fill) {
  int top = fill != nullptr ? 0 : kScreenHeight;
  int bottom = fill != nullptr ? kScreenHeight : 0;
  for (const Item& item : items) {
    top = std::min(top, item.y0);
    bottom = std::max(bottom, item.y1);
  }
  std::array<const Item*, kMaxLayerGroup> group;
  for (int y = top; y < bottom; ++y) {
    uint32_t* row = framebuffer + static_cast<size_t>(y) * kScreenWidth;
    const uint32_t* rowFill = fill;
    size_t i = 0;
    while (i < items.size()) {
      const Item& item = items[i];
      if (y < item.y0 || y >= item.y1) {
        ++i;
        continue;
      }
      if (item.kind != Item::Layer) {
        if (rowFill != nullptr) std::fill_n(row, kScreenWidth, *rowFill);
        rowFill = nullptr;
        DrawItemRow(path, row, y, item);
        ++i;
        continue;
      }
      // Quads that miss this row change nothing in it, so the group may reach past them.
      size_t groupSize = 0;
      while (i < items.size() && groupSize < kMaxLayerGroup) {
        const Item& next = items[i];
        if (y >= next.y0 && y < next.y1) {
          if (next.kind != Item::Layer) break;
          group[groupSize++] = &next;
        }
        ++i;
      }
      DrawLayerGroup(path, row, y, group.data(), groupSize, rowFill);
      rowFill = nullptr;
    }
    if (rowFill != nullptr) std::fill_n(row, kScreenWidth, *rowFill);
  }
}

// The definition, quad after quad, pixel after pixel: what every fast path must equal.
void ComposeReference(uint32_t* framebuffer, const QuadDraw* draws, size_t count) {
  for (size_t q = 0; q < count; ++q) {
    const QuadDraw& draw = draws[q];
    const SpriteImage* image = draw.image;
    if (image == nullptr) continue;
    const auto alpha = static_cast<uint32_t>(std::clamp(draw.alpha, 0, static_cast<int>(kOpaque)));
    for (int sy = 0; sy < image->height; ++sy) {
      const int64_t y = int64_t{draw.y} + sy;
      if (y < 0 || y >= kScreenHeight) continue;
      for (int sx = 0; sx < image->width; ++sx) {
        const int64_t x = int64_t{draw.x} + sx;
        if (x < 0 || x >= kScreenWidth) continue;
        uint32_t& dst = framebuffer[y * kScreenWidth + x];
        dst = BlendPixel(image->pixels[static_cast<size_t>(sy) * image->width + sx], dst, alpha);
      }
    }
  }
}

}  // namespace

bool BlendPathAvailable(BlendPath path) { return path != BlendPath::Avx2 || CpuHasAvx2(); }

BlendPath ActiveBlendPath() { return CurrentPath(); }

void SetBlendPath(BlendPath path) {
  if (BlendPathAvailable(path)) CurrentPath() = path;
}

void BuildSpriteImage(const uint8_t* rgba, int width, int height, SpriteImage& out) {
  out.width = width;
  out.height = height;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  out.pixels.resize(count);
  bool allOpaque = true;
  bool allClear = true;
  bool allSame = true;
  const uint8_t firstAlpha = count > 0 ? rgba[3] : 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = rgba + i * 4;
    out.pixels[i] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    allOpaque = allOpaque && p[3] == kOpaque;
    allClear = allClear && p[3] == 0;
    allSame = allSame && p[3] == firstAlpha;
  }
  out.runs.clear();
  out.rowRuns.clear();
  out.overBlack.clear();
  out.constantAlpha = 0;
  if (allClear) {
    out.shape = AlphaShape::Invisible;
  } else if (allOpaque) {
    out.shape = AlphaShape::Opaque;
    out.constantAlpha = kOpaque;
  } else if (allSame) {
    out.shape = AlphaShape::Constant;
    out.constantAlpha = firstAlpha;
    // Drawn at quad alpha 255 onto black, each pixel becomes its premultiplied colour.
    out.overBlack.resize(count);
    for (size_t i = 0; i < count; ++i)
      out.overBlack[i] = BlendUniformPixel(out.pixels[i], 0, firstAlpha);
  } else {
    out.shape = AlphaShape::Mixed;
  }
  if (out.shape != AlphaShape::Mixed) return;

  out.rowRuns.reserve(static_cast<size_t>(height) + 1);
  for (int y = 0; y < height; ++y) {
    out.rowRuns.push_back(static_cast<uint32_t>(out.runs.size()));
    const uint32_t* row = out.pixels.data() + static_cast<size_t>(y) * width;
    int x = 0;
    while (x < width) {
      while (x < width && (row[x] >> 24) == 0) ++x;
      if (x >= width) break;
      // A stretch of visible pixels; transparent gaps shorter than kMinGap stay inside it.
      const int start = x;
      int end = x;
      while (end < width) {
        if ((row[end] >> 24) != 0) {
          ++end;
          continue;
        }
        int gapEnd = end;
        while (gapEnd < width && (row[gapEnd] >> 24) == 0) ++gapEnd;
        if (gapEnd >= width || gapEnd - end >= kMinGap) break;
        end = gapEnd;
      }
      // Split off long fully opaque stretches: those are copied, not blended.
      int pos = start;
      int blendStart = start;
      while (pos < end) {
        if ((row[pos] >> 24) != kOpaque) {
          ++pos;
          continue;
        }
        int opaqueEnd = pos;
        while (opaqueEnd < end && (row[opaqueEnd] >> 24) == kOpaque) ++opaqueEnd;
        if (opaqueEnd - pos >= kMinOpaqueRun) {
          if (pos > blendStart)
            out.runs.push_back({static_cast<uint16_t>(blendStart), static_cast<uint16_t>(pos), false});
          out.runs.push_back({static_cast<uint16_t>(pos), static_cast<uint16_t>(opaqueEnd), true});
          blendStart = opaqueEnd;
        }
        pos = opaqueEnd;
      }
      if (end > blendStart)
        out.runs.push_back({static_cast<uint16_t>(blendStart), static_cast<uint16_t>(end), false});
      x = end;
    }
  }
  out.rowRuns.push_back(static_cast<uint32_t>(out.runs.size()));
}

void BlendRowUniform(BlendPath path, uint32_t* dst, const uint32_t* src, int count, int k) {
  const UniformLayer layer{src, k};
  BlendRowLayers(path, dst, count, &layer, 1);
}

void BlendRowGeneral(BlendPath path, uint32_t* dst, const uint32_t* src, int count, int alpha) {
  GeneralSpan(path, dst, src, count, alpha);
}

void BlendRowPixelAlpha(BlendPath path, uint32_t* dst, const uint32_t* src, int count) {
  switch (path) {
    case BlendPath::Avx2: PixelAlphaAvx2(dst, src, count); break;
    case BlendPath::Sse2: PixelAlphaSse2(dst, src, count); break;
    case BlendPath::Reference: PixelAlphaScalar(dst, src, count); break;
  }
}

void BlendRowLayers(BlendPath path, uint32_t* dst, int count, const UniformLayer* layers,
                    int layerCount) {
  BlendLayersFrom(path, Base::Dst, dst, count, nullptr, 0, layers, layerCount);
}

void ComposeQuads(uint32_t* framebuffer, const QuadDraw* draws, size_t count,
                  const uint32_t* clearPixel) {
  const BlendPath path = CurrentPath();
  if (path == BlendPath::Reference) {
    if (clearPixel != nullptr)
      std::fill_n(framebuffer, static_cast<size_t>(kScreenWidth) * kScreenHeight, *clearPixel);
    ComposeReference(framebuffer, draws, count);
    return;
  }
  static std::vector<Item> items;
  items.clear();
  for (size_t q = 0; q < count; ++q) {
    Item item{};
    if (PrepareItem(draws[q], item)) items.push_back(item);
  }
  if (!items.empty() || clearPixel != nullptr) ComposeRows(path, framebuffer, items, clearPixel);
}

}  // namespace core
