// Sound: whole tracks decoded into memory under small slot ids, played once or looped.
#pragma once

#include <string_view>

// Opens sound output (the audio device, mixing on its own thread, independent of the
// display and of focus); non-zero on success, 0 when there is no usable device.
int InitSound();

// Makes Ogg Vorbis files acceptable to LoadSound; later calls do nothing.
void EnableOggDecoder();

// Reads the whole file and decodes it completely into the slot: at most 64,000,000 bytes of
// 16-bit PCM in the file's own format (a longer track keeps its start), held converted to the
// output's format and rate, so every file plays at its own speed. The new sound is stopped at
// its start. The old sound of the slot is released only once the new one is ready. Returns
// non-zero on success; on any failure (no output, Ogg Vorbis not enabled, missing or
// unreadable file, not Ogg Vorbis, no samples, too little memory) 0, and the slot stays as it
// was. A damaged stream keeps what decodes: a hole closes up, another error ends the track,
// and a chained section of another channel count or rate ends the track before it.
int LoadSound(int soundSlot, std::u16string_view path);

// Stops the sound, rewinds it and plays it at full volume, looping endlessly (the end joining
// the start sample for sample) when loop is 1, once otherwise. An empty slot does nothing.
void PlaySound(int soundSlot, int loop = 0);

// Stops and rewinds the sound. An empty slot does nothing.
void StopSound(int soundSlot);

// Frees every sound and closes sound output; called by shutdown.
void ShutdownSound();
