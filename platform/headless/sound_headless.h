// Sound controls of the test backend: the mix rendered into memory instead of a device, and
// the state of the slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/sound_core.h"

namespace headless {

// Start-up conditions for sound: every slot empty, output closed, Ogg decoding not enabled.
// The sound log is kept (headless::Reset clears it).
void ResetSound();

// The next `frames` frames that the device would play: interleaved stereo, signed 16-bit, at
// core::kMixRate. Play positions advance as they would in real time.
std::vector<int16_t> RenderSound(size_t frames);

// What a slot holds: loaded, playing, looping, length and position in mix-format frames.
core::SoundStatus SoundSlotStatus(int soundSlot);

}  // namespace headless
