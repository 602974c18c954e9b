// Synthesises the game's two music loops ("Lumora - Intro.ogg" and "Lumora - Menu.ogg") from
// note lists, encodes them with libvorbisenc and prints a listening check of the result.
//
//   musicgen [OUTPUT_DIR]        writes both tracks (default: the game's data folder)
//   musicgen --check FILE...     prints the listening check of existing files
//   musicgen --fuzz-seeds DIR    writes small seed inputs for the Ogg loader's fuzz target
//
// Every note is rendered onto a circular timeline (what rings past the end sounds at the
// start) and the reverb runs through the loop twice, so each file's end joins its start.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/musicgen/vorbis_writer.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr float kQuality = 0.4f;
constexpr double kTempo = 72.0;  // beats per minute
constexpr size_t kBeatFrames = static_cast<size_t>(kRate * 60 / kTempo);  // 36750, exact
constexpr int kBeatsPerBar = 4;
constexpr double kPeakTarget = 0.70;  // about -3 dBFS, headroom for the encoder's ripple
constexpr double kTwoPi = 6.283185307179586;

double Frequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Deterministic noise for phases and detuning.
struct Random {
  uint64_t state;
  double Next() {
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) / 9007199254740992.0;
  }
};

// A stereo loop: index t lands on t mod length.
struct Loop {
  std::vector<double> left, right;
  size_t Length() const { return left.size(); }
  void Add(size_t t, double l, double r) {
    const size_t i = t % left.size();
    left[i] += l;
    right[i] += r;
  }
};

double RaisedCosine(double x) { return x <= 0 ? 0 : x >= 1 ? 1 : 0.5 - 0.5 * std::cos(std::numbers::pi * x); }

struct Note {
  double beat;    // start, in beats from the top of the loop
  double length;  // in beats
  int midi;
  double velocity;
};

size_t BeatToFrame(double beat) { return static_cast<size_t>(std::llround(beat * kBeatFrames)); }

// Soft string-like pad: three detuned voices of a few harmonics, slow swell in and out.
// brightness 0..1 lifts the upper harmonics.
void Pad(Loop& out, const Note& n, double brightness, Random& rnd) {
  constexpr double kAttack = 1.3, kRelease = 2.2;
  constexpr int kHarmonics = 6;
  const double cents[3] = {-6.0, 0.0, 6.0};
  const double pans[3] = {0.22, 0.5, 0.78};
  const double hold = n.length * kBeatFrames / kRate;
  const size_t frames = static_cast<size_t>((hold + kRelease) * kRate);
  const size_t start = BeatToFrame(n.beat);
  const double tilt = 2.3 - 0.9 * brightness;
  const double shimmerPhase = rnd.Next() * kTwoPi;
  for (int v = 0; v < 3; ++v) {
    const double f = Frequency(n.midi) * std::pow(2.0, cents[v] / 1200.0);
    double phase[kHarmonics];
    double amp[kHarmonics];
    for (int h = 0; h < kHarmonics; ++h) {
      phase[h] = rnd.Next() * kTwoPi;
      amp[h] = 1.0 / std::pow(h + 1, tilt);
    }
    const double gainL = std::cos(pans[v] * std::numbers::pi / 2), gainR = std::sin(pans[v] * std::numbers::pi / 2);
    for (size_t i = 0; i < frames; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double env = RaisedCosine(t / kAttack) * (1.0 - RaisedCosine((t - hold) / kRelease)) *
                         (1.0 + 0.07 * std::sin(kTwoPi * 0.21 * t + shimmerPhase));
      double s = 0;
      for (int h = 0; h < kHarmonics; ++h) s += amp[h] * std::sin(kTwoPi * f * (h + 1) * t + phase[h]);
      s *= env * n.velocity * 0.055;
      out.Add(start + i, s * gainL, s * gainR);
    }
  }
}

