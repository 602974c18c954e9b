// Decoded tracks in the mix format: surround mixed down to stereo once, mono spread to both
// sides and other rates resampled while playing, with a windowed-sinc filter that treats the
// track as a loop, so a resampled loop joins as smoothly as the original.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <new>
#include <numeric>
#include <vector>

#include "platform/core/sound_core.h"

namespace core {
namespace {

// Zero crossings of the sinc on each side of the filter's centre, at the narrower of the two
// rates; more gives a steeper filter at a higher cost per sample.
constexpr int kZeroCrossings = 10;
// Passband edge as a fraction of the lower Nyquist frequency.
constexpr double kCutoff = 0.9;
// Kaiser window shape: about 90 dB of stop-band rejection.
constexpr double kKaiserBeta = 8.6;
// Beyond this downsampling ratio the filter stops narrowing (rates far above any real file).
constexpr double kMinBandwidth = 1.0 / 32.0;
// Filter phases kept for one conversion, and the table's size limit in coefficients.
constexpr size_t kMaxPhases = 4096;
constexpr size_t kMaxTableCoefficients = 1 << 18;

int16_t Saturate(double value) {
  const double rounded = std::nearbyint(value);
  if (rounded > 32767.0) return 32767;
  if (rounded < -32768.0) return -32768;
  return static_cast<int16_t>(rounded);
}

// Weights of each Vorbis channel in the left and right mix, in Vorbis channel order.
struct Weights {
  float left;
  float right;
};
constexpr float kSide = 0.7071f;
constexpr Weights kThree[] = {{1, 0}, {kSide, kSide}, {0, 1}};
constexpr Weights kFour[] = {{1, 0}, {0, 1}, {kSide, 0}, {0, kSide}};
constexpr Weights kFive[] = {{1, 0}, {kSide, kSide}, {0, 1}, {kSide, 0}, {0, kSide}};
constexpr Weights kSix[] = {{1, 0}, {kSide, kSide}, {0, 1}, {kSide, 0}, {0, kSide}, {0, 0}};
constexpr Weights kSeven[] = {{1, 0},     {kSide, kSide}, {0, 1},    {kSide, 0},
                              {0, kSide}, {0.5f, 0.5f},   {0, 0}};
constexpr Weights kEight[] = {{1, 0},     {kSide, kSide}, {0, 1},     {kSide, 0},
                              {0, kSide}, {kSide, 0},     {0, kSide}, {0, 0}};

// Mixes frames of more than two channels down to stereo in place (a stereo frame is shorter
// than the frame it is read from, so nothing unread is overwritten).
void MixDownInPlace(int16_t* samples, size_t frames, int channels) {
  std::vector<Weights> weights(static_cast<size_t>(channels), Weights{0, 0});
  switch (channels) {
    case 3: std::copy(std::begin(kThree), std::end(kThree), weights.begin()); break;
    case 4: std::copy(std::begin(kFour), std::end(kFour), weights.begin()); break;
    case 5: std::copy(std::begin(kFive), std::end(kFive), weights.begin()); break;
    case 6: std::copy(std::begin(kSix), std::end(kSix), weights.begin()); break;
    case 7: std::copy(std::begin(kSeven), std::end(kSeven), weights.begin()); break;
    case 8: std::copy(std::begin(kEight), std::end(kEight), weights.begin()); break;
    default:
      // Beyond eight channels Vorbis leaves their meaning to the application: the first two
      // are taken as left and right.
      weights[0] = {1, 0};
      weights[1] = {0, 1};
      break;
  }
  float sumLeft = 0, sumRight = 0;
  for (const Weights& w : weights) {
    sumLeft += w.left;
    sumRight += w.right;
  }
  // Full-scale input on every channel stays within range.
  const float scale = 1.0f / std::max(sumLeft, sumRight);
  for (size_t f = 0; f < frames; ++f) {
    const int16_t* in = samples + f * static_cast<size_t>(channels);
    double left = 0, right = 0;
    for (int c = 0; c < channels; ++c) {
      left += weights[static_cast<size_t>(c)].left * in[c];
      right += weights[static_cast<size_t>(c)].right * in[c];
    }
    samples[f * 2] = Saturate(left * scale);
    samples[f * 2 + 1] = Saturate(right * scale);
  }
}

double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < sum * 1e-12) break;
  }
  return sum;
}

// Filter coefficients for `phases` + 1 evenly spaced fractional positions (the last one equal
// to a whole step), `taps` each, every row summing to one so silence and DC stay exact.
std::vector<float> MakeFilterTable(size_t phases, int taps, double bandwidth) {
  std::vector<float> table((phases + 1) * static_cast<size_t>(taps));
  const double half = taps / 2.0;
  const double windowNorm = BesselI0(kKaiserBeta);
  const int centre = taps / 2 - 1;
  for (size_t p = 0; p <= phases; ++p) {
    const double phase = static_cast<double>(p) / static_cast<double>(phases);
    float* row = &table[p * static_cast<size_t>(taps)];
    double sum = 0;
    for (int t = 0; t < taps; ++t) {
      const double x = phase + centre - t;  // distance from the output position, in samples
      const double arg = bandwidth * x;
      const double sinc =
          std::abs(arg) < 1e-12 ? 1.0 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
      const double r = x / half;
      const double window = std::abs(r) >= 1.0
                                ? 0.0
                                : BesselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) / windowNorm;
      const double h = bandwidth * sinc * window;
      row[t] = static_cast<float>(h);
      sum += h;
    }
    for (int t = 0; t < taps; ++t) row[t] = static_cast<float>(row[t] / sum);
  }
  return table;
}

