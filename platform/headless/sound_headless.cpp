// Sound on the test backend: until the real mixer exists, the calls are logged and the slots
// are empty.
#include <string>

#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/sound.h"

int InitSound() {
  headless::LogCall("InitSound");
  return headless::FacilityFails(headless::Facility::Sound) ? 0 : 1;
}

void EnableOggDecoder() {}

int LoadSound(int soundSlot, std::u16string_view path) {
  headless::LogSoundCall("LoadSound(" + std::to_string(soundSlot) + "," + NativePath(path) + ")=0");
  return 0;
}

void PlaySound(int soundSlot, int loop) {
  headless::LogSoundCall("PlaySound(" + std::to_string(soundSlot) + "," + std::to_string(loop) + ")");
}

void StopSound(int soundSlot) { headless::LogSoundCall("StopSound(" + std::to_string(soundSlot) + ")"); }

void ShutdownSound() { headless::LogSoundCall("ShutdownSound"); }