// Electric-piano-like tone: two-operator FM with a decaying index, a soft attack and release.
void Keys(Loop& out, const Note& n, double pan, double decay, double index) {
  constexpr double kAttack = 0.008, kRelease = 0.45;
  const double hold = n.length * kBeatFrames / kRate;
  const size_t frames = static_cast<size_t>((hold + kRelease) * kRate);
  const size_t start = BeatToFrame(n.beat);
  const double f = Frequency(n.midi);
  const double gainL = std::cos(pan * std::numbers::pi / 2), gainR = std::sin(pan * std::numbers::pi / 2);
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double env = RaisedCosine(t / kAttack) * std::exp(-t / decay) *
                       (1.0 - RaisedCosine((t - hold) / kRelease));
    const double idx = index * std::exp(-t / 0.5) + 0.15;
    double s = std::sin(kTwoPi * f * t + idx * std::sin(kTwoPi * f * t));
    s += 0.12 * std::exp(-t / 0.3) * std::sin(kTwoPi * 2.0 * f * t);
    s *= env * n.velocity * 0.16;
    out.Add(start + i, s * gainL, s * gainR);
  }
}

// Round sine bass with a touch of the octave, so it is heard on small speakers too.
void Bass(Loop& out, const Note& n) {
  constexpr double kAttack = 0.06, kRelease = 0.5;
  const double hold = n.length * kBeatFrames / kRate;
  const size_t frames = static_cast<size_t>((hold + kRelease) * kRate);
  const size_t start = BeatToFrame(n.beat);
  const double f = Frequency(n.midi);
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double env = RaisedCosine(t / kAttack) * (0.75 + 0.25 * std::exp(-t / 1.5)) *
                       (1.0 - RaisedCosine((t - hold) / kRelease));
    const double s = (std::sin(kTwoPi * f * t) + 0.22 * std::sin(kTwoPi * 2 * f * t)) * env *
                     n.velocity * 0.20;
    out.Add(start + i, s, s);
  }
}

// Feedback delay network reverb. It runs twice round the loop and keeps the second turn, so
// the tail of the end rings into the start exactly as it would when the file loops.
Loop Reverb(const Loop& dry, double seconds) {
  constexpr int kLines = 8;
  const size_t lengths[kLines] = {1433, 1601, 1867, 2053, 2251, 2399, 2617, 2797};
  constexpr size_t kPreDelay = 900;
  std::vector<std::vector<double>> lines(kLines);
  double gain[kLines], damp[kLines] = {};
  size_t pos[kLines] = {};
  for (int k = 0; k < kLines; ++k) {
    lines[k].assign(lengths[k], 0.0);
    gain[k] = std::pow(10.0, -3.0 * static_cast<double>(lengths[k]) / (seconds * kRate));
  }
  const size_t n = dry.Length();
  std::vector<double> preL(kPreDelay, 0.0), preR(kPreDelay, 0.0);
  Loop wet{std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
  for (size_t t = 0; t < 2 * n; ++t) {
    const size_t p = t % kPreDelay;
    const double inL = preL[p], inR = preR[p];
    preL[p] = dry.left[t % n];
    preR[p] = dry.right[t % n];
    double y[kLines];
    for (int k = 0; k < kLines; ++k) y[k] = lines[k][pos[k]];
    // Hadamard mixing of the eight line outputs (orthogonal, energy-preserving).
    double m[kLines];
    std::copy(y, y + kLines, m);
    for (int size = 1; size < kLines; size *= 2)
      for (int i = 0; i < kLines; i += 2 * size)
        for (int j = i; j < i + size; ++j) {
          const double a = m[j], b = m[j + size];
          m[j] = a + b;
          m[j + size] = a - b;
        }
    for (int k = 0; k < kLines; ++k) {
      double v = m[k] / std::sqrt(static_cast<double>(kLines)) * gain[k];
      damp[k] += 0.45 * (v - damp[k]);  // high frequencies die first, as in a room
      lines[k][pos[k]] = damp[k] + ((k % 2 == 0) ? inL : inR) * 0.35;
      pos[k] = (pos[k] + 1) % lengths[k];
    }
    if (t >= n) {
      wet.left[t - n] = y[0] - y[2] + y[4] - y[6];
      wet.right[t - n] = y[1] - y[3] + y[5] - y[7];
    }
  }
  return wet;
}

// Dry plus room, DC removed, scaled to the peak target, as interleaved float.
std::vector<float> Master(const Loop& dry, double reverbSeconds, double wetGain) {
  const Loop wet = Reverb(dry, reverbSeconds);
  const size_t n = dry.Length();
  std::vector<double> l(n), r(n);
  double meanL = 0, meanR = 0;
  for (size_t i = 0; i < n; ++i) {
    l[i] = dry.left[i] + wetGain * wet.left[i];
    r[i] = dry.right[i] + wetGain * wet.right[i];
    meanL += l[i];
    meanR += r[i];
  }
  meanL /= static_cast<double>(n);
  meanR /= static_cast<double>(n);
  double peak = 0;
  for (size_t i = 0; i < n; ++i) {
    l[i] -= meanL;
    r[i] -= meanR;
    peak = std::max({peak, std::abs(l[i]), std::abs(r[i])});
  }
  const double scale = kPeakTarget / peak;
  std::vector<float> out(2 * n);
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = static_cast<float>(l[i] * scale);
    out[2 * i + 1] = static_cast<float>(r[i] * scale);
  }
  return out;
}

