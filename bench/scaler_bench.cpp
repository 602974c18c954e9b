// Cost of scaling one 1024 x 768 frame to the picture areas of common desktops, on each path of
// the scaler, beside pixman's bilinear scaler on the same frame and a plain write of the output
// (the floor any scaler pays). The output rows are page-aligned, as a window system's shared
// memory is, so the scaler writes them with streaming stores as it does in the game.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/scaler.h"
#include "tests/support/golden.h"
#include "tests/support/test_paths.h"

namespace {

// Times three ways of filling the same output buffer: the scaler on a chosen path, pixman, and a
// bare memset. Each benchmark takes an index into the size table, allocates its own output and
// does its setup before the timing loop, so the loop holds little beyond the fill itself. Both
// scalers read one shared source frame, and the label shows the output size in place of the bare
// index.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Size {
  int w, h;
};
// The registrations pass 0 to 3 as the index, so their range must change with this table. The
// first three sizes enlarge the frame, by 1.40625 for 1440 x 1080; the last shrinks it.
constexpr Size kSizes[] = {{1440, 1080}, {1920, 1440}, {2880, 2160}, {800, 600}};

// Output rows of a window surface: page-aligned, filled once so that every page is mapped.
struct Output {
  explicit Output(Size size)
      : pixels(static_cast<uint32_t*>(std::aligned_alloc(4096, Bytes(size))), &std::free) {
    if (pixels) std::memset(pixels.get(), 0, Bytes(size));
  }
  static size_t Bytes(Size size) {
    // Rounds up to whole pages, since aligned_alloc wants a multiple of the alignment: 800 x 600
    // needs 1,920,000 bytes and gets 469 pages, 1,921,024 bytes.
    return (static_cast<size_t>(size.w) * size.h * 4 + 4095) / 4096 * 4096;
  }
  std::unique_ptr<uint32_t, decltype(&std::free)> pixels;
};

const std::vector<uint32_t>& Frame() {
  static const std::vector<uint32_t> frame = [] {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    // A missing or differently sized picture gives way to a single-colour frame, so callers can
    // rely on exactly 1024 x 768 pixels.
    if (!golden::ReadPng(testpaths::SourceDir() + "/tests/golden/menu-slots.png", pixels,
                         width, height) ||
        width != kWidth || height != kHeight)
      pixels.assign(static_cast<size_t>(kWidth) * kHeight, 0x336699);
    return pixels;
  }();
  return frame;
}

void Scale(benchmark::State& state, core::ScalePath path) {
  const Size size = kSizes[state.range(0)];
  if (!core::ScalePathAvailable(path)) {
    state.SkipWithError("path not available on this processor");
    return;
  }
  const core::ScalePath before = core::ActiveScalePath();
  core::SetScalePath(path);
  core::Scaler scaler;
  scaler.Prepare(kWidth, kHeight, size.w, size.h);
  Output out(size);
  if (!out.pixels) {
    state.SkipWithError("out of memory");
    return;
  }
  for (auto _ : state) {
    // Both strides are in bytes, four per pixel.
    scaler.Scale(Frame().data(), kWidth * 4, out.pixels.get(), size.w * 4);
    benchmark::DoNotOptimize(out.pixels.get());
  }
  core::SetScalePath(before);
  state.SetLabel(std::to_string(size.w) + "x" + std::to_string(size.h));
}

void Pixman(benchmark::State& state) {
  const Size size = kSizes[state.range(0)];
  // A copy, because pixman takes a non-const pixel pointer and the shared frame is const.
  std::vector<uint32_t> source = Frame();
  Output out(size);
  if (!out.pixels) {
    state.SkipWithError("out of memory");
    return;
  }
  // The images borrow these buffers without copying, so both must outlive the unref calls below.
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, source.data(), kWidth * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, size.w, size.h, out.pixels.get(), size.w * 4);
  pixman_transform_t transform;
  // Pixman's transform maps output to source, hence source over output: 1024 / 1440 is about
  // 0.711, a step of less than one source pixel.
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(static_cast<double>(kWidth) / size.w),
                              pixman_double_to_fixed(static_cast<double>(kHeight) / size.h));
  pixman_image_set_transform(src, &transform);
  pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  // Samples past the border repeat the edge pixel; without this they would blend with transparent
  // black.
  pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, size.w, size.h);
    benchmark::DoNotOptimize(out.pixels.get());
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetLabel(std::to_string(size.w) + "x" + std::to_string(size.h));
}

void WriteFloor(benchmark::State& state) {
  const Size size = kSizes[state.range(0)];
  Output out(size);
  if (!out.pixels) {
    state.SkipWithError("out of memory");
    return;
  }
  for (auto _ : state) {
    std::memset(out.pixels.get(), 0x20, static_cast<size_t>(size.w) * size.h * 4);
    benchmark::DoNotOptimize(out.pixels.get());
  }
  state.SetLabel(std::to_string(size.w) + "x" + std::to_string(size.h));
}

BENCHMARK_CAPTURE(Scale, plain, core::ScalePath::Plain)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Scale, ssse3, core::ScalePath::Ssse3)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Scale, avx2, core::ScalePath::Avx2)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Scale, avx512, core::ScalePath::Avx512)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(Pixman)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteFloor)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
