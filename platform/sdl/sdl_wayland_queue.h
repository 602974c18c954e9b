// An event queue of the game's own on SDL's Wayland connection, with a registry whose objects
// come to it: SDL's event pump never runs our handlers and we never run SDL's.
#pragma once

struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_registry_listener;

namespace sdl {

struct WaylandQueue {
  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  wl_display* wrapper = nullptr;  // the display, its new objects on our queue
  wl_registry* registry = nullptr;
};

// Makes the queue on `display` and asks for the globals, which come to `listener` with `data`
// at the first round trip of the queue; false, with nothing made, where it cannot.
bool OpenWaylandQueue(wl_display* display, const wl_registry_listener* listener, void* data,
                      WaylandQueue& queue);

// Destroys the registry, the wrapper and the queue, with the events it still held; every other
// object made on the queue must be gone first. Leaves `queue` empty.
void CloseWaylandQueue(WaylandQueue& queue);

}  // namespace sdl
