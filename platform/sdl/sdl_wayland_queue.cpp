/*
 * Opening fills the struct step by step and leaves failure to closing, which skips null members
 * and so can undo a half-made queue.
 */
#include "platform/sdl/sdl_wayland_queue.h"

#include <wayland-client.h>

namespace sdl {

bool OpenWaylandQueue(wl_display* display, const wl_registry_listener* listener, void* data,
                      WaylandQueue& queue) {
  CloseWaylandQueue(queue);
  queue.display = display;
  queue.queue = wl_display_create_queue(display);
  queue.wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  if (queue.queue == nullptr || queue.wrapper == nullptr) {
    CloseWaylandQueue(queue);
    return false;
  }
  // Must precede the registry request: the registry inherits its queue from the wrapper, while the
  // display itself keeps its own.
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(queue.wrapper), queue.queue);
  queue.registry = wl_display_get_registry(queue.wrapper);
  wl_registry_add_listener(queue.registry, listener, data);
  return true;
}

void CloseWaylandQueue(WaylandQueue& queue) {
  if (queue.registry != nullptr) wl_registry_destroy(queue.registry);
  if (queue.wrapper != nullptr) wl_proxy_wrapper_destroy(queue.wrapper);
  // Goes last because the registry and wrapper are assigned to it; the connection itself stays
  // open.
  if (queue.queue != nullptr) wl_event_queue_destroy(queue.queue);
  queue = WaylandQueue{};
}

}  // namespace sdl
