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
  MixTrack track;
  MixCursor cursor;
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

// Reads and decodes one file and makes it ready for the mix; the file block is gone before
// that, so at most the file and the PCM are held at once.
bool LoadTrack(std::u16string_view path, MixTrack& track) {
  PcmTrack pcm;
  {
    std::vector<uint8_t> file;
    if (ReadWholeFile(path, file, kMaxSoundFileBytes) != ReadResult::Ok) return false;
    if (!DecodeOggVorbis(file.data(), file.size(), pcm)) return false;
  }
  return PrepareForMixing(std::move(pcm), track);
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
    auto sound = std::make_unique<Sound>();
    if (!LoadTrack(path, sound->track)) return 0;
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
  sound->cursor = MixCursor{};
  sound->looping = loop == kLoopFlag;
  sound->playing = true;
}

void StopSoundSlot(int soundSlot) {
  SoundLock lock;
  Sound* sound = Find(soundSlot);
  if (!sound) return;
  sound->playing = false;
  sound->cursor = MixCursor{};
}

void FreeAllSounds() { Slots taken = TakeAllSounds(); }

void ResetSoundCore() {
  CloseSoundOutput();
  oggEnabled = false;
}

void MixSounds(int16_t* out, size_t frames) {
  int32_t sum[kMixChunkFrames * kMixChannels];
  int16_t piece[kMixChunkFrames * kMixChannels];
  while (frames > 0) {
    const size_t chunk = std::min(frames, kMixChunkFrames);
    const size_t count = chunk * kMixChannels;
    std::fill(sum, sum + count, 0);
    for (auto& entry : slots) {
      Sound& s = *entry.second;
      size_t done = 0;
      while (done < chunk && s.playing) {
        const size_t run = std::min(chunk - done, s.track.frames - s.cursor.position);
        RenderMixFrames(s.track, s.cursor, run, piece);
        int32_t* acc = sum + done * kMixChannels;
        for (size_t i = 0; i < run * kMixChannels; ++i) acc[i] += piece[i];
        done += run;
        if (s.cursor.position == s.track.frames) {
          // The loop's end joins its start within the same pass, sample for sample.
          s.cursor = MixCursor{};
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
  const PcmTrack& pcm = sound->track.source;
  return {true,
          sound->playing,
          sound->looping,
          sound->track.frames,
          sound->cursor.position,
          pcm.samples.size() * sizeof(int16_t),
          pcm.channels,
          pcm.rate};
}

size_t LoadedSoundCount() {
  SoundLock lock;
  return slots.size();
}

std::vector<int16_t> SoundMixFrames(int soundSlot, size_t first, size_t count) {
  SoundLock lock;
  const Sound* sound = Find(soundSlot);
  if (!sound || first >= sound->track.frames) return {};
  count = std::min(count, sound->track.frames - first);
  std::vector<int16_t> out(count * kMixChannels);
  MixCursor cursor = CursorAt(sound->track, first);
  RenderMixFrames(sound->track, cursor, count, out.data());
  return out;
}

}  // namespace core
