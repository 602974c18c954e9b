/* Touch and input-method events for the end-to-end tests, preloaded into the real program
 * (LD_PRELOAD) and never part of the shipped one. Xvfb has no touchscreen and no input method,
 * so a thread reads commands, one per line, from the FIFO named by LUMORA_VIRTUAL_EVENTS_FIFO,
 * and the program's own thread pushes the events they stand for into SDL's queue
 * (SDL_PushEvent) at its next SDL_PollEvent, addressed to the window with the keyboard focus.
 * The program then handles them as it handles the events SDL makes from real devices:
 *
 *   finger down|move|up ID X Y  finger ID of touch device 1 at (X, Y), fractions of the window
 *   edit TEXT                   the input method's composition so far (no TEXT: it ended)
 *   text TEXT                   a text the input method committed
 *   touch-mouse down|up         SDL's left-button event made up from a finger (SDL_TOUCH_MOUSEID)
 *
 * A line is pushed only at the first SDL_PollEvent after one that found the queue empty, so
 * two lines never land in one handling of the events. A command that cannot be played is reported on standard error. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kQueued = 64, kLineSize = 256 };

static char queued[kQueued][kLineSize];
static int queuedCount;
static pthread_mutex_t queueLock = PTHREAD_MUTEX_INITIALIZER;

static Uint32 FocusWindowId(void) {
  SDL_Window *window = SDL_GetKeyboardFocus();
  if (window == NULL) window = SDL_GetMouseFocus();
  return window != NULL ? SDL_GetWindowID(window) : 0;
}

/* The rest of the line after the command word and one space, without its line end. */
static const char *Rest(char *line, size_t word) {
  char *rest = line + word;
  if (*rest == ' ') ++rest;
  rest[strcspn(rest, "\r\n")] = '\0';
  return rest;
}

static int CountCharacters(const char *utf8) {
  int count = 0;
  for (; *utf8 != '\0'; ++utf8)
    if (((unsigned char)*utf8 & 0xC0) != 0x80) ++count;
  return count;
}

static int PushFinger(const char *phase, long id, float x, float y) {
  SDL_Event event;
  SDL_zero(event);
  if (strcmp(phase, "down") == 0) {
    event.type = SDL_FINGERDOWN;
  } else if (strcmp(phase, "move") == 0) {
    event.type = SDL_FINGERMOTION;
  } else if (strcmp(phase, "up") == 0) {
    event.type = SDL_FINGERUP;
  } else {
    return 0;
  }
  event.tfinger.timestamp = SDL_GetTicks();
  event.tfinger.touchId = 1;
  event.tfinger.fingerId = id;
  event.tfinger.x = x;
  event.tfinger.y = y;
  event.tfinger.pressure = event.type == SDL_FINGERUP ? 0.0f : 1.0f;
  event.tfinger.windowID = FocusWindowId();
  return SDL_PushEvent(&event) == 1;
}

/* Under sdl2-compat, SDL 3 carries text events with a pointer to the text, and the layer
 * cannot make them from pushed SDL 2 events (it drops a pushed SDL_TEXTINPUT and copies a
 * pushed SDL_TEXTEDITING's bytes into that pointer). There the events are pushed to SDL 3
 * itself, which hands them to the program through the layer as it hands a real input
 * method's. The texts stay allocated: SDL 3 keeps only their pointer. */
typedef struct {
  Uint32 type;
  Uint32 reserved;
  Uint64 timestamp;
  Uint32 windowID;
  const char *text;
  Sint32 start;
  Sint32 length;
} Sdl3TextEvent;