struct Chord {
  std::vector<int> pad;  // voicing
  int bass;
};

// Arpeggio of a voicing an octave up: eighth notes walking up and down its tones.
void Arpeggio(Loop& out, const std::vector<int>& voicing, double beat, double beats,
              double velocity, int& step) {
  static const int pattern[] = {0, 1, 2, 3, 2, 1};
  for (double b = 0; b < beats - 1e-9; b += 0.5, ++step) {
    const int tone = voicing[static_cast<size_t>(pattern[step % 6]) % voicing.size()] + 12;
    Keys(out, {beat + b, 0.5, tone, velocity * (step % 2 == 0 ? 1.0 : 0.8)},
         step % 2 == 0 ? 0.32 : 0.68, 0.55, 0.8);
  }
}

// The intro: in D major, twelve bars that grow from a lone pad to pad, bass, melody and
// arpeggio around the eighth bar, then thin out again into the opening chord.
std::vector<float> ComposeIntro() {
  constexpr int kBars = 12;
  Loop loop{std::vector<double>(kBars * kBeatsPerBar * kBeatFrames, 0.0),
            std::vector<double>(kBars * kBeatsPerBar * kBeatFrames, 0.0)};
  Random rnd{0x1D7A0};
  const Chord chords[kBars] = {
      {{50, 57, 64, 66}, 38}, {{57, 59, 62, 66}, 35}, {{55, 59, 62, 66}, 31},
      {{57, 62, 64}, 33},     {{57, 62, 64, 66}, 38}, {{57, 61, 64, 66}, 42},
      {{55, 59, 66, 69}, 31}, {{55, 57, 62, 64}, 33}, {{57, 61, 62, 66}, 35},
      {{55, 59, 62, 66}, 31}, {{55, 62, 66, 71}, 40}, {{57, 62, 64, 69}, 33},
  };
  const double padLevel[kBars] = {0.55, 0.6, 0.66, 0.72, 0.78, 0.84,
                                  0.9,  0.95, 1.0, 0.95, 0.8, 0.62};
  int arpStep = 0;
  for (int bar = 0; bar < kBars; ++bar) {
    const double beat = bar * kBeatsPerBar;
    const double brightness = padLevel[bar] - 0.5;
    if (bar == 3) {
      // Suspension resolving within the bar: Asus4, then A.
      for (int m : {57, 62, 64}) Pad(loop, {beat, 2, m, padLevel[bar]}, brightness, rnd);
      for (int m : {57, 61, 64}) Pad(loop, {beat + 2, 2, m, padLevel[bar]}, brightness, rnd);
    } else {
      for (int m : chords[bar].pad) Pad(loop, {beat, 4, m, padLevel[bar]}, brightness, rnd);
    }
    if (bar >= 2 && bar <= 10) Bass(loop, {beat, 4, chords[bar].bass, 0.55 + 0.04 * bar});
    if (bar >= 6 && bar <= 10)
      Arpeggio(loop, chords[bar].pad, beat, 4, 0.18 + 0.03 * (bar - 6), arpStep);
  }
  // Melody from the fifth bar: {bar, beat in bar, length, note}.
  struct MelodyNote {
    int bar;
    double at, length;
    int midi;
  };
  const MelodyNote melody[] = {
      {4, 0, 2, 78},    {4, 2, 1, 76},   {4, 3, 1, 74},   {5, 0, 2, 73}, {5, 2, 2, 69},
      {6, 0, 1.5, 71},  {6, 1.5, 0.5, 74}, {6, 2, 2, 78}, {7, 0, 3, 76}, {7, 3, 1, 74},
      {8, 0, 1, 78},    {8, 1, 1, 81},   {8, 2, 1, 78},   {8, 3, 1, 76}, {9, 0, 2, 74},
      {9, 2, 1, 71},    {9, 3, 1, 74},   {10, 0, 2, 76},  {10, 2, 1, 78}, {10, 3, 1, 79},
      {11, 0, 4, 76},
  };
  for (const MelodyNote& m : melody) {
    const double velocity = m.bar >= 8 ? 0.8 : 0.65;
    Keys(loop, {m.bar * kBeatsPerBar + m.at, m.length, m.midi, velocity}, 0.58, 1.6, 1.3);
  }
  return Master(loop, 2.8, 0.32);
}

