/* Input for the end-to-end tests under KDE's compositor, through its fake-input protocol
 * (org_kde_kwin_fake_input), which kwin offers to ordinary clients when it is started with
 * KWIN_WAYLAND_NO_PERMISSION_CHECKS=1. Nested kwin forwards no motion of the X server it runs
 * in, so this is how the tests move its pointer, press its buttons and type. Reads commands,
 * one per line, from standard input, plays each, waits until kwin has taken it up (a round
 * trip) and then writes "ok" to standard output:
 *
 *   move DX DY [COUNT]   COUNT relative moves (1 when not given) of (DX, DY), fractions kept
 *                        (kwin's fixed point, 1/256 of a unit), a round trip every few moves
 *                        so that kwin takes them up one by one
 *   at X Y               moves the pointer to (X, Y) of the whole output area
 *   touch down|move ID X Y   a finger ID placed or moved at (X, Y) of the output area
 *   touch up ID          the finger lifted
 *   touch frame          the touch points so far make one frame
 *   button CODE 0|1      a pointer button by its evdev code (272 is the left button)
 *   key CODE 0|1         a key by its evdev code (1 is Escape, 30 is A)
 *   sleep MS             waits that many milliseconds
 *
 * A command it cannot read, or kwin without the protocol, is reported on standard error; the
 * program ends when its input ends or kwin's connection breaks. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

/* Moves sent between round trips: kwin reads a client's requests in batches, and each move
 * must still reach its clients as a motion of its own. */
enum { kMovesPerTrip = 4 };

static struct org_kde_kwin_fake_input *fakeInput;

static void OnGlobal(void *data, struct wl_registry *registry, uint32_t name,
                     const char *interface, uint32_t version) {
  (void)data;
  if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && fakeInput == NULL)
    fakeInput = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface,
                                 version < 4 ? version : 4);
}

static void OnGlobalRemove(void *data, struct wl_registry *registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener registryListener = {OnGlobal, OnGlobalRemove};

static void SleepMs(long ms) {
  struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&pause, NULL);
}

/* Plays one command line; 0 when it could not be read. */
static int Play(struct wl_display *display, const char *line) {
  double dx = 0.0, dy = 0.0;
  long count = 1;
  unsigned code = 0, state = 0;
  long ms = 0;
  int fields = 0;
  if ((fields = sscanf(line, "move %lf %lf %ld", &dx, &dy, &count)) >= 2) {
    if (fields == 2) count = 1;
    for (long i = 0; i < count; ++i) {
      org_kde_kwin_fake_input_pointer_motion(fakeInput, wl_fixed_from_double(dx),
                                             wl_fixed_from_double(dy));
      if ((i + 1) % kMovesPerTrip == 0 && wl_display_roundtrip(display) < 0) return 0;
    }
    return 1;
  }
  if (sscanf(line, "at %lf %lf", &dx, &dy) == 2) {
    org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput, wl_fixed_from_double(dx),
                                                    wl_fixed_from_double(dy));
    return 1;
  }
  char phase[8] = "";
  if (sscanf(line, "touch %7s %u %lf %lf", phase, &code, &dx, &dy) == 4) {
    if (strcmp(phase, "down") == 0)
      org_kde_kwin_fake_input_touch_down(fakeInput, code, wl_fixed_from_double(dx),
                                         wl_fixed_from_double(dy));
    else if (strcmp(phase, "move") == 0)
      org_kde_kwin_fake_input_touch_motion(fakeInput, code, wl_fixed_from_double(dx),
                                           wl_fixed_from_double(dy));
    else
      return 0;
    return 1;
  }
  if (sscanf(line, "touch up %u", &code) == 1) {
    org_kde_kwin_fake_input_touch_up(fakeInput, code);
    return 1;
  }
  if (strcmp(line, "touch frame\n") == 0) {
    org_kde_kwin_fake_input_touch_frame(fakeInput);
    return 1;
  }
  if (sscanf(line, "button %u %u", &code, &state) == 2 && state <= 1) {
    org_kde_kwin_fake_input_button(fakeInput, code, state);
    return 1;
  }
  if (sscanf(line, "key %u %u", &code, &state) == 2 && state <= 1) {
    org_kde_kwin_fake_input_keyboard_key(fakeInput, code, state);
    return 1;
  }
  if (sscanf(line, "sleep %ld", &ms) == 1 && ms >= 0) {
    SleepMs(ms);
    return 1;
  }
  return 0;
}

int main(void) {
  struct wl_display *display = wl_display_connect(NULL);
  if (display == NULL) {
    fprintf(stderr, "kwin fake input: no Wayland compositor\n");
    return 1;
  }
  struct wl_registry *registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registryListener, NULL);
  wl_display_roundtrip(display);
  if (fakeInput == NULL) {
    fprintf(stderr, "kwin fake input: the compositor offers no org_kde_kwin_fake_input\n");
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(fakeInput, "Lumora end-to-end tests", "test input");
  char line[256];
  while (fgets(line, sizeof line, stdin) != NULL) {
    if (!Play(display, line)) fprintf(stderr, "kwin fake input: cannot play: %s", line);
    if (wl_display_roundtrip(display) < 0) {
      fprintf(stderr, "kwin fake input: the compositor's connection broke\n");
      return 1;
    }
    printf("ok\n");
    fflush(stdout);
  }
  org_kde_kwin_fake_input_destroy(fakeInput);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return 0;
}
