// The seats' pointers and tablet tools of a Wayland connection that SDL owns, heard on an event
// queue of the game's own (as the shared-memory buffers are), so that SDL's event pump never runs
// our handlers and we never run SDL's: what they report over one surface, the display's.
// No SDL here, so that a compositor of the tests' own can drive it.
#pragma once

#include <vector>

#include "platform/core/pointer_devices.h"

struct wl_display;
struct wl_surface;

namespace sdl::wayland_seats {

// What the pointers and tools reported over the watched surface since the last Take: a pointer
// entered it (`entered`), or a pointer or a tool moved over it (`moved`), the last place being
// (x, y) in the surface's units.
struct Report {
  bool entered = false;
  bool moved = false;
  double x = 0.0;
  double y = 0.0;
};

// Starts listening on the connection (anew when it is another than the last); false where our
// queue cannot be made or the compositor does not answer. The compositor's outputs are heard
// from then on, on a connection of our own (WAYLAND_DISPLAY).
bool Watch(wl_display* display);

// The surface whose reports count.
void SetSurface(wl_surface* surface);

// Runs our handlers for what has been read from the connection, and for what the compositor
// sent about its outputs, and tells what came since the last call. Nothing while not watching
// or once the connection is broken.
Report Take();

// Lets go of every object of ours and of our queue, with what it still held.
void Stop();

// The outputs as the last Take saw them; none while not watching.
const std::vector<core::OutputSize>& Outputs();

}  // namespace sdl::wayland_seats
