// Cost of loading a three-minute track: LoadSound (file read, decode into the sound's buffer,
// the resampling filter when the rate differs) beside a bare libvorbisfile decode of the same
// bytes in the same run; and of mixing a playing track, resampled or not. The tracks are synthesised and encoded at the first run and kept in the build
// folder.
//
//   sound_bench [benchmark flags]           the timings
//   sound_bench --peak=none|load|load48     one step only, for a peak-memory measurement with
//                                           /usr/bin/time -v or heaptrack (run the timings once
//                                           before, so that the tracks exist)
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/sound_core.h"
#include "platform/files.h"
#include "platform/headless/sound_headless.h"
#include "platform/sound.h"
#include "tests/support/test_paths.h"
#include "tools/musicgen/vorbis_writer.h"

namespace {

constexpr double kTrackSeconds = 180.0;
constexpr int kSlot = 0;

std::filesystem::path TrackPath(long rate) {
  return std::filesystem::path(testpaths::BinaryDir()) / ("sound_bench_" + std::to_string(rate) + ".ogg");
}

// Chords of a few harmonics changing every two seconds, a melody line, and a little noise, so
// the encoder spends about what it spends on music.
std::vector<uint8_t> MakeTrack(long rate) {
  const size_t frames = static_cast<size_t>(kTrackSeconds * static_cast<double>(rate));
  const double roots[] = {220.0, 174.6, 261.6, 196.0};
  uint32_t noise = 12345;
  const vorbis_writer::Stream stream = vorbis_writer::Encode(
      frames, 2, rate, 0.4f, [&](size_t first, size_t count, float* const* planar) {
        for (size_t i = 0; i < count; ++i) {
          const double t = static_cast<double>(first + i) / static_cast<double>(rate);
          const double root = roots[static_cast<size_t>(t / 2.0) % 4];
          double v = 0;
          for (int h = 1; h <= 6; ++h) {
            v += 0.05 / h * std::sin(6.283185307 * root * h * t);
            v += 0.04 / h * std::sin(6.283185307 * root * 1.25 * h * t);
            v += 0.04 / h * std::sin(6.283185307 * root * 1.5 * h * t);
          }
          const double melody = root * 2.0 * (1.0 + 0.125 * (static_cast<int>(t * 4) % 5));
          v += 0.1 * std::sin(6.283185307 * melody * t) * std::exp(-std::fmod(t, 0.25) * 6);
          noise = noise * 1664525u + 1013904223u;
          const double n = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.01;
          planar[0][i] = static_cast<float>(v + n);
          planar[1][i] = static_cast<float>(0.9 * v - n);
        }
      });
  return vorbis_writer::Mux({stream});
}

const std::filesystem::path& Track(long rate) {
  static std::filesystem::path paths[2];
  std::filesystem::path& path = paths[rate == 44100 ? 0 : 1];
  if (path.empty()) {
    path = TrackPath(rate);
    if (!std::filesystem::exists(path)) {
      const std::vector<uint8_t> bytes = MakeTrack(rate);
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }
  return path;
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Source {
  const std::vector<uint8_t>* bytes;
  size_t at;
};

// libvorbisfile alone: open the bytes, size the buffer from the total, read 4096-byte pieces.
size_t BareDecode(const std::vector<uint8_t>& bytes) {
  ov_callbacks callbacks{};
  callbacks.read_func = [](void* into, size_t size, size_t count, void* src) -> size_t {
    auto* s = static_cast<Source*>(src);
    const size_t n = std::min(count, (s->bytes->size() - s->at) / size);
    std::memcpy(into, s->bytes->data() + s->at, n * size);
    s->at += n * size;
    return n;
  };
  callbacks.seek_func = [](void* src, ogg_int64_t offset, int whence) -> int {
    auto* s = static_cast<Source*>(src);
    const auto size = static_cast<ogg_int64_t>(s->bytes->size());
    const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(s->at) : size;
    if (base + offset < 0 || base + offset > size) return -1;
    s->at = static_cast<size_t>(base + offset);
    return 0;
  };
  callbacks.tell_func = [](void* src) -> long { return static_cast<long>(static_cast<Source*>(src)->at); };
  Source source{&bytes, 0};
  OggVorbis_File vf;
  if (ov_open_callbacks(&source, &vf, nullptr, 0, callbacks) != 0) return 0;
  const size_t total = static_cast<size_t>(ov_pcm_total(&vf, -1)) * static_cast<size_t>(ov_info(&vf, -1)->channels) * 2;
  char* pcm = static_cast<char*>(std::malloc(total));
  size_t filled = 0;
  int link = 0;
  while (filled < total) {
    const long got = ov_read(&vf, pcm + filled, static_cast<int>(std::min<size_t>(4096, total - filled)), 0, 2, 1, &link);
    if (got == OV_HOLE) continue;
    if (got <= 0) break;
    filled += static_cast<size_t>(got);
  }
  benchmark::DoNotOptimize(pcm);
  std::free(pcm);
  ov_clear(&vf);
  return filled;
}

void StartSound() {
  headless::ResetSound();
  InitSound();
  EnableOggDecoder();
}

int Load(long rate) { return LoadSound(kSlot, Utf8ToUtf16(Track(rate).string())); }

void BM_BareLibvorbisfile(benchmark::State& state) {
  const std::vector<uint8_t> bytes = ReadAll(Track(44100));
  size_t decoded = 0;
  for (auto _ : state) decoded = BareDecode(bytes);
  state.counters["pcm_MB"] = static_cast<double>(decoded) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * decoded));
}
BENCHMARK(BM_BareLibvorbisfile)->Unit(benchmark::kMillisecond)->MinTime(5);

void BM_LoadSound(benchmark::State& state) {
  StartSound();
  Track(44100);
  for (auto _ : state)
    if (Load(44100) != 1) state.SkipWithError("LoadSound failed");
  const size_t bytes = headless::SoundSlotStatus(kSlot).heldBytes;
  state.counters["pcm_MB"] = static_cast<double>(bytes) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_LoadSound)->Unit(benchmark::kMillisecond)->MinTime(5);

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The two alternated within one loop, so drifts of a shared machine hit both alike. Counters:
// LoadSound's time over the bare decode's, minus one, in CPU time of this thread and in wall
// time.
void BM_LoadSoundOverBare(benchmark::State& state) {
  StartSound();
  const std::vector<uint8_t> bytes = ReadAll(Track(44100));
  using Clock = std::chrono::steady_clock;
  double bareWall = 0, loadWall = 0, bareCpu = 0, loadCpu = 0;
  for (auto _ : state) {
    const double c0 = ThreadCpuSeconds();
    const auto t0 = Clock::now();
    BareDecode(bytes);
    const double c1 = ThreadCpuSeconds();
    const auto t1 = Clock::now();
    if (Load(44100) != 1) state.SkipWithError("LoadSound failed");
    const double c2 = ThreadCpuSeconds();
    const auto t2 = Clock::now();
    bareWall += std::chrono::duration<double>(t1 - t0).count();
    loadWall += std::chrono::duration<double>(t2 - t1).count();
    bareCpu += c1 - c0;
    loadCpu += c2 - c1;
  }
  state.counters["overhead_cpu_pct"] = 100.0 * (loadCpu / bareCpu - 1.0);
  state.counters["overhead_wall_pct"] = 100.0 * (loadWall / bareWall - 1.0);
}
BENCHMARK(BM_LoadSoundOverBare)->Unit(benchmark::kMillisecond)->MinTime(10);

// A 48,000 Hz track: decoding plus the resampling filter.
void BM_LoadSound48000(benchmark::State& state) {
  StartSound();
  Track(48000);
  for (auto _ : state)
    if (Load(48000) != 1) state.SkipWithError("LoadSound failed");
}
BENCHMARK(BM_LoadSound48000)->Unit(benchmark::kMillisecond)->MinTime(5);

// One second of the mix while a track plays: a copy for a track at the mix rate, the
// resampling filter for one at 48,000 Hz. The device's mixing thread pays this.
void BM_MixOneSecond(benchmark::State& state) {
  const long rate = state.range(0);
  StartSound();
  if (Load(rate) != 1) {
    state.SkipWithError("LoadSound failed");
    return;
  }
  PlaySound(kSlot, 1);
  std::vector<int16_t> out(static_cast<size_t>(core::kMixRate) * core::kMixChannels);
  for (auto _ : state) {
    core::MixSounds(out.data(), core::kMixRate);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MixOneSecond)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], "--peak=", 7) == 0) {
    const std::string step = argv[1] + 7;
    StartSound();
    int result = 1;
    if (step == "load") result = Load(44100);
    else if (step == "load48") result = Load(48000);
    else if (step != "none") return 2;
    std::printf("%s: LoadSound=%d, %zu bytes held\n", step.c_str(), result,
                headless::SoundSlotStatus(kSlot).heldBytes);
    return result == 1 ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
