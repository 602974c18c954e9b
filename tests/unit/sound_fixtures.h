// Shared by the sound and music tests: small Ogg Vorbis inputs made on the spot, a reference
// decode straight through libvorbisfile, scratch folders and the sound fixture.
#pragma once

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/sound_core.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/headless/sound_headless.h"
#include "platform/sound.h"
#include "tests/support/test_paths.h"
#include "tools/musicgen/vorbis_writer.h"

namespace sound_fixtures {

constexpr double kTwoPi = 6.283185307179586;

// `seconds` of a sine per channel (channel c at hz * (c + 1)), interleaved.
inline std::vector<float> Tone(double seconds, int channels, long rate, double hz,
                               double amplitude = 0.5) {
  const size_t frames = static_cast<size_t>(std::llround(seconds * static_cast<double>(rate)));
  std::vector<float> out(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      out[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = static_cast<float>(
          amplitude * std::sin(kTwoPi * hz * (c + 1) * static_cast<double>(i) / static_cast<double>(rate)));
  return out;
}

inline vorbis_writer::Stream ToneStream(double seconds, int channels, long rate, double hz,
                                        double amplitude = 0.5) {
  return vorbis_writer::EncodeInterleaved(Tone(seconds, channels, rate, hz, amplitude), channels,
                                          rate, 0.4f);
}

inline std::vector<uint8_t> ToneFile(double seconds, int channels, long rate, double hz,
                                     double amplitude = 0.5) {
  return vorbis_writer::Mux({ToneStream(seconds, channels, rate, hz, amplitude)});
}

// What libvorbisfile itself gives for the bytes, read the same way as the game reads them
// (4096-byte pieces, 16-bit signed little-endian), holes skipped, up to maxBytes of PCM.
struct Reference {
  bool opened = false;
  int channels = 0;
  long rate = 0;
  std::vector<int16_t> pcm;
  size_t Frames() const { return channels ? pcm.size() / static_cast<size_t>(channels) : 0; }
};

struct ReferenceSource {
  const std::vector<uint8_t>* bytes;
  size_t at;
};

inline Reference ReferenceDecode(const std::vector<uint8_t>& bytes, size_t maxBytes = SIZE_MAX) {
  ov_callbacks callbacks{};
  callbacks.read_func = [](void* into, size_t size, size_t count, void* src) -> size_t {
    auto* s = static_cast<ReferenceSource*>(src);
    const size_t n = std::min(count, (s->bytes->size() - s->at) / size);
    std::memcpy(into, s->bytes->data() + s->at, n * size);
    s->at += n * size;
    return n;
  };
  callbacks.seek_func = [](void* src, ogg_int64_t offset, int whence) -> int {
    auto* s = static_cast<ReferenceSource*>(src);
    const auto size = static_cast<ogg_int64_t>(s->bytes->size());
    const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(s->at) : size;
    if (base + offset < 0 || base + offset > size) return -1;
    s->at = static_cast<size_t>(base + offset);
    return 0;
  };
  callbacks.tell_func = [](void* src) -> long { return static_cast<long>(static_cast<ReferenceSource*>(src)->at); };
  ReferenceSource source{&bytes, 0};
  OggVorbis_File vf;
  Reference ref;
  if (ov_open_callbacks(&source, &vf, nullptr, 0, callbacks) != 0) return ref;
  ref.opened = true;
  ref.channels = ov_info(&vf, 0)->channels;
  ref.rate = ov_info(&vf, 0)->rate;
  const size_t frameBytes = static_cast<size_t>(ref.channels) * 2;
  const size_t total = static_cast<size_t>(std::max<ogg_int64_t>(ov_pcm_total(&vf, -1), 0));
  const size_t limit = std::min(total * frameBytes, maxBytes / frameBytes * frameBytes);
  ref.pcm.resize(limit / 2);
  size_t filled = 0;
  int link = 0;
  while (filled < limit) {
    const long got = ov_read(&vf, reinterpret_cast<char*>(ref.pcm.data()) + filled,
                             static_cast<int>(std::min<size_t>(4096, limit - filled)), 0, 2, 1, &link);
    if (got == OV_HOLE) continue;
    if (got <= 0) break;
    filled += static_cast<size_t>(got);
  }
  ref.pcm.resize(filled / 2);
  ov_clear(&vf);
  return ref;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The game path for a host path (the file layer turns '\' into '/', so '/' passes through).
inline std::u16string GamePath(const std::filesystem::path& path) { return Utf8ToUtf16(path.string()); }

// Mix-format samples of a loaded slot, the whole sound as it plays.
inline std::vector<int16_t> SlotSamples(int slot) {
  return core::SoundMixFrames(slot, 0, headless::SoundSlotStatus(slot).frames);
}

inline bool Silent(const std::vector<int16_t>& samples) {
  return std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; });
}

// Frequency of one channel of interleaved mix-format samples, from its rising zero crossings
// (interpolated between samples).
inline double MeasureFrequency(const std::vector<int16_t>& mix, int channel) {
  std::vector<double> crossings;
  const size_t frames = mix.size() / core::kMixChannels;
  for (size_t i = 1; i < frames; ++i) {
    const double a = mix[(i - 1) * core::kMixChannels + static_cast<size_t>(channel)];
    const double b = mix[i * core::kMixChannels + static_cast<size_t>(channel)];
    if (a < 0 && b >= 0) crossings.push_back(static_cast<double>(i - 1) + a / (a - b));
  }
  if (crossings.size() < 2) return 0;
  return (static_cast<double>(crossings.size()) - 1) * core::kMixRate /
         (crossings.back() - crossings.front());
}

// Fresh sound state for every test, with output open and Ogg decoding enabled, and a scratch
// folder of its own.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    headless::ResetSound();
    ASSERT_EQ(InitSound(), 1);
    EnableOggDecoder();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    scratch_ = std::filesystem::path(testpaths::BinaryDir()) / "sound_scratch" / name;
    std::filesystem::remove_all(scratch_);
    std::filesystem::create_directories(scratch_);
  }
  void TearDown() override {
    headless::ResetSound();
    std::filesystem::remove_all(scratch_);
  }

  // Writes the bytes into the scratch folder and returns the game path of the file.
  std::u16string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteBytes(scratch_ / name, bytes);
    return GamePath(scratch_ / name);
  }

  std::filesystem::path scratch_;
};

}  // namespace sound_fixtures
