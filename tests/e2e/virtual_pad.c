/* Gamepads for the end-to-end tests, preloaded into the real program (LD_PRELOAD) and never
 * part of the shipped one. Once the program has started SDL's game controller subsystem, a
 * thread reads commands, one per line, from the FIFO named by LUMORA_VIRTUAL_PAD_FIFO and
 * plays them on SDL's own virtual joysticks, which SDL reports to the program exactly as it
 * reports pads on real devices (there is no /dev/uinput to make those):
 *
 *   attach NAME            a pad with every button and axis, which SDL maps as a game controller
 *   attach-unmapped NAME   a joystick that SDL has no mapping for
 *   button NAME BUTTON 0|1 a button by SDL's name for it (a, b, start, dpup, dpdown, ...)
 *   axis NAME AXIS VALUE   an axis by SDL's name (leftx, lefty), -32768 to 32767
 *   detach NAME            unplugs the pad
 *
 * Unplugging happens on the program's own thread, in its next SDL_PollEvent, as SDL notices a
 * real pad going away while it pumps events. Each command that fails is reported on standard
 * error. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kPads = 8, kNameSize = 32 };

struct Pad {
  char name[kNameSize];
  SDL_JoystickID id;
  SDL_Joystick *joystick;
  int detach;  /* to be unplugged on the program's thread */
};

static struct Pad pads[kPads];
static pthread_mutex_t padsLock = PTHREAD_MUTEX_INITIALIZER;
static int detachWaiting;  /* pads marked for detaching on the program's thread */

static struct Pad *FindPad(const char *name) {
  for (int i = 0; i < kPads; ++i)
    if (pads[i].joystick != NULL && strcmp(pads[i].name, name) == 0) return &pads[i];
  return NULL;
}

static void Attach(const char *name, int mapped) {
  struct Pad *pad = NULL;
  for (int i = 0; i < kPads && pad == NULL; ++i)
    if (pads[i].joystick == NULL) pad = &pads[i];
  if (pad == NULL || FindPad(name) != NULL) {
    fprintf(stderr, "virtual pad: cannot attach %s\n", name);
    return;
  }
  snprintf(pad->name, sizeof pad->name, "%s", name);
  pad->detach = 0;
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = mapped ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
  desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  desc.name = pad->name;
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  pad->joystick = index < 0 ? NULL : SDL_JoystickOpen(index);
  if (pad->joystick == NULL) {
    fprintf(stderr, "virtual pad: attaching %s failed: %s\n", name, SDL_GetError());
    return;
  }
  pad->id = SDL_JoystickInstanceID(pad->joystick);
}

static void Detach(struct Pad *pad) {
  int index = -1;
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == pad->id) index = i;
  SDL_JoystickClose(pad->joystick);
  pad->joystick = NULL;
  if (index < 0 || SDL_JoystickDetachVirtual(index) != 0)
    fprintf(stderr, "virtual pad: detaching %s failed: %s\n", pad->name, SDL_GetError());
}

static void Play(char *line) {
  char *words[4] = {NULL, NULL, NULL, NULL};
  int count = 0;
  for (char *word = strtok(line, " \t\r\n"); word != NULL && count < 4; word = strtok(NULL, " \t\r\n"))
    words[count++] = word;
  if (count < 2) return;
  if (strcmp(words[0], "attach") == 0) {
    Attach(words[1], 1);
    return;
  }
  if (strcmp(words[0], "attach-unmapped") == 0) {
    Attach(words[1], 0);
    return;
  }
  struct Pad *pad = FindPad(words[1]);
  int ok = pad != NULL;
  if (ok && strcmp(words[0], "detach") == 0) {
    pad->detach = 1;
    detachWaiting = 1;
  } else if (ok && strcmp(words[0], "button") == 0 && count == 4) {
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(words[2]);
    ok = button != SDL_CONTROLLER_BUTTON_INVALID &&
         SDL_JoystickSetVirtualButton(pad->joystick, button, (Uint8)atoi(words[3])) == 0;
  } else if (ok && strcmp(words[0], "axis") == 0 && count == 4) {
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(words[2]);
    ok = axis != SDL_CONTROLLER_AXIS_INVALID &&
         SDL_JoystickSetVirtualAxis(pad->joystick, axis, (Sint16)atoi(words[3])) == 0;
  } else {
    ok = 0;
  }
  if (!ok) fprintf(stderr, "virtual pad: cannot play '%s %s'\n", words[0], words[1]);
}

static void *ReadCommands(void *unused) {
  (void)unused;
  const char *path = getenv("LUMORA_VIRTUAL_PAD_FIFO");
  /* Read and write, so the FIFO never reports its end when the test closes its side. */
  FILE *commands = path != NULL ? fopen(path, "r+") : NULL;
  if (commands == NULL) {
    fprintf(stderr, "virtual pad: no command FIFO in LUMORA_VIRTUAL_PAD_FIFO\n");
    return NULL;
  }
  char line[256];
  while (fgets(line, sizeof line, commands) != NULL) {
    pthread_mutex_lock(&padsLock);
    Play(line);
    pthread_mutex_unlock(&padsLock);
  }
  return NULL;
}

int SDL_PollEvent(SDL_Event *event) {
  static int (*next)(SDL_Event *);
  if (next == NULL) *(void **)&next = dlsym(RTLD_NEXT, "SDL_PollEvent");
  pthread_mutex_lock(&padsLock);
  if (detachWaiting) {
    for (int i = 0; i < kPads; ++i)
      if (pads[i].joystick != NULL && pads[i].detach) Detach(&pads[i]);
    detachWaiting = 0;
  }
  pthread_mutex_unlock(&padsLock);
  return next(event);
}

int SDL_InitSubSystem(Uint32 flags) {
  static int (*next)(Uint32);
  static int started;
  if (next == NULL) *(void **)&next = dlsym(RTLD_NEXT, "SDL_InitSubSystem");
  const int result = next(flags);
  if (result == 0 && (flags & SDL_INIT_GAMECONTROLLER) && !started) {
    pthread_t thread;
    started = pthread_create(&thread, NULL, ReadCommands, NULL) == 0;
    if (started) pthread_detach(thread);
  }
  return result;
}
