// Sound output of the SDL backend: one audio device in the mix format whose callback pulls
// from the core's mixer. The device runs on SDL's own thread, independent of the window.
#include <SDL.h>

#include <string>
#include <vector>

#include "platform/core/sound_core.h"
#include "platform/core/video_drivers.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_display_server.h"
#include "platform/sound.h"

namespace {

SDL_AudioDeviceID device = 0;

// Device buffer in frames: about 46 ms at the mix rate, ample against underruns; music needs
// no tighter latency.
constexpr Uint16 kDeviceBufferFrames = 2048;

void MixCallback(void*, Uint8* stream, int length) {
  core::MixSounds(reinterpret_cast<int16_t*>(stream),
                  static_cast<size_t>(length) / core::kMixFrameBytes);
}

}  // namespace

void BackendLockSound() {
  if (device != 0) SDL_LockAudioDevice(device);
}

void BackendUnlockSound() {
  if (device != 0) SDL_UnlockAudioDevice(device);
}

int InitSound() {
  if (device != 0) return 1;
  sdl::SetHintsOnce();
  std::vector<std::string> available;
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
    if (const char* name = SDL_GetAudioDriver(i)) available.emplace_back(name);
  const char* requested = SDL_getenv("SDL_AUDIODRIVER");
  const std::string drivers =
      core::ChooseAudioDrivers(available, requested ? requested : "", sdl::SystemDesktopDriver());
  if (!drivers.empty()) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  SDL_AudioSpec wanted{};
  wanted.freq = core::kMixRate;
  wanted.format = AUDIO_S16LSB;
  wanted.channels = core::kMixChannels;
  wanted.samples = kDeviceBufferFrames;
  wanted.callback = MixCallback;
  SDL_AudioSpec obtained{};
  // No format changes allowed: SDL converts to whatever the hardware takes, so the mixer's
  // output is always exactly the mix format.
  device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  core::OpenSoundOutput();
  SDL_PauseAudioDevice(device, 0);
  return 1;
}

void EnableOggDecoder() { core::EnableOggDecoding(); }

int LoadSound(int soundSlot, std::u16string_view path) { return core::LoadSoundSlot(soundSlot, path); }

void PlaySound(int soundSlot, int loop) { core::PlaySoundSlot(soundSlot, loop); }

void StopSound(int soundSlot) { core::StopSoundSlot(soundSlot); }

void ShutdownSound() {
  core::CloseSoundOutput();
  if (device != 0) {
    SDL_CloseAudioDevice(device);
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}