// The menu: in F major, an eight-bar progression three times over (melody, a higher
// variation, then a sparse turn), steady in level so the loop has no seam to hear.
std::vector<float> ComposeMenu() {
  constexpr int kBars = 24;
  Loop loop{std::vector<double>(kBars * kBeatsPerBar * kBeatFrames, 0.0),
            std::vector<double>(kBars * kBeatsPerBar * kBeatFrames, 0.0)};
  Random rnd{0x3E2B1};
  const Chord chords[8] = {
      {{53, 57, 60, 64}, 41}, {{55, 57, 60, 64}, 33}, {{53, 57, 62, 64}, 38},
      {{53, 57, 58, 62}, 34}, {{53, 58, 62, 67}, 31}, {{55, 60, 65}, 36},
      {{53, 57, 60, 64}, 41}, {{58, 60, 65, 67}, 36},
  };
  const double roundLevel[3] = {0.72, 0.78, 0.68};
  int arpStep = 0;
  for (int bar = 0; bar < kBars; ++bar) {
    const int round = bar / 8, chord = bar % 8;
    const double beat = bar * kBeatsPerBar;
    const double level = roundLevel[round];
    if (chord == 5) {
      for (int m : {55, 60, 65}) Pad(loop, {beat, 2, m, level}, 0.3, rnd);
      for (int m : {55, 60, 64}) Pad(loop, {beat + 2, 2, m, level}, 0.3, rnd);
    } else {
      for (int m : chords[chord].pad) Pad(loop, {beat, 4, m, level}, 0.3, rnd);
    }
    Bass(loop, {beat, 4, chords[chord].bass, 0.6});
    if (round >= 1) Arpeggio(loop, chords[chord].pad, beat, 4, round == 1 ? 0.16 : 0.2, arpStep);
  }
  struct MelodyNote {
    int bar;
    double at, length;
    int midi;
  };
  const MelodyNote melody[] = {
      // First round.
      {0, 0, 1.5, 69}, {0, 1.5, 0.5, 72}, {0, 2, 2, 76}, {1, 0, 1, 76}, {1, 1, 1, 74},
      {1, 2, 2, 72}, {2, 0, 2, 77}, {2, 2, 1, 76}, {2, 3, 1, 74}, {3, 0, 3, 74}, {3, 3, 1, 72},
      {4, 0, 1, 70}, {4, 1, 1, 72}, {4, 2, 2, 74}, {5, 0, 2, 76}, {5, 2, 1, 79}, {5, 3, 1, 76},
      {6, 0, 3, 77}, {6, 3, 1, 76}, {7, 0, 2, 72}, {7, 2, 2, 67},
      // Second round, a little higher.
      {8, 0, 1, 72}, {8, 1, 1, 77}, {8, 2, 1, 81}, {8, 3, 1, 79}, {9, 0, 2, 76}, {9, 2, 1, 79},
      {9, 3, 1, 81}, {10, 0, 3, 77}, {10, 3, 1, 76}, {11, 0, 1, 74}, {11, 1, 1, 77},
      {11, 2, 2, 81}, {12, 0, 2, 79}, {12, 2, 1, 77}, {12, 3, 1, 74}, {13, 0, 3, 76},
      {13, 3, 1, 72}, {14, 0, 2, 69}, {14, 2, 2, 72}, {15, 0, 4, 77},
      // Third round: fragments over the arpeggio.
      {17, 2, 2, 76}, {19, 0, 2, 74}, {19, 2, 2, 77}, {21, 0, 4, 76}, {23, 1, 2, 72},
  };
  for (const MelodyNote& m : melody)
    Keys(loop, {m.bar * kBeatsPerBar + m.at, m.length, m.midi, m.bar >= 16 ? 0.55 : 0.7}, 0.6,
         1.6, 1.2);
  // The file opens a tenth of a second before the first downbeat, on the sustained tail of
  // the last bar: the first notes' attacks then sit inside the stream, not on its edge, where
  // the encoder would meet them with short blocks and code the seam less cleanly.
  std::vector<float> mastered = Master(loop, 3.0, 0.34);
  constexpr size_t kOpeningFrames = kRate / 10;
  std::rotate(mastered.begin(), mastered.end() - kOpeningFrames * kChannels, mastered.end());
  return mastered;
}

