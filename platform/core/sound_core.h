// The sound core shared by both backends: Ogg Vorbis decoding from memory, conversion to the
// mix format, the sound slots and the mixer. Backends only open a device and move mixed bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace core {

// Format of the mix handed to the device: interleaved stereo, signed 16-bit, at this rate.
inline constexpr int kMixRate = 44100;
inline constexpr int kMixChannels = 2;
inline constexpr size_t kMixFrameBytes = kMixChannels * sizeof(int16_t);

// PCM of one track, in the file's own channel count and rate, is cut after this many bytes.
// A sound holds no more than that: other formats are turned into the mix format while they
// play, not beforehand.
inline constexpr size_t kMaxPcmBytes = 64'000'000;
// A sound file larger than this is refused rather than read into memory.
inline constexpr size_t kMaxSoundFileBytes = size_t{256} << 20;
// Largest piece handed to the decoder in one read.
inline constexpr int kDecodePieceBytes = 4096;

// Uninitialised 16-bit sample memory from malloc: pages that are never written are never
// touched, and shrinking does not copy.
class SampleBuffer {
 public:
  SampleBuffer() = default;
  SampleBuffer(const SampleBuffer&) = delete;
  SampleBuffer& operator=(const SampleBuffer&) = delete;
  SampleBuffer(SampleBuffer&& other) noexcept;
  SampleBuffer& operator=(SampleBuffer&& other) noexcept;
  ~SampleBuffer();

  // Replaces the contents with `count` uninitialised samples; false when memory is short.
  bool Allocate(size_t count);
  // Keeps the first `count` samples (count <= size()).
  void Shrink(size_t count);
  void Release();

  int16_t* data() { return data_; }
  const int16_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  int16_t* data_ = nullptr;
  size_t size_ = 0;
};

// Decoded PCM: `frames` frames of `channels` interleaved samples at `rate` Hz.
struct PcmTrack {
  SampleBuffer samples;
  size_t frames = 0;
  int channels = 0;
  long rate = 0;
};

// Opens the bytes as an Ogg Vorbis stream with libvorbisfile (reading from memory) and decodes
// them as 16-bit signed little-endian PCM in pieces of at most kDecodePieceBytes, until
// channels x total samples x 2 bytes (at most kMaxPcmBytes, whole frames) are filled or the
// stream ends. A hole in the stream is skipped (the samples around it join up); any other
// decoding error, or a chained section with another channel count or rate, ends the track
// there. False, with `track` untouched, when the bytes are not Ogg Vorbis or give no samples.
bool DecodeOggVorbis(const uint8_t* data, size_t size, PcmTrack& track);

// A decoded track ready for the mix: its samples stay at the file's rate, surround mixed down
// to stereo (which only shrinks them), and frames of the mix format are made from them while
// it plays, with a windowed-sinc filter that reads the track as a loop, so that a resampled
// loop joins as smoothly as the original.
struct MixTrack {
  PcmTrack source;
  size_t frames = 0;  // length in mix-format frames: the whole source at the mix rate
  // The filter, for a source at another rate (empty otherwise): `phases` + 1 rows of `taps`
  // coefficients. Mix frame j reads the source at j x step, step = stepNum / stepDen.
  std::vector<float> filter;
  int taps = 0;
  size_t phases = 0;
  uint64_t stepNum = 1;
  uint64_t stepDen = 1;
};

// Where a playing track stands: its next mix frame and the source position that frame reads
// (whole frames and a fraction in steps of 1 / stepDen).
struct MixCursor {
  size_t position = 0;
  uint64_t whole = 0;
  uint64_t fraction = 0;
};

// The cursor of mix frame `position` (at most the track's length).
MixCursor CursorAt(const MixTrack& track, size_t position);

// Makes the decoded track ready for the mix, taking its samples. False when memory is short;
// the track is then not to be used.
bool PrepareForMixing(PcmTrack&& track, MixTrack& out);

// Writes the next `count` frames of the track in the mix format (interleaved stereo at
// kMixRate) from the cursor on, advancing it; count must not pass the track's end.
void RenderMixFrames(const MixTrack& track, MixCursor& cursor, size_t count, int16_t* out);

// Sound output: opened by the backend's InitSound once its device runs, closed by
// ShutdownSound after the slots are emptied.
void OpenSoundOutput();
void CloseSoundOutput();
bool SoundOutputOpen();

// Makes Ogg Vorbis files acceptable to LoadSoundSlot.
void EnableOggDecoding();

// Reads the whole file, decodes it, converts it and puts it into the slot, releasing the old
// sound only once the new one is ready. 1 on success; 0 on any failure, the slot unchanged.
int LoadSoundSlot(int soundSlot, std::u16string_view path);

// Stops, rewinds and starts the slot's sound, looping when loop is 1. Empty slot: nothing.
void PlaySoundSlot(int soundSlot, int loop);

// Stops and rewinds the slot's sound. Empty slot: nothing.
void StopSoundSlot(int soundSlot);

// Frees every sound.
void FreeAllSounds();

// Back to start-up conditions: no sounds, output closed, Ogg decoding not enabled (tests).
void ResetSoundCore();

// Writes the next `frames` frames of the mix (interleaved stereo at kMixRate): every playing
// sound at full volume, summed with saturation; silence where nothing plays. Advances the
// play positions. Called by the device's thread with the backend's sound lock held.
void MixSounds(int16_t* out, size_t frames);

// What a slot holds, for tests and tools.
struct SoundStatus {
  bool loaded = false;
  bool playing = false;
  bool looping = false;
  size_t frames = 0;     // length in mix-format frames
  size_t position = 0;   // next frame to be mixed
  size_t heldBytes = 0;  // PCM the sound keeps in memory
  int channels = 0;      // of the PCM kept
  long rate = 0;         // of the PCM kept
};
SoundStatus QuerySound(int soundSlot);

// `count` mix-format frames of a slot's sound from frame `first` on, as it plays them (empty
// for an empty slot; cut at the sound's end), for tests and tools.
std::vector<int16_t> SoundMixFrames(int soundSlot, size_t first, size_t count);

// How many slots hold a sound, for tests and tools.
size_t LoadedSoundCount();

}  // namespace core

// Implemented by each backend: keeps the device's mixing thread out of the slots while the
// main thread changes them. Not re-entrant.
void BackendLockSound();
void BackendUnlockSound();
