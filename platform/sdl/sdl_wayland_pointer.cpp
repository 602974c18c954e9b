// Pointing devices that report positions on Wayland. Under relative mouse mode SDL locks the
// pointer (pointer constraints) and follows the relative-pointer protocol's motion. But a
// compositor engages the lock only when it sees fit (weston at the first click in the window),
// and until then it moves its own pointer and reports its place (wl_pointer.motion): from a
// remote desktop's or a virtual machine's pointer, a tablet or a pen as well as from a mouse.
// SDL then turns both reports into relative motion (SDL 2 counts the move twice, less the move
// before), and the game's pointer drifts away from where the compositor's pointer, and so the
// button, is.
//
// So while the game holds the mouse it listens to the seats' pointers itself, on an event queue
// of its own on SDL's connection (as the shared-memory buffers do), and each handling of SDL's
// events that brought a place of the pointer on the display's surface places the game's pointer
// there and drops SDL's motion of that handling. While the lock is engaged the compositor sends
// no places, and the relative motion counts as a mouse's. The pointer entering the surface (at
// the start, after a suspension) only drops SDL's motion: SDL 2 makes a jump of it, and the
// pointer keeps its place over a suspension.
//
// The compositor reports places in the surface's own units (the output's logical pixels). SDL 2
// counts the window in those units too; SDL 3 under its SDL 2 layer counts it in the output's
// real pixels (it scales to the display), the logical size times the output's scale. So the
// outputs' logical sizes are asked for too (xdg-output) when the watch begins, and a place is
// scaled by the window's size over the logical size of the output the full-screen window covers.
#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/pointer_devices.h"
#include "platform/sdl/sdl_backend.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace {

// The wl_seat version whose pointer events the listener below covers.
constexpr uint32_t kSeatVersion = 5;

struct Seat {
  uint32_t name = 0;
  wl_seat* seat = nullptr;
  wl_pointer* pointer = nullptr;
};

// An output as the query below sees it.
struct Output {
  wl_output* output = nullptr;
  zxdg_output_v1* logical = nullptr;
  core::OutputSize size;
  int scale = 1;  // wl_output's whole-number scale, for compositors without xdg-output
};

struct Watch {
  bool on = false;
  bool otherDriver = false;  // the display's window is no Wayland window (until watched anew)
  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  wl_display* wrapper = nullptr;  // the display, its new objects on our queue
  wl_registry* registry = nullptr;
  std::vector<std::unique_ptr<Seat>> seats;
  std::vector<core::OutputSize> outputs;  // the outputs when the watch began
  wl_surface* surface = nullptr;  // SDL's surface of the display window
  // What the pointers reported since the last check, for the display's surface.
  wl_surface* focus = nullptr;    // the surface the pointer is over (the last seat's enter)
  bool entered = false;
  bool moved = false;
  double x = 0.0;
  double y = 0.0;
};

Watch watch;

void OnOutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t,
                      const char*, const char*, int32_t) {}

void OnOutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height,
                  int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto* output = static_cast<Output*>(data);
  output->size.pixelWidth = width;
  output->size.pixelHeight = height;
}

void OnOutputDone(void*, wl_output*) {}
void OnOutputScale(void* data, wl_output*, int32_t scale) {
  if (scale > 0) static_cast<Output*>(data)->scale = scale;
}

// wl_output is bound at version 2 at most, whose outputs send none of the later events.
const wl_output_listener kOutputListener = [] {
  wl_output_listener listener{};
  listener.geometry = OnOutputGeometry;
  listener.mode = OnOutputMode;
  listener.done = OnOutputDone;
  listener.scale = OnOutputScale;
  return listener;
}();

void OnLogicalPosition(void*, zxdg_output_v1*, int32_t, int32_t) {}

void OnLogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
  auto* output = static_cast<Output*>(data);
  output->size.logicalWidth = width;
  output->size.logicalHeight = height;
}

void OnLogicalDone(void*, zxdg_output_v1*) {}
void OnLogicalName(void*, zxdg_output_v1*, const char*) {}
void OnLogicalDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kLogicalListener = {OnLogicalPosition, OnLogicalSize,
                                                  OnLogicalDone, OnLogicalName,
                                                  OnLogicalDescription};

struct OutputQuery {
  std::vector<std::unique_ptr<Output>> outputs;
  zxdg_output_manager_v1* manager = nullptr;
};

void OnQueryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  auto* query = static_cast<OutputQuery*>(data);
  const std::string_view kind(interface);
  if (kind == wl_output_interface.name) {
    auto output = std::make_unique<Output>();
    output->output = static_cast<wl_output*>(
        wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
    if (output->output == nullptr) return;
    wl_output_add_listener(output->output, &kOutputListener, output.get());
    query->outputs.push_back(std::move(output));
  } else if (kind == zxdg_output_manager_v1_interface.name && query->manager == nullptr) {
    query->manager = static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, 1));
  }
}

void OnQueryGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kQueryListener = {OnQueryGlobal, OnQueryGlobalRemove};

// The outputs' sizes, asked on a connection of our own to the compositor SDL is connected to:
// on SDL's, the compositor would name our outputs in the events of SDL's surfaces, whose
// handlers take every output for one of SDL's own.
std::vector<core::OutputSize> QueryOutputs() {
  std::vector<core::OutputSize> sizes;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return sizes;
  OutputQuery query;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kQueryListener, &query);
  if (wl_display_roundtrip(display) >= 0) {
    if (query.manager != nullptr) {
      for (auto& output : query.outputs) {
        output->logical = zxdg_output_manager_v1_get_xdg_output(query.manager, output->output);
        zxdg_output_v1_add_listener(output->logical, &kLogicalListener, output.get());
      }
    }
    // The outputs' modes, and their logical sizes where the compositor tells them.
    if (wl_display_roundtrip(display) >= 0) {
      for (const auto& output : query.outputs) {
        core::OutputSize size = output->size;
        if (size.logicalWidth <= 0 || size.logicalHeight <= 0) {
          size.logicalWidth = size.pixelWidth / output->scale;
          size.logicalHeight = size.pixelHeight / output->scale;
        }
        sizes.push_back(size);
      }
    }
  }
  for (auto& output : query.outputs) {
    if (output->logical != nullptr) zxdg_output_v1_destroy(output->logical);
    wl_output_destroy(output->output);
  }
  if (query.manager != nullptr) zxdg_output_manager_v1_destroy(query.manager);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return sizes;
}

void OnEnter(void*, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
  watch.focus = surface;
  if (surface == nullptr || surface != watch.surface) return;
  watch.entered = true;
  // Where it entered is no move of a device: the place stays for a motion to use.
  watch.x = wl_fixed_to_double(x);
  watch.y = wl_fixed_to_double(y);
}

void OnLeave(void*, wl_pointer*, uint32_t, wl_surface* surface) {
  if (surface == watch.focus) watch.focus = nullptr;
}

void OnMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  if (watch.focus == nullptr || watch.focus != watch.surface) return;
  watch.moved = true;
  watch.x = wl_fixed_to_double(x);
  watch.y = wl_fixed_to_double(y);
}

void OnButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void OnAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void OnFrame(void*, wl_pointer*) {}
void OnAxisSource(void*, wl_pointer*, uint32_t) {}
void OnAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void OnAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

// The seat is bound at version 5 at most, whose pointers send none of the later events (the
// listener's other members, which newer libwayland headers add, stay empty).
const wl_pointer_listener kPointerListener = [] {
  wl_pointer_listener listener{};
  listener.enter = OnEnter;
  listener.leave = OnLeave;
  listener.motion = OnMotion;
  listener.button = OnButton;
  listener.axis = OnAxis;
  listener.frame = OnFrame;
  listener.axis_source = OnAxisSource;
  listener.axis_stop = OnAxisStop;
  listener.axis_discrete = OnAxisDiscrete;
  return listener;
}();

void OnCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
  auto* entry = static_cast<Seat*>(data);
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (pointer && entry->pointer == nullptr) {
    entry->pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(entry->pointer, &kPointerListener, entry);
  } else if (!pointer && entry->pointer != nullptr) {
    wl_pointer_destroy(entry->pointer);
    entry->pointer = nullptr;
  }
}

void OnSeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {OnCapabilities, OnSeatName};