static int PushSdl3Text(Uint32 type, const char *text, int *pushed) {
  static void *sdl3;
  static int (*push3)(void *);
  static int looked;
  if (!looked) {
    looked = 1;
    sdl3 = dlopen("libSDL3.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (sdl3 != NULL) *(void **)&push3 = dlsym(sdl3, "SDL_PushEvent");
  }
  if (push3 == NULL) return 0;
  union {
    Sdl3TextEvent text;
    Uint8 padding[128];
  } event;
  memset(&event, 0, sizeof event);
  event.text.type = type; /* SDL 3 kept SDL 2's numbers for these two */
  event.text.timestamp = (Uint64)SDL_GetTicks() * 1000000u;
  event.text.windowID = FocusWindowId();
  event.text.text = strdup(text);
  event.text.start = type == SDL_TEXTEDITING ? CountCharacters(text) : 0;
  event.text.length = 0;
  *pushed = event.text.text != NULL && (push3(&event) & 0xFF) != 0;
  return 1;
}

static int PushText(Uint32 type, const char *text) {
  int pushed = 0;
  if (PushSdl3Text(type, text, &pushed)) return pushed;
  SDL_Event event;
  SDL_zero(event);
  event.type = type;
  if (type == SDL_TEXTEDITING) {
    if (strlen(text) >= sizeof event.edit.text) return 0;
    event.edit.timestamp = SDL_GetTicks();
    event.edit.windowID = FocusWindowId();
    strcpy(event.edit.text, text);
    event.edit.start = CountCharacters(text);
    event.edit.length = 0;
  } else {
    if (strlen(text) >= sizeof event.text.text) return 0;
    event.text.timestamp = SDL_GetTicks();
    event.text.windowID = FocusWindowId();
    strcpy(event.text.text, text);
  }
  return SDL_PushEvent(&event) == 1;
}

static int PushTouchMouse(const char *phase) {
  SDL_Event event;
  SDL_zero(event);
  const int down = strcmp(phase, "down") == 0;
  if (!down && strcmp(phase, "up") != 0) return 0;
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.timestamp = SDL_GetTicks();
  event.button.windowID = FocusWindowId();
  event.button.which = SDL_TOUCH_MOUSEID;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  return SDL_PushEvent(&event) == 1;
}

static void Play(char *line) {
  int ok = 0;
  char phase[8];
  long id = 0;
  float x = 0.0f;
  float y = 0.0f;
  if (strncmp(line, "finger ", 7) == 0) {
    ok = sscanf(line + 7, "%7s %ld %f %f", phase, &id, &x, &y) == 4 && PushFinger(phase, id, x, y);
  } else if (strncmp(line, "edit", 4) == 0 && (line[4] == ' ' || line[4] == '\n' || line[4] == '\0')) {
    ok = PushText(SDL_TEXTEDITING, Rest(line, 4));
  } else if (strncmp(line, "text ", 5) == 0) {
    ok = PushText(SDL_TEXTINPUT, Rest(line, 4));
  } else if (strncmp(line, "touch-mouse ", 12) == 0) {
    ok = sscanf(line + 12, "%7s", phase) == 1 && PushTouchMouse(phase);
  }
  if (!ok) fprintf(stderr, "virtual events: cannot play '%s'\n", line);
}

static void *ReadCommands(void *unused) {
  (void)unused;
  const char *path = getenv("LUMORA_VIRTUAL_EVENTS_FIFO");
  /* Read and write, so the FIFO never reports its end when the test closes its side. */
  FILE *commands = path != NULL ? fopen(path, "r+") : NULL;
  if (commands == NULL) {
    fprintf(stderr, "virtual events: no command FIFO in LUMORA_VIRTUAL_EVENTS_FIFO\n");
    return NULL;
  }
  char line[kLineSize];
  while (fgets(line, sizeof line, commands) != NULL) {
    pthread_mutex_lock(&queueLock);
    if (queuedCount < kQueued) {
      snprintf(queued[queuedCount++], kLineSize, "%s", line);
    } else {
      fprintf(stderr, "virtual events: too many commands waiting\n");
    }
    pthread_mutex_unlock(&queueLock);
  }
  return NULL;
}

int SDL_PollEvent(SDL_Event *event) {
  static int (*next)(SDL_Event *);
  static int handlingEnded = 1;  /* the last call found the queue empty */
  if (next == NULL) *(void **)&next = dlsym(RTLD_NEXT, "SDL_PollEvent");
  char line[kLineSize];
  int have = 0;
  pthread_mutex_lock(&queueLock);
  if (handlingEnded && queuedCount > 0) {
    memcpy(line, queued[0], kLineSize);
    memmove(queued[0], queued[1], (size_t)(queuedCount - 1) * kLineSize);
    --queuedCount;
    have = 1;
  }
  pthread_mutex_unlock(&queueLock);
  if (have) Play(line);
  const int result = next(event);
  handlingEnded = result == 0;
  return result;
}

int SDL_InitSubSystem(Uint32 flags) {
  static int (*next)(Uint32);
  static int started;
  if (next == NULL) *(void **)&next = dlsym(RTLD_NEXT, "SDL_InitSubSystem");
  const int result = next(flags);
  if (result == 0 && (flags & SDL_INIT_VIDEO) && !started) {
    pthread_t thread;
    started = pthread_create(&thread, NULL, ReadCommands, NULL) == 0;
    if (started) pthread_detach(thread);
  }
  return result;
}
