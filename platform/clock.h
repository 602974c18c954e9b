// Clock: the system's millisecond tick counter.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start, wrapping at 2^32; take differences as uint32_t.
uint32_t GetTickCount();
