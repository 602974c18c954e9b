// Fuzz target for the Ogg Vorbis loader: whole-track decoding from memory and its preparation
// for the mix, with the promises the slots rely on checked on every decoded track.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/core/sound_core.h"

// libvorbisfile 1.3.7 loses a link's serial-number list (and sometimes its headers) when a
// later link of a chained file fails to open; the loss is inside the library, bounded per
// open, and the game opens two files a run.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  core::PcmTrack track;
  if (!core::DecodeOggVorbis(data, size, track)) return 0;
  const size_t frameBytes = static_cast<size_t>(track.channels) * sizeof(int16_t);
  if (track.frames == 0 || track.channels < 1 || track.rate < 1 ||
      track.frames * frameBytes > core::kMaxPcmBytes ||
      track.samples.size() != track.frames * static_cast<size_t>(track.channels))
    std::abort();
  const size_t sourceFrames = track.frames;
  core::MixTrack mix;
  if (core::PrepareForMixing(std::move(track), mix)) {
    const core::PcmTrack& source = mix.source;
    if (source.channels < 1 || source.channels > core::kMixChannels || mix.frames == 0 ||
        source.frames != sourceFrames ||
        source.samples.size() * sizeof(int16_t) > core::kMaxPcmBytes ||
        source.samples.size() != source.frames * static_cast<size_t>(source.channels))
      std::abort();
    // The first and the last frames of the mix, around the loop's join.
    int16_t frames[2 * core::kMixChannels];
    core::MixCursor cursor;
    core::RenderMixFrames(mix, cursor, 1, frames);
    cursor = core::CursorAt(mix, mix.frames - 1);
    core::RenderMixFrames(mix, cursor, 1, frames + core::kMixChannels);
  }
  return 0;
}
