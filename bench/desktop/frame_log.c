/* Preloaded into the programs of the desktop-cost benchmark: notes when every picture is handed
 * to the screen (window surface updates, renderer presents, OpenGL swaps) and when that call
 * returns, which for an X11 window surface is when the X server has copied the picture; and
 * every commit of a Wayland surface, with the surface's id, whoever makes it (the game's own
 * buffers, SDL, or Mesa's EGL). Written to $LUMORA_FRAME_LOG when the program ends, one call a
 * line: two nanosecond counts, and a third field, the surface's id, for a Wayland commit. The
 * shipped program carries nothing of it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { kMaxFrames = 1 << 17 };
static long long handedOver[kMaxFrames];
static long long returned[kMaxFrames];
static unsigned surfaceId[kMaxFrames];  /* 0 for the calls of SDL */
static int frameCount;

static long long Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

/* Calls may come from more than one thread (Mesa's, SDL's): each takes its own entry. */
static void NoteSurface(long long start, unsigned surface) {
  const int i = __atomic_fetch_add(&frameCount, 1, __ATOMIC_RELAXED);
  if (i >= kMaxFrames) return;
  handedOver[i] = start;
  surfaceId[i] = surface;
  returned[i] = Now();
}

static void Note(long long start) { NoteSurface(start, 0); }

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

/* A Windows program under Wine makes no call seen here: with LUMORA_FRAME_LOG_X11 set, its
 * pictures are noted where Wine's X11 driver copies a window's picture to the X server. (Off
 * by default: SDL's own X11 window surface makes these calls as well, which would note every
 * picture twice.) Xlib's types are passed through untouched. */
static int NotesX11(void) {
  static int notes = -1;
  if (notes < 0) notes = getenv("LUMORA_FRAME_LOG_X11") != NULL;
  return notes;
}

int XShmPutImage(void* display, unsigned long drawable, void* gc, void* image, int srcX, int srcY,
                 int dstX, int dstY, unsigned width, unsigned height, int sendEvent) {
  static int (*next)(void*, unsigned long, void*, void*, int, int, int, int, unsigned, unsigned, int);
  if (!next) *(void**)&next = dlsym(RTLD_NEXT, "XShmPutImage");
  const long long start = Now();
  const int result = next(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height, sendEvent);
  if (NotesX11()) Note(start);
  return result;
}

int XPutImage(void* display, unsigned long drawable, void* gc, void* image, int srcX, int srcY,
              int dstX, int dstY, unsigned width, unsigned height) {
  static int (*next)(void*, unsigned long, void*, void*, int, int, int, int, unsigned, unsigned);
  if (!next) *(void**)&next = dlsym(RTLD_NEXT, "XPutImage");
  const long long start = Now();
  const int result = next(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height);
  if (NotesX11()) Note(start);
  return result;
}

/* Every Wayland request goes through this one: libwayland's own wl_proxy_marshal_flags (what
 * the protocol's inline functions call, also through SDL's pointers into a library it opened
 * itself) calls it through the library's procedure linkage, so a preloaded definition takes
 * it. A commit is request 6 of wl_surface. */
struct wl_proxy;
struct wl_interface;
union wl_argument;
enum { kSurfaceCommit = 6 };

struct wl_proxy* wl_proxy_marshal_array_flags(struct wl_proxy* proxy, uint32_t opcode,
                                              const struct wl_interface* interface,
                                              uint32_t version, uint32_t flags,
                                              union wl_argument* args) {
  static struct wl_proxy* (*next)(struct wl_proxy*, uint32_t, const struct wl_interface*,
                                  uint32_t, uint32_t, union wl_argument*);
  static const char* (*className)(struct wl_proxy*);
  static uint32_t (*idOf)(struct wl_proxy*);
  if (!next) {
    /* A program that does not link libwayland itself reaches it only through an SDL that
     * opened it privately (SDL 2.32, SDL 3): then the library is found by name, as loaded. */
    void* library = RTLD_NEXT;
    if (!dlsym(library, "wl_proxy_marshal_array_flags"))
      library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) abort();
    *(void**)&className = dlsym(library, "wl_proxy_get_class");
    *(void**)&idOf = dlsym(library, "wl_proxy_get_id");
    *(void**)&next = dlsym(library, "wl_proxy_marshal_array_flags");
  }
  const long long start = Now();
  const int commit = opcode == kSurfaceCommit && className && idOf &&
                     strcmp(className(proxy), "wl_surface") == 0;
  const unsigned id = commit ? idOf(proxy) : 0;
  struct wl_proxy* result = next(proxy, opcode, interface, version, flags, args);
  if (commit) NoteSurface(start, id);
  return result;
}

/* A process that showed nothing leaves the log alone: under Wine the programs' helper processes
 * (services, the desktop's explorer) inherit the setting and may end after the program. */
__attribute__((destructor)) static void WriteLog(void) {
  const char* path = getenv("LUMORA_FRAME_LOG");
  FILE* file = path && frameCount > 0 ? fopen(path, "w") : NULL;
  if (!file) return;
  const int count = frameCount < kMaxFrames ? frameCount : kMaxFrames;
  for (int i = 0; i < count; ++i) {
    if (surfaceId[i] != 0) fprintf(file, "%lld %lld %u\n", handedOver[i], returned[i], surfaceId[i]);
    else fprintf(file, "%lld %lld\n", handedOver[i], returned[i]);
  }
  fclose(file);
}
