// The sprite and quad catalogue and LoadSprites.
#pragma once

#include <cstdint>

// Makes every sprite and quad of the catalogue (the pointer painted, the pictures decoded from
// the program); always 0.
int32_t LoadSprites();
