// The sound core shared by both backends: Ogg Vorbis decoding from memory, conversion to the
// mix format, the sound slots and the mixer. Backends only open a device and move mixed bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace core {

// Format of the mix handed to the device: interleaved stereo, signed 16-bit, at this rate.
inline constexpr int kMixRate = 44100;
inline constexpr int kMixChannels = 2;
inline constexpr size_t kMixFrameBytes = kMixChannels * sizeof(int16_t);

// PCM of one track, in the file's own channel count and rate, is cut after this many bytes.
inline constexpr size_t kMaxPcmBytes = 64'000'000;
// Bound of a track once converted to the mix format: room for a capped 22,050 Hz mono track.
inline constexpr size_t kMaxMixBytes = 4 * kMaxPcmBytes;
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

// Turns a decoded track into the mix format (stereo, kMixRate), resampling and mixing down
// where needed; a track already in that format is kept as it is, without a copy. The result
// is cut at kMaxMixBytes. False when memory is short; the track is then not to be used.
bool ConvertToMixFormat(PcmTrack& track);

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
  size_t frames = 0;    // length in mix-format frames
  size_t position = 0;  // next frame to be mixed
};
SoundStatus QuerySound(int soundSlot);

// The mix-format samples of a slot's sound (nullptr when empty), for tests and tools.
const int16_t* SoundSamples(int soundSlot);

}  // namespace core

// Implemented by each backend: keeps the device's mixing thread out of the slots while the
// main thread changes them. Not re-entrant.
void BackendLockSound();
void BackendUnlockSound();
