// The millisecond tick counter and the end of the process.
#include <SDL.h>

#include <cstdlib>

#include "platform/clock.h"
#include "platform/process.h"

uint32_t GetTickCount() { return static_cast<uint32_t>(SDL_GetTicks64()); }

void EndProcess(int code) { std::exit(code); }
