/* Preloaded into the game by the desktop-cost benchmark: notes the time of every picture handed
 * to the screen (window surface updates, renderer presents, OpenGL swaps) and writes them, one
 * nanosecond count per line, to $LUMORA_FRAME_LOG when the program ends. The shipped program
 * carries nothing of it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { kMaxFrames = 1 << 17 };
static long long stamps[kMaxFrames];
static int frameCount;

static void Note(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (frameCount < kMaxFrames) stamps[frameCount++] = now.tv_sec * 1000000000LL + now.tv_nsec;
}

#define FORWARD(result, name, params, args)                          \
  result name params {                                               \
    static result(*next) params;                                     \
    if (!next) *(void**)&next = dlsym(RTLD_NEXT, #name);             \
    result value = next args;                                        \
    Note();                                                          \
    return value;                                                    \
  }

typedef struct SDL_Window SDL_Window;
typedef struct SDL_Renderer SDL_Renderer;
typedef struct SDL_Rect SDL_Rect;
FORWARD(int, SDL_UpdateWindowSurface, (SDL_Window * window), (window))
FORWARD(int, SDL_UpdateWindowSurfaceRects, (SDL_Window * window, const SDL_Rect* rects, int count),
        (window, rects, count))

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static void (*next)(SDL_Renderer*);
  if (!next) *(void**)&next = dlsym(RTLD_NEXT, "SDL_RenderPresent");
  next(renderer);
  Note();
}

void SDL_GL_SwapWindow(SDL_Window* window) {
  static void (*next)(SDL_Window*);
  if (!next) *(void**)&next = dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  next(window);
  Note();
}

__attribute__((destructor)) static void WriteLog(void) {
  const char* path = getenv("LUMORA_FRAME_LOG");
  FILE* file = path ? fopen(path, "w") : NULL;
  if (!file) return;
  for (int i = 0; i < frameCount; ++i) fprintf(file, "%lld\n", stamps[i]);
  fclose(file);
}
