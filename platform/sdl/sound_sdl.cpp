// Placeholder sound output of the SDL backend: no device, every slot empty.
#include "platform/sound.h"

int InitSound() { return 1; }
void EnableOggDecoder() {}
int LoadSound(int, std::u16string_view) { return 0; }
void PlaySound(int, int) {}
void StopSound(int) {}
void ShutdownSound() {}
