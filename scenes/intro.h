// The intro: emblem pieces slide together, the title fades in; 27 seconds or Escape.
#pragma once

#include <cstdint>

// Runs the intro's frame loop; returns 0 when it has ended.
int32_t RunIntroScene();
