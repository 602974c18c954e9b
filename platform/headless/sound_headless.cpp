// Sound on the test backend: the real decoder, slots and mixer of the core, a device that is
// a memory buffer filled on request, and a log of the calls.
#include "platform/headless/sound_headless.h"

#include <string>

#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/sound.h"

namespace headless {

void ResetSound() { core::ResetSoundCore(); }

std::vector<int16_t> RenderSound(size_t frames) {
  std::vector<int16_t> out(frames * core::kMixChannels);
  core::MixSounds(out.data(), frames);
  return out;
}

core::SoundStatus SoundSlotStatus(int soundSlot) { return core::QuerySound(soundSlot); }

}  // namespace headless

// No mixing thread here: the mix runs only inside RenderSound, on the caller's thread.
void BackendLockSound() {}
void BackendUnlockSound() {}

int InitSound() {
  headless::LogCall("InitSound");
  if (headless::FacilityFails(headless::Facility::Sound)) return 0;
  core::OpenSoundOutput();
  return 1;
}

void EnableOggDecoder() { core::EnableOggDecoding(); }

int LoadSound(int soundSlot, std::u16string_view path) {
  const int result = core::LoadSoundSlot(soundSlot, path);
  headless::LogSoundCall("LoadSound(" + std::to_string(soundSlot) + "," + NativePath(path) +
                         ")=" + std::to_string(result));
  return result;
}

void PlaySound(int soundSlot, int loop) {
  headless::LogSoundCall("PlaySound(" + std::to_string(soundSlot) + "," + std::to_string(loop) + ")");
  core::PlaySoundSlot(soundSlot, loop);
}

void StopSound(int soundSlot) {
  headless::LogSoundCall("StopSound(" + std::to_string(soundSlot) + ")");
  core::StopSoundSlot(soundSlot);
}

void ShutdownSound() {
  headless::LogCall("ShutdownSound");
  headless::LogSoundCall("ShutdownSound");
  core::CloseSoundOutput();
}
