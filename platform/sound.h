// Sound: whole tracks decoded into memory under small slot ids, played once or looped.
#pragma once

#include <string_view>

// Opens sound output; non-zero on success.
int InitSound();

// Makes Ogg Vorbis files acceptable to LoadSound; later calls do nothing.
void EnableOggDecoder();

// Reads and decodes the whole file into the slot, releasing the old sound only once the new
// one is ready. Returns non-zero on success; on any failure the slot stays as it was.
int LoadSound(int soundSlot, std::u16string_view path);

// Stops the sound, rewinds it and plays it, looping endlessly when loop is 1, once otherwise.
// An empty slot does nothing.
void PlaySound(int soundSlot, int loop = 0);

// Stops and rewinds the sound. An empty slot does nothing.
void StopSound(int soundSlot);

// Frees every sound and closes sound output; called by shutdown.
void ShutdownSound();