void DropSeat(Seat& seat) {
  if (seat.pointer != nullptr) {
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(seat.pointer)) >=
        WL_POINTER_RELEASE_SINCE_VERSION)
      wl_pointer_release(seat.pointer);
    else
      wl_pointer_destroy(seat.pointer);
  }
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(seat.seat)) >= WL_SEAT_RELEASE_SINCE_VERSION)
    wl_seat_release(seat.seat);
  else
    wl_seat_destroy(seat.seat);
}

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  if (std::string_view(interface) != wl_seat_interface.name) return;
  auto seat = std::make_unique<Seat>();
  seat->name = name;
  seat->seat = static_cast<wl_seat*>(
      wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, kSeatVersion)));
  if (seat->seat == nullptr) return;
  wl_seat_add_listener(seat->seat, &kSeatListener, seat.get());
  watch.seats.push_back(std::move(seat));
}

void OnGlobalRemove(void*, wl_registry*, uint32_t name) {
  for (auto it = watch.seats.begin(); it != watch.seats.end(); ++it) {
    if ((*it)->name != name) continue;
    DropSeat(**it);
    watch.seats.erase(it);
    return;
  }
}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void Disconnect() {
  for (auto& seat : watch.seats) DropSeat(*seat);
  watch.seats.clear();
  if (watch.registry != nullptr) wl_registry_destroy(watch.registry);
  if (watch.wrapper != nullptr) wl_proxy_wrapper_destroy(watch.wrapper);
  // Unread events of our objects go with the queue.
  if (watch.queue != nullptr) wl_event_queue_destroy(watch.queue);
  const bool on = watch.on;
  const bool otherDriver = watch.otherDriver;
  watch = Watch{};
  watch.on = on;
  watch.otherDriver = otherDriver;
}

// Our queue with every seat's pointer and every output on the display SDL is connected to. The
// first round trip brings the globals, the second the seats' capabilities (the pointers are
// asked for then) and the outputs' sizes.
bool Connect(wl_display* display) {
  if (watch.display == display) return watch.queue != nullptr;
  Disconnect();
  watch.display = display;
  watch.queue = wl_display_create_queue(display);
  watch.wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  if (watch.queue == nullptr || watch.wrapper == nullptr) {
    Disconnect();
    watch.display = display;  // not tried again on this connection
    return false;
  }
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(watch.wrapper), watch.queue);
  watch.registry = wl_display_get_registry(watch.wrapper);
  wl_registry_add_listener(watch.registry, &kRegistryListener, nullptr);
  for (int trip = 0; trip < 2; ++trip) {
    if (wl_display_roundtrip_queue(display, watch.queue) < 0) {
      Disconnect();
      watch.display = display;
      return false;
    }
  }
  watch.outputs = QueryOutputs();
  return true;
}

// Window units per unit of the surface, for the window's size now.
double WindowUnitsPerSurfaceUnit(SDL_Window* window) {
  int width = 0;
  int height = 0;
  int pixelWidth = 0;
  int pixelHeight = 0;
  SDL_GetWindowSize(window, &width, &height);
  SDL_GetWindowSizeInPixels(window, &pixelWidth, &pixelHeight);
  return core::WindowUnitsPerSurfaceUnit(width, height, pixelWidth, pixelHeight, watch.outputs);
}

}  // namespace

namespace sdl {

PointerReport CheckWaylandPointer(SDL_Window* window) {
  PointerReport report;
  if (!watch.on || watch.otherDriver || window == nullptr) return report;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND ||
      info.info.wl.display == nullptr) {
    watch.otherDriver = true;
    return report;
  }
  // Set first: a pointer made now hears at once that it is over the surface.
  watch.surface = info.info.wl.surface;
  if (!Connect(info.info.wl.display)) return report;
  // SDL's handling of the events has read what the compositor sent; our handlers run here.
  if (wl_display_dispatch_queue_pending(watch.display, watch.queue) < 0) return report;
  report.dropRelative = watch.entered || watch.moved;
  report.place = watch.moved;
  if (report.place) {
    const double units = WindowUnitsPerSurfaceUnit(window);
    report.windowX = watch.x * units;
    report.windowY = watch.y * units;
  }
  watch.entered = watch.moved = false;
  return report;
}

void WatchWaylandPointer(bool on) {
  watch.on = on;
  watch.otherDriver = false;
  // Unwatched, our queue would gather every pointer event of the game's windows, unread.
  if (!on) Disconnect();
}

void CloseWaylandPointer() { WatchWaylandPointer(false); }

}  // namespace sdl