// ---- Listening check -------------------------------------------------------------------

struct Decoded {
  std::vector<int16_t> pcm;
  int channels = 0;
  long rate = 0;
};

struct MemoryFile {
  const std::vector<uint8_t>* bytes;
  size_t pos;
};

size_t ReadCb(void* p, size_t size, size_t n, void* src) {
  auto* m = static_cast<MemoryFile*>(src);
  const size_t count = std::min(n, (m->bytes->size() - m->pos) / std::max<size_t>(size, 1));
  std::memcpy(p, m->bytes->data() + m->pos, count * size);
  m->pos += count * size;
  return count;
}
int SeekCb(void* src, ogg_int64_t off, int whence) {
  auto* m = static_cast<MemoryFile*>(src);
  const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->pos)
                                                                      : static_cast<ogg_int64_t>(m->bytes->size());
  if (base + off < 0 || base + off > static_cast<ogg_int64_t>(m->bytes->size())) return -1;
  m->pos = static_cast<size_t>(base + off);
  return 0;
}
long TellCb(void* src) { return static_cast<long>(static_cast<MemoryFile*>(src)->pos); }

bool Decode(const std::vector<uint8_t>& bytes, Decoded& out) {
  MemoryFile mf{&bytes, 0};
  OggVorbis_File vf;
  if (ov_open_callbacks(&mf, &vf, nullptr, 0, {ReadCb, SeekCb, nullptr, TellCb}) != 0) return false;
  out.channels = ov_info(&vf, -1)->channels;
  out.rate = ov_info(&vf, -1)->rate;
  out.pcm.assign(static_cast<size_t>(ov_pcm_total(&vf, -1)) * static_cast<size_t>(out.channels), 0);
  size_t filled = 0;
  int link = 0;
  while (filled < out.pcm.size()) {
    const long got = ov_read(&vf, reinterpret_cast<char*>(out.pcm.data() + filled),
                             static_cast<int>(std::min<size_t>(4096, (out.pcm.size() - filled) * 2)),
                             0, 2, 1, &link);
    if (got == OV_HOLE) continue;
    if (got <= 0) break;
    filled += static_cast<size_t>(got) / 2;
  }
  out.pcm.resize(filled);
  ov_clear(&vf);
  return true;
}

double Db(double v) { return 20.0 * std::log10(std::max(v, 1e-12)); }