// The filter and step that take 1- or 2-channel PCM at its own rate to kMixRate. A whole track
// maps its length exactly, so a loop stays a loop.
bool PrepareResampling(MixTrack& track) {
  const uint64_t inFrames = track.source.frames;
  const auto rate = static_cast<uint64_t>(track.source.rate);
  const uint64_t exact = (inFrames * kMixRate + rate / 2) / rate;
  track.frames = static_cast<size_t>(std::max<uint64_t>(exact, 1));
  const uint64_t divisor = std::gcd(inFrames, static_cast<uint64_t>(track.frames));
  track.stepNum = inFrames / divisor;
  track.stepDen = track.frames / divisor;

  const double bandwidth =
      std::max(kMinBandwidth, kCutoff * std::min(1.0, static_cast<double>(kMixRate) / static_cast<double>(rate)));
  track.taps = 2 * static_cast<int>(std::ceil(kZeroCrossings / bandwidth));
  size_t phases = static_cast<size_t>(std::min<uint64_t>(track.stepDen, kMaxPhases));
  track.phases =
      std::max<size_t>(1, std::min(phases, kMaxTableCoefficients / static_cast<size_t>(track.taps)));
  try {
    track.filter = MakeFilterTable(track.phases, track.taps, bandwidth);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// One mix frame from the source at the cursor's position.
void ResampleFrame(const MixTrack& track, const MixCursor& at, int16_t* out) {
  const PcmTrack& in = track.source;
  const size_t phase = static_cast<size_t>((at.fraction * track.phases + track.stepDen / 2) / track.stepDen);
  const float* row = &track.filter[phase * static_cast<size_t>(track.taps)];
  const int taps = track.taps;
  const int channels = in.channels;
  const int16_t* src = in.samples.data();
  const auto n = static_cast<int64_t>(in.frames);
  const int64_t first = static_cast<int64_t>(at.whole % in.frames) - (taps / 2 - 1);
  float left = 0, right = 0;
  if (first >= 0 && first + taps <= n) {
    const int16_t* s = src + first * channels;
    if (channels == 1) {
      for (int t = 0; t < taps; ++t) left += row[t] * s[t];
      right = left;
    } else {
      for (int t = 0; t < taps; ++t) {
        left += row[t] * s[2 * t];
        right += row[t] * s[2 * t + 1];
      }
    }
  } else {
    for (int t = 0; t < taps; ++t) {
      int64_t k = (first + t) % n;
      if (k < 0) k += n;
      const int16_t* s = src + k * channels;
      left += row[t] * s[0];
      right += row[t] * s[channels - 1];
    }
  }
  out[0] = Saturate(left);
  out[1] = Saturate(right);
}

}  // namespace

bool PrepareForMixing(PcmTrack&& track, MixTrack& out) {
  if (track.frames == 0 || track.channels < 1 || track.rate < 1) return false;
  if (track.channels > kMixChannels) {
    MixDownInPlace(track.samples.data(), track.frames, track.channels);
    track.samples.Shrink(track.frames * kMixChannels);
    track.channels = kMixChannels;
  }
  MixTrack prepared;
  prepared.source = std::move(track);
  prepared.frames = prepared.source.frames;
  if (prepared.source.rate != kMixRate && !PrepareResampling(prepared)) return false;
  out = std::move(prepared);
  return true;
}

MixCursor CursorAt(const MixTrack& track, size_t position) {
  __extension__ typedef unsigned __int128 Wide;  // position x stepNum can pass 64 bits
  const Wide offset = static_cast<Wide>(position) * track.stepNum;
  return {position, static_cast<uint64_t>(offset / track.stepDen),
          static_cast<uint64_t>(offset % track.stepDen)};
}

void RenderMixFrames(const MixTrack& track, MixCursor& cursor, size_t count, int16_t* out) {
  const PcmTrack& in = track.source;
  if (track.filter.empty()) {
    // At the mix rate: stereo as it is, mono on both sides.
    const int16_t* src = in.samples.data() + cursor.position * static_cast<size_t>(in.channels);
    if (in.channels == kMixChannels) {
      std::copy(src, src + count * kMixChannels, out);
    } else {
      for (size_t f = 0; f < count; ++f) out[2 * f] = out[2 * f + 1] = src[f];
    }
    cursor.position += count;
    cursor.whole = cursor.position;
    return;
  }
  const uint64_t stepWhole = track.stepNum / track.stepDen;
  const uint64_t stepFraction = track.stepNum % track.stepDen;
  for (size_t f = 0; f < count; ++f) {
    ResampleFrame(track, cursor, out + 2 * f);
    cursor.whole += stepWhole;
    cursor.fraction += stepFraction;
    if (cursor.fraction >= track.stepDen) {
      cursor.fraction -= track.stepDen;
      ++cursor.whole;
    }
  }
  cursor.position += count;
}

}  // namespace core
