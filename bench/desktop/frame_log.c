/* Preloaded into the game by the desktop-cost benchmark: notes when every picture is handed to
 * the screen (window surface updates, renderer presents, OpenGL swaps) and when that call
 * returns, which for a window surface is when the X server has copied the picture. Written as
 * two nanosecond counts per line to $LUMORA_FRAME_LOG when the program ends. The shipped
 * program carries nothing of it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { kMaxFrames = 1 << 17 };
static long long handedOver[kMaxFrames];
static long long returned[kMaxFrames];
static int frameCount;

static long long Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

static void Note(long long start) {
  if (frameCount >= kMaxFrames) return;
  handedOver[frameCount] = start;
  returned[frameCount++] = Now();
}

#define FORWARD_VOID(name, params, args)                             \
  void name params {                                                 \
    static void(*next) params;                                       \
    if (!next) *(void**)&next = dlsym(RTLD_NEXT, #name);             \
    const long long start = Now();                                   \
    next args;                                                       \
    Note(start);                                                     \
  }

#define FORWARD(result, name, params, args)                          \
  result name params {                                               \
    static result(*next) params;                                     \
    if (!next) *(void**)&next = dlsym(RTLD_NEXT, #name);             \
    const long long start = Now();                                   \
    result value = next args;                                        \
    Note(start);                                                     \
    return value;                                                    \
  }

typedef struct SDL_Window SDL_Window;
typedef struct SDL_Renderer SDL_Renderer;
typedef struct SDL_Rect SDL_Rect;
FORWARD(int, SDL_UpdateWindowSurface, (SDL_Window * window), (window))
FORWARD(int, SDL_UpdateWindowSurfaceRects, (SDL_Window * window, const SDL_Rect* rects, int count),
        (window, rects, count))
FORWARD_VOID(SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))
FORWARD_VOID(SDL_GL_SwapWindow, (SDL_Window * window), (window))

__attribute__((destructor)) static void WriteLog(void) {
  const char* path = getenv("LUMORA_FRAME_LOG");
  FILE* file = path ? fopen(path, "w") : NULL;
  if (!file) return;
  for (int i = 0; i < frameCount; ++i) fprintf(file, "%lld %lld\n", handedOver[i], returned[i]);
  fclose(file);
}