void Check(const std::string& name, const std::vector<uint8_t>& bytes) {
  Decoded d;
  if (!Decode(bytes, d) || d.channels < 1) {
    std::printf("%s: not decodable\n", name.c_str());
    return;
  }
  const size_t ch = static_cast<size_t>(d.channels);
  const size_t frames = d.pcm.size() / ch;
  std::printf("%s: %zu bytes, %d Hz, %d ch, %zu frames (%.2f s), %.0f kbit/s\n", name.c_str(),
              bytes.size(), static_cast<int>(d.rate), d.channels, frames,
              static_cast<double>(frames) / static_cast<double>(d.rate),
              bytes.size() * 8.0 / (static_cast<double>(frames) / static_cast<double>(d.rate)) / 1000.0);
  for (size_t c = 0; c < ch; ++c) {
    double sum = 0, sumSq = 0, peak = 0;
    std::vector<double> steps;
    steps.reserve(frames);
    for (size_t i = 0; i < frames; ++i) {
      const double v = d.pcm[i * ch + c] / 32768.0;
      sum += v;
      sumSq += v * v;
      peak = std::max(peak, std::abs(v));
      if (i > 0) steps.push_back(std::abs(v - d.pcm[(i - 1) * ch + c] / 32768.0));
    }
    // A click is a kink the neighbouring steps do not predict: compare the seam's second
    // difference with those inside the track.
    const auto at = [&](size_t i) { return d.pcm[(i % frames) * ch + c] / 32768.0; };
    const auto kink = [&](size_t i) { return std::abs(at(i + 1) - 2 * at(i) + at(i + frames - 1)); };
    std::vector<double> kinks;
    kinks.reserve(frames);
    for (size_t i = 1; i + 1 < frames; ++i) kinks.push_back(kink(i));
    std::sort(kinks.begin(), kinks.end());
    const double seamKink = std::max(kink(frames - 1), kink(0));
    const double kink999 = kinks[static_cast<size_t>(0.999 * (kinks.size() - 1))];
    constexpr size_t kNear = 1000;
    double near = 0;
    for (size_t i = 1; i <= kNear; ++i) near = std::max({near, kink(i), kink(frames - 1 - i)});
    std::sort(steps.begin(), steps.end());
    const auto pct = [&](double p) { return steps[static_cast<size_t>(p * (steps.size() - 1))]; };
    const double seam = std::abs(at(0) - at(frames - 1));
    size_t clipped = 0;
    for (size_t i = 0; i < frames; ++i)
      if (d.pcm[i * ch + c] == 32767 || d.pcm[i * ch + c] == -32768) ++clipped;
    std::printf(
        "  ch%zu: peak %.2f dBFS, RMS %.2f dBFS, DC %.6f (%.1f dBFS), full-scale samples %zu\n"
        "       step: median %.5f, 99.9%% %.5f, max %.5f; seam step %.5f (%.2f x the 99.9%% step)\n"
        "       second difference: 99.9%% %.5f, max %.5f; at the seam %.5f (%.2f x the 99.9%%),"
        " within 1000 frames of it %.5f\n",
        c, Db(peak), Db(std::sqrt(sumSq / static_cast<double>(frames))),
        sum / static_cast<double>(frames), Db(std::abs(sum / static_cast<double>(frames))), clipped,
        pct(0.5), pct(0.999), steps.back(), seam, seam / pct(0.999), kink999, kinks.back(), seamKink,
        seamKink / kink999, near);
  }
  // Level over the track in tenths, and around the seam: how it builds and how it joins.
  constexpr int kParts = 10;
  std::printf("  RMS by tenth (dBFS):");
  for (int part = 0; part < kParts; ++part) {
    const size_t from = frames * part / kParts, to = frames * (part + 1) / kParts;
    double sq = 0;
    for (size_t i = from * ch; i < to * ch; ++i) sq += (d.pcm[i] / 32768.0) * (d.pcm[i] / 32768.0);
    std::printf(" %.1f", Db(std::sqrt(sq / static_cast<double>((to - from) * ch))));
  }
  const size_t win = static_cast<size_t>(d.rate / 2);
  double endSq = 0, startSq = 0;
  for (size_t i = 0; i < win * ch; ++i) {
    endSq += std::pow(d.pcm[(frames - win) * ch + i] / 32768.0, 2);
    startSq += std::pow(d.pcm[i] / 32768.0, 2);
  }
  std::printf("\n  RMS of the last 0.5 s %.2f dBFS, of the first 0.5 s %.2f dBFS\n",
              Db(std::sqrt(endSq / static_cast<double>(win * ch))),
              Db(std::sqrt(startSq / static_cast<double>(win * ch))));
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Largest second difference across the seam of a decoded loop, over all channels.
double SeamKink(const Decoded& d) {
  const size_t ch = static_cast<size_t>(d.channels), n = d.pcm.size() / ch;
  double worst = 0;
  for (size_t c = 0; c < ch; ++c) {
    const auto x = [&](size_t i) { return d.pcm[(i % n) * ch + c] / 32768.0; };
    worst = std::max({worst, std::abs(x(0) - 2 * x(n - 1) + x(n - 2)),
                      std::abs(x(1) - 2 * x(0) + x(n - 1))});
  }
  return worst;
}

// Encodes the loop with its edges coded like its middle (see vorbis_writer::EncodeLoop). Of the
// lead-ins the encoder can take, the one with the smoothest decoded seam is kept.
std::vector<uint8_t> EncodeTrack(const std::vector<float>& interleaved) {
  constexpr int64_t kTailFrames = 4096;  // two long blocks after the end
  constexpr int64_t kLeadIns[] = {0,   256, 272, 288, 304, 320, 336, 352, 368, 384,
                                  400, 416, 432, 448, 464, 480, 496, 512, 528, 544};
  const auto n = static_cast<int64_t>(interleaved.size() / kChannels);
  std::vector<uint8_t> best;
  double bestKink = 0;
  int64_t bestLead = 0;
  for (const int64_t lead : kLeadIns) {
    const vorbis_writer::Stream stream =
        vorbis_writer::EncodeLoop(interleaved, kChannels, kRate, kQuality, lead, kTailFrames);
    if (stream.audio.empty()) continue;
    std::vector<uint8_t> bytes = vorbis_writer::Mux({stream});
    Decoded d;
    if (!Decode(bytes, d) || d.pcm.size() != static_cast<size_t>(n) * kChannels) continue;
    const double kink = SeamKink(d);
    std::printf("  lead-in %lld: seam second difference %.5f\n", static_cast<long long>(lead), kink);
    if (best.empty() || kink < bestKink) {
      best = std::move(bytes);
      bestKink = kink;
      bestLead = lead;
    }
  }
  std::printf("lead-in %lld frames, tail %lld frames, seam second difference %.5f\n",
              static_cast<long long>(bestLead), static_cast<long long>(kTailFrames), bestKink);
  return best;
}

// A tone of `seconds` with a soft start and end.
std::vector<float> Tone(double seconds, int channels, long rate, double hz) {
  const size_t frames = static_cast<size_t>(seconds * rate);
  std::vector<float> out(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      out[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
          static_cast<float>(0.4 * std::sin(kTwoPi * hz * (c + 1) * static_cast<double>(i) / rate));
  return out;
}

int WriteFuzzSeeds(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  using vorbis_writer::EncodeInterleaved;
  using vorbis_writer::Mux;
  struct Seed {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const vorbis_writer::Stream stereo = EncodeInterleaved(Tone(0.15, 2, 44100, 440), 2, 44100, 0.0f);
  const vorbis_writer::Stream mono = EncodeInterleaved(Tone(0.2, 1, 22050, 330), 1, 22050, 0.0f);
  const vorbis_writer::Stream high = EncodeInterleaved(Tone(0.1, 1, 48000, 550), 1, 48000, 0.0f);
  const vorbis_writer::Stream surround = EncodeInterleaved(Tone(0.05, 6, 44100, 220), 6, 44100, 0.0f);
  vorbis_writer::Stream headersOnly = stereo;
  headersOnly.audio.clear();
  const Seed seeds[] = {
      {"stereo-44100.ogg", Mux({stereo})},
      {"mono-22050.ogg", Mux({mono})},
      {"mono-48000.ogg", Mux({high})},
      {"surround-6ch.ogg", Mux({surround})},
      {"chained-same.ogg", Mux({stereo, stereo})},
      {"chained-mixed.ogg", Mux({mono, stereo})},
      {"headers-only.ogg", Mux({headersOnly})},
  };
  for (const Seed& s : seeds) {
    if (!WriteFile(dir / s.name, s.bytes)) return 1;
    std::printf("%s: %zu bytes\n", s.name, s.bytes.size());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--check") == 0) {
    for (int i = 2; i < argc; ++i) Check(argv[i], ReadFile(argv[i]));
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--fuzz-seeds") == 0) return WriteFuzzSeeds(argv[2]);
  const std::filesystem::path dir =
      argc >= 2 ? std::filesystem::path(argv[1])
                : std::filesystem::path(LUMORA_SOURCE_DIR) / "data" / "Data" / "Bin" / "Sounds";
  std::filesystem::create_directories(dir);
  struct Track {
    const char* file;
    std::vector<float> (*compose)();
  };
  const Track tracks[] = {{"Lumora - Intro.ogg", ComposeIntro}, {"Lumora - Menu.ogg", ComposeMenu}};
  for (const Track& t : tracks) {
    const std::vector<float> pcm = t.compose();
    const std::vector<uint8_t> bytes = EncodeTrack(pcm);
    const size_t n = pcm.size() / kChannels;
    for (size_t c = 0; c < kChannels; ++c) {
      const auto x = [&](size_t i) { return static_cast<double>(pcm[(i % n) * kChannels + c]); };
      std::printf("source ch%zu: seam second difference %.5f and %.5f\n", c,
                  std::abs(x(0) - 2 * x(n - 1) + x(n - 2)), std::abs(x(1) - 2 * x(0) + x(n - 1)));
    }
    if (!WriteFile(dir / t.file, bytes)) {
      std::fprintf(stderr, "cannot write %s\n", (dir / t.file).string().c_str());
      return 1;
    }
    Check((dir / t.file).string(), bytes);
  }
  return 0;
}
