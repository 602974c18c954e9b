// The sound slots and the mixer: sounds held whole in memory, played once or looped, summed
// at full volume into the device's stream.
#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "platform/core/sound_core.h"
#include "platform/files.h"

namespace core {
namespace {

struct Sound {
  SampleBuffer samples;  // mix format
  size_t frames = 0;
  size_t position = 0;
  bool playing = false;
  bool looping = false;
};

using Slots = std::map<int, std::unique_ptr<Sound>>;

// Read by the device's thread inside MixSounds; changed by the main thread only between
// BackendLockSound and BackendUnlockSound.
Slots slots;
bool outputOpen = false;
bool oggEnabled = false;

// Frames mixed per pass of the accumulator.
constexpr size_t kMixChunkFrames = 512;
constexpr int kLoopFlag = 1;

struct SoundLock {
  SoundLock() { BackendLockSound(); }
  ~SoundLock() { BackendUnlockSound(); }
  SoundLock(const SoundLock&) = delete;
  SoundLock& operator=(const SoundLock&) = delete;
};

Sound* Find(int soundSlot) {
  auto it = slots.find(soundSlot);
  return it == slots.end() ? nullptr : it->second.get();
}

// Reads, decodes and converts one file; the file block is gone before conversion starts, so
// at most the file and the PCM, or the PCM and its converted copy, are held at once.
bool LoadTrack(std::u16string_view path, PcmTrack& track) {
  {
    std::vector<uint8_t> file;
    if (ReadWholeFile(path, file, kMaxSoundFileBytes) != ReadResult::Ok) return false;
    if (!DecodeOggVorbis(file.data(), file.size(), track)) return false;
  }
  return ConvertToMixFormat(track);
}

// Takes every sound out of the slots under the lock; they are freed by the caller after it.
Slots TakeAllSounds() {
  Slots taken;
  SoundLock lock;
  taken.swap(slots);
  return taken;
}

}  // namespace

void OpenSoundOutput() { outputOpen = true; }

void CloseSoundOutput() {
  FreeAllSounds();
  outputOpen = false;
}

bool SoundOutputOpen() { return outputOpen; }

void EnableOggDecoding() { oggEnabled = true; }

int LoadSoundSlot(int soundSlot, std::u16string_view path) {
  if (!outputOpen || !oggEnabled) return 0;
  std::unique_ptr<Sound> old;
  try {
    PcmTrack track;
    if (!LoadTrack(path, track)) return 0;
    auto sound = std::make_unique<Sound>();
    sound->samples = std::move(track.samples);
    sound->frames = track.frames;
    SoundLock lock;
    std::unique_ptr<Sound>& held = slots[soundSlot];
    old = std::move(held);
    held = std::move(sound);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;  // the old sound is freed here, outside the lock
}

void PlaySoundSlot(int soundSlot, int loop) {
  SoundLock lock;
  Sound* sound = Find(soundSlot);
  if (!sound) return;
  sound->position = 0;
  sound->looping = loop == kLoopFlag;
  sound->playing = true;
}

void StopSoundSlot(int soundSlot) {
  SoundLock lock;
  Sound* sound = Find(soundSlot);
  if (!sound) return;
  sound->playing = false;
  sound->position = 0;
}

void FreeAllSounds() { Slots taken = TakeAllSounds(); }

void ResetSoundCore() {
  CloseSoundOutput();
  oggEnabled = false;
}

void MixSounds(int16_t* out, size_t frames) {
  int32_t sum[kMixChunkFrames * kMixChannels];
  while (frames > 0) {
    const size_t chunk = std::min(frames, kMixChunkFrames);
    const size_t count = chunk * kMixChannels;
    std::fill(sum, sum + count, 0);
    for (auto& entry : slots) {
      Sound& s = *entry.second;
      size_t done = 0;
      while (done < chunk && s.playing) {
        const size_t run = std::min(chunk - done, s.frames - s.position);
        const int16_t* in = s.samples.data() + s.position * kMixChannels;
        int32_t* acc = sum + done * kMixChannels;
        for (size_t i = 0; i < run * kMixChannels; ++i) acc[i] += in[i];
        s.position += run;
        done += run;
        if (s.position == s.frames) {
          // The loop's end joins its start within the same pass, sample for sample.
          s.position = 0;
          if (!s.looping) s.playing = false;
        }
      }
    }
    for (size_t i = 0; i < count; ++i)
      out[i] = static_cast<int16_t>(std::clamp<int32_t>(sum[i], INT16_MIN, INT16_MAX));
    out += count;
    frames -= chunk;
  }
}

SoundStatus QuerySound(int soundSlot) {
  SoundLock lock;
  const Sound* sound = Find(soundSlot);
  if (!sound) return {};
  return {true, sound->playing, sound->looping, sound->frames, sound->position};
}

const int16_t* SoundSamples(int soundSlot) {
  SoundLock lock;
  const Sound* sound = Find(soundSlot);
  return sound ? sound->samples.data() : nullptr;
}

}  // namespace core
