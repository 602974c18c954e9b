// The start confirmation card of a used slot.
#pragma once

#include <cstdint>

// Runs the card until the back button (2) or an Escape release (0).
int32_t RunStartConfirm();
