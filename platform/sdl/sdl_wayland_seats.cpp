// The seats' pointers and tablet tools, on SDL's Wayland connection and our own event queue.
//
// A compositor reports the places of its pointer (wl_pointer.motion) only while it has not locked
// the pointer for the game, and the places of tablet tools (pens) always. Each seat gets a pointer
// and a tablet seat of ours; the compositor then makes tablets, tools and pads for us, each an
// object of ours until it is removed or we stop. Every object the compositor makes for us is kept
// and destroyed when we stop, children first: a pad destroyed as soon as it came would leave the
// groups, rings and strips the compositor made for it in the same breath alive on both sides,
// one more set with every watch.
#include "platform/sdl/sdl_wayland_seats.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/sdl/sdl_wayland_queue.h"
#include "tablet-unstable-v2-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace {

// The wl_seat version whose pointer events the listener below covers.
constexpr uint32_t kSeatVersion = 5;

struct Tool {
  zwp_tablet_tool_v2* tool = nullptr;
  wl_surface* focus = nullptr;  // the surface the tool is in proximity of
};

// A pad with what the compositor made for it: its groups, their rings and strips.
struct Pad {
  zwp_tablet_pad_v2* pad = nullptr;
  std::vector<zwp_tablet_pad_group_v2*> groups;
  std::vector<zwp_tablet_pad_ring_v2*> rings;
  std::vector<zwp_tablet_pad_strip_v2*> strips;
};

struct Seat {
  uint32_t name = 0;
  wl_seat* seat = nullptr;
  wl_pointer* pointer = nullptr;
  wl_surface* pointerFocus = nullptr;  // the surface the pointer is over
  zwp_tablet_seat_v2* tablets = nullptr;
  std::vector<zwp_tablet_v2*> tabletDevices;
  std::vector<std::unique_ptr<Tool>> tools;
  std::vector<std::unique_ptr<Pad>> pads;
};

// An output as our own connection sees it.
struct Output {
  uint32_t name = 0;  // its global
  wl_output* output = nullptr;
  zxdg_output_v1* logical = nullptr;
  core::OutputSize size;  // its logical size only where xdg-output tells it
  int scale = 1;          // wl_output's whole-number scale, for compositors without xdg-output
};

// The outputs, heard on a connection of our own to the compositor SDL is connected to: on SDL's,
// the compositor would name our outputs in the events of SDL's surfaces, whose handlers take
// every output for one of SDL's own. It stays open while the watch lasts, so that a scale, a
// mode or a turn that changes, and an output that comes or goes, count when they happen.
struct OutputWatch {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  zxdg_output_manager_v1* manager = nullptr;
  std::vector<std::unique_ptr<Output>> outputs;
};

struct State : sdl::WaylandQueue {
  zwp_tablet_manager_v2* tabletManager = nullptr;
  std::vector<std::unique_ptr<Seat>> seats;
  OutputWatch outputWatch;
  std::vector<core::OutputSize> outputs;  // as Outputs last told them
  wl_surface* surface = nullptr;
  sdl::wayland_seats::Report report;
};

State state;

void OnOutputGeometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t,
                      const char*, const char*, int32_t transform) {
  // The turns by a quarter and by three quarters, flipped or not.
  static_cast<Output*>(data)->size.turned = (transform & WL_OUTPUT_TRANSFORM_90) != 0;
}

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

void WatchLogicalSize(OutputWatch& watch, Output& output) {
  if (watch.manager == nullptr || output.logical != nullptr) return;
  output.logical = zxdg_output_manager_v1_get_xdg_output(watch.manager, output.output);
  zxdg_output_v1_add_listener(output.logical, &kLogicalListener, &output);
}

void DropOutput(Output& output) {
  if (output.logical != nullptr) zxdg_output_v1_destroy(output.logical);
  wl_output_destroy(output.output);
}

void OnOutputGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                    uint32_t version) {
  auto* watch = static_cast<OutputWatch*>(data);
  const std::string_view kind(interface);
  if (kind == wl_output_interface.name) {
    auto output = std::make_unique<Output>();
    output->name = name;
    output->output = static_cast<wl_output*>(
        wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
    if (output->output == nullptr) return;
    wl_output_add_listener(output->output, &kOutputListener, output.get());
    WatchLogicalSize(*watch, *output);
    watch->outputs.push_back(std::move(output));
  } else if (kind == zxdg_output_manager_v1_interface.name && watch->manager == nullptr) {
    watch->manager = static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, 1));
    for (auto& output : watch->outputs) WatchLogicalSize(*watch, *output);
  }
}

void OnOutputGlobalRemove(void* data, wl_registry*, uint32_t name) {
  auto& outputs = static_cast<OutputWatch*>(data)->outputs;
  auto it = std::find_if(outputs.begin(), outputs.end(),
                         [name](const auto& output) { return output->name == name; });
  if (it == outputs.end()) return;
  DropOutput(**it);
  outputs.erase(it);
}

const wl_registry_listener kOutputRegistryListener = {OnOutputGlobal, OnOutputGlobalRemove};

void CloseOutputs(OutputWatch& watch) {
  if (watch.display == nullptr) return;
  for (auto& output : watch.outputs) DropOutput(*output);
  if (watch.manager != nullptr) zxdg_output_manager_v1_destroy(watch.manager);
  wl_registry_destroy(watch.registry);
  wl_display_disconnect(watch.display);
  watch = OutputWatch{};
}

// The first round trip brings the outputs, the second their modes, scales and turns and, where
// the compositor tells them, their logical sizes.
void OpenOutputs(OutputWatch& watch) {
  watch.display = wl_display_connect(nullptr);
  if (watch.display == nullptr) return;
  watch.registry = wl_display_get_registry(watch.display);
  wl_registry_add_listener(watch.registry, &kOutputRegistryListener, &watch);
  for (int trip = 0; trip < 2; ++trip) {
    if (wl_display_roundtrip(watch.display) < 0) {
      CloseOutputs(watch);
      return;
    }
  }
}

// Runs our output handlers for whatever the compositor has sent since, without waiting for
// anything. A broken connection closes; the outputs are then as they were last seen.
void ReadOutputs(OutputWatch& watch) {
  if (watch.display == nullptr) return;
  while (wl_display_prepare_read(watch.display) != 0) {
    if (wl_display_dispatch_pending(watch.display) < 0) {
      CloseOutputs(watch);
      return;
    }
  }
  wl_display_flush(watch.display);
  pollfd ready{wl_display_get_fd(watch.display), POLLIN, 0};
  if (poll(&ready, 1, 0) > 0) {
    if (wl_display_read_events(watch.display) < 0) {
      CloseOutputs(watch);
      return;
    }
  } else {
    wl_display_cancel_read(watch.display);
  }
  if (wl_display_dispatch_pending(watch.display) < 0) CloseOutputs(watch);
}

// The outputs' sizes as the core counts them.
std::vector<core::OutputSize> OutputSizes(const OutputWatch& watch) {
  std::vector<core::OutputSize> sizes;
  for (const auto& output : watch.outputs) {
    core::OutputSize size = output->size;
    if (size.logicalWidth <= 0 || size.logicalHeight <= 0) {
      const int shownWidth = size.turned ? size.pixelHeight : size.pixelWidth;
      const int shownHeight = size.turned ? size.pixelWidth : size.pixelHeight;
      size.logicalWidth = shownWidth / output->scale;
      size.logicalHeight = shownHeight / output->scale;
    }
    sizes.push_back(size);
  }
  return sizes;
}

void Moved(wl_fixed_t x, wl_fixed_t y) {
  state.report.moved = true;
  state.report.x = wl_fixed_to_double(x);
  state.report.y = wl_fixed_to_double(y);
}

void OnEnter(void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t, wl_fixed_t) {
  static_cast<Seat*>(data)->pointerFocus = surface;
  // Where it entered is no move of a device.
  if (surface != nullptr && surface == state.surface) state.report.entered = true;
}

void OnLeave(void* data, wl_pointer*, uint32_t, wl_surface* surface) {
  auto* seat = static_cast<Seat*>(data);
  if (surface == seat->pointerFocus) seat->pointerFocus = nullptr;
}

void OnMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  const wl_surface* focus = static_cast<Seat*>(data)->pointerFocus;
  if (focus != nullptr && focus == state.surface) Moved(x, y);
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

// Tablet tools: a tool in proximity of the surface places the pointer where it moves.
void OnToolType(void*, zwp_tablet_tool_v2*, uint32_t) {}
void OnToolSerial(void*, zwp_tablet_tool_v2*, uint32_t, uint32_t) {}
void OnToolWacomId(void*, zwp_tablet_tool_v2*, uint32_t, uint32_t) {}
void OnToolCapability(void*, zwp_tablet_tool_v2*, uint32_t) {}
void OnToolDone(void*, zwp_tablet_tool_v2*) {}
void OnToolRemoved(void* data, zwp_tablet_tool_v2*);

void OnToolProximityIn(void* data, zwp_tablet_tool_v2*, uint32_t, zwp_tablet_v2*,
                       wl_surface* surface) {
  static_cast<Tool*>(data)->focus = surface;
}

void OnToolProximityOut(void* data, zwp_tablet_tool_v2*) {
  static_cast<Tool*>(data)->focus = nullptr;
}

void OnToolDown(void*, zwp_tablet_tool_v2*, uint32_t) {}
void OnToolUp(void*, zwp_tablet_tool_v2*) {}

void OnToolMotion(void* data, zwp_tablet_tool_v2*, wl_fixed_t x, wl_fixed_t y) {
  const wl_surface* focus = static_cast<Tool*>(data)->focus;
  if (focus != nullptr && focus == state.surface) Moved(x, y);
}

void OnToolPressure(void*, zwp_tablet_tool_v2*, uint32_t) {}
void OnToolDistance(void*, zwp_tablet_tool_v2*, uint32_t) {}
void OnToolTilt(void*, zwp_tablet_tool_v2*, wl_fixed_t, wl_fixed_t) {}
void OnToolRotation(void*, zwp_tablet_tool_v2*, wl_fixed_t) {}
void OnToolSlider(void*, zwp_tablet_tool_v2*, int32_t) {}
void OnToolWheel(void*, zwp_tablet_tool_v2*, wl_fixed_t, int32_t) {}
void OnToolButton(void*, zwp_tablet_tool_v2*, uint32_t, uint32_t, uint32_t) {}
void OnToolFrame(void*, zwp_tablet_tool_v2*, uint32_t) {}

const zwp_tablet_tool_v2_listener kToolListener = {
    OnToolType,      OnToolSerial,      OnToolWacomId,      OnToolCapability, OnToolDone,
    OnToolRemoved,   OnToolProximityIn, OnToolProximityOut, OnToolDown,       OnToolUp,
    OnToolMotion,    OnToolPressure,    OnToolDistance,     OnToolTilt,       OnToolRotation,
    OnToolSlider,    OnToolWheel,       OnToolButton,       OnToolFrame,
};

void OnToolRemoved(void* data, zwp_tablet_tool_v2* tool) {
  for (auto& seat : state.seats) {
    auto& tools = seat->tools;
    auto it = std::find_if(tools.begin(), tools.end(),
                           [data](const auto& t) { return t.get() == data; });
    if (it == tools.end()) continue;
    zwp_tablet_tool_v2_destroy(tool);
    tools.erase(it);
    return;
  }
}

// Tablets: kept only to be destroyed when removed (a tool's proximity names its tablet).
void OnTabletName(void*, zwp_tablet_v2*, const char*) {}
void OnTabletId(void*, zwp_tablet_v2*, uint32_t, uint32_t) {}
void OnTabletPath(void*, zwp_tablet_v2*, const char*) {}
void OnTabletDone(void*, zwp_tablet_v2*) {}

void OnTabletRemoved(void* data, zwp_tablet_v2* tablet) {
  auto& devices = static_cast<Seat*>(data)->tabletDevices;
  devices.erase(std::remove(devices.begin(), devices.end(), tablet), devices.end());
  zwp_tablet_v2_destroy(tablet);
}

const zwp_tablet_v2_listener kTabletListener = {OnTabletName, OnTabletId, OnTabletPath,
                                                OnTabletDone, OnTabletRemoved};

// Pads, their groups, rings and strips: nothing of them counts, but each is kept until it goes.
void OnRingSource(void*, zwp_tablet_pad_ring_v2*, uint32_t) {}
void OnRingAngle(void*, zwp_tablet_pad_ring_v2*, wl_fixed_t) {}
void OnRingStop(void*, zwp_tablet_pad_ring_v2*) {}
void OnRingFrame(void*, zwp_tablet_pad_ring_v2*, uint32_t) {}
const zwp_tablet_pad_ring_v2_listener kRingListener = {OnRingSource, OnRingAngle, OnRingStop,
                                                       OnRingFrame};

void OnStripSource(void*, zwp_tablet_pad_strip_v2*, uint32_t) {}
void OnStripPosition(void*, zwp_tablet_pad_strip_v2*, uint32_t) {}
void OnStripStop(void*, zwp_tablet_pad_strip_v2*) {}
void OnStripFrame(void*, zwp_tablet_pad_strip_v2*, uint32_t) {}
const zwp_tablet_pad_strip_v2_listener kStripListener = {OnStripSource, OnStripPosition,
                                                         OnStripStop, OnStripFrame};

void OnGroupButtons(void*, zwp_tablet_pad_group_v2*, wl_array*) {}

void OnGroupRing(void* data, zwp_tablet_pad_group_v2*, zwp_tablet_pad_ring_v2* ring) {
  static_cast<Pad*>(data)->rings.push_back(ring);
  zwp_tablet_pad_ring_v2_add_listener(ring, &kRingListener, nullptr);
}

void OnGroupStrip(void* data, zwp_tablet_pad_group_v2*, zwp_tablet_pad_strip_v2* strip) {
  static_cast<Pad*>(data)->strips.push_back(strip);
  zwp_tablet_pad_strip_v2_add_listener(strip, &kStripListener, nullptr);
}

void OnGroupModes(void*, zwp_tablet_pad_group_v2*, uint32_t) {}
void OnGroupDone(void*, zwp_tablet_pad_group_v2*) {}
void OnGroupModeSwitch(void*, zwp_tablet_pad_group_v2*, uint32_t, uint32_t, uint32_t) {}
const zwp_tablet_pad_group_v2_listener kGroupListener = {
    OnGroupButtons, OnGroupRing, OnGroupStrip, OnGroupModes, OnGroupDone, OnGroupModeSwitch};

void DropPad(Pad& pad) {
  for (auto* ring : pad.rings) zwp_tablet_pad_ring_v2_destroy(ring);
  for (auto* strip : pad.strips) zwp_tablet_pad_strip_v2_destroy(strip);
  for (auto* group : pad.groups) zwp_tablet_pad_group_v2_destroy(group);
  zwp_tablet_pad_v2_destroy(pad.pad);
}

void OnPadGroup(void* data, zwp_tablet_pad_v2*, zwp_tablet_pad_group_v2* group) {
  auto* pad = static_cast<Pad*>(data);
  pad->groups.push_back(group);
  zwp_tablet_pad_group_v2_add_listener(group, &kGroupListener, pad);
}

void OnPadPath(void*, zwp_tablet_pad_v2*, const char*) {}
void OnPadButtons(void*, zwp_tablet_pad_v2*, uint32_t) {}
void OnPadDone(void*, zwp_tablet_pad_v2*) {}
void OnPadButton(void*, zwp_tablet_pad_v2*, uint32_t, uint32_t, uint32_t) {}
void OnPadEnter(void*, zwp_tablet_pad_v2*, uint32_t, zwp_tablet_v2*, wl_surface*) {}
void OnPadLeave(void*, zwp_tablet_pad_v2*, uint32_t, wl_surface*) {}

void OnPadRemoved(void* data, zwp_tablet_pad_v2*) {
  for (auto& seat : state.seats) {
    auto& pads = seat->pads;
    auto it = std::find_if(pads.begin(), pads.end(),
                           [data](const auto& p) { return p.get() == data; });
    if (it == pads.end()) continue;
    DropPad(**it);
    pads.erase(it);
    return;
  }
}

const zwp_tablet_pad_v2_listener kPadListener = {OnPadGroup, OnPadPath,  OnPadButtons,
                                                 OnPadDone,  OnPadButton, OnPadEnter,
                                                 OnPadLeave, OnPadRemoved};

void OnTabletAdded(void* data, zwp_tablet_seat_v2*, zwp_tablet_v2* tablet) {
  auto* seat = static_cast<Seat*>(data);
  seat->tabletDevices.push_back(tablet);
  zwp_tablet_v2_add_listener(tablet, &kTabletListener, seat);
}

void OnToolAdded(void* data, zwp_tablet_seat_v2*, zwp_tablet_tool_v2* tool) {
  auto entry = std::make_unique<Tool>();
  entry->tool = tool;
  zwp_tablet_tool_v2_add_listener(tool, &kToolListener, entry.get());
  static_cast<Seat*>(data)->tools.push_back(std::move(entry));
}

void OnPadAdded(void* data, zwp_tablet_seat_v2*, zwp_tablet_pad_v2* pad) {
  auto entry = std::make_unique<Pad>();
  entry->pad = pad;
  zwp_tablet_pad_v2_add_listener(pad, &kPadListener, entry.get());
  static_cast<Seat*>(data)->pads.push_back(std::move(entry));
}

const zwp_tablet_seat_v2_listener kTabletSeatListener = {OnTabletAdded, OnToolAdded, OnPadAdded};

// A seat's tablets, once both the seat and the tablet manager are known.
void WatchTablets(Seat& seat) {
  if (state.tabletManager == nullptr || seat.tablets != nullptr) return;
  seat.tablets = zwp_tablet_manager_v2_get_tablet_seat(state.tabletManager, seat.seat);
  zwp_tablet_seat_v2_add_listener(seat.tablets, &kTabletSeatListener, &seat);
}

// Lets go of a seat's pointer. From version 3 on the compositor keeps a pointer until it is
// released; destroying only our side would leave it there for the connection's life.
void DropPointer(Seat& seat) {
  if (seat.pointer == nullptr) return;
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(seat.pointer)) >=
      WL_POINTER_RELEASE_SINCE_VERSION)
    wl_pointer_release(seat.pointer);
  else
    wl_pointer_destroy(seat.pointer);
  seat.pointer = nullptr;
  seat.pointerFocus = nullptr;
}

void OnCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
  auto* entry = static_cast<Seat*>(data);
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (pointer && entry->pointer == nullptr) {
    entry->pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(entry->pointer, &kPointerListener, entry);
  } else if (!pointer) {
    DropPointer(*entry);
  }
}

void OnSeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {OnCapabilities, OnSeatName};

void DropSeat(Seat& seat) {
  for (auto& pad : seat.pads) DropPad(*pad);
  for (auto& tool : seat.tools) zwp_tablet_tool_v2_destroy(tool->tool);
  for (auto* tablet : seat.tabletDevices) zwp_tablet_v2_destroy(tablet);
  if (seat.tablets != nullptr) zwp_tablet_seat_v2_destroy(seat.tablets);
  DropPointer(seat);
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(seat.seat)) >= WL_SEAT_RELEASE_SINCE_VERSION)
    wl_seat_release(seat.seat);
  else
    wl_seat_destroy(seat.seat);
}

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  const std::string_view kind(interface);
  if (kind == zwp_tablet_manager_v2_interface.name && state.tabletManager == nullptr) {
    state.tabletManager = static_cast<zwp_tablet_manager_v2*>(
        wl_registry_bind(registry, name, &zwp_tablet_manager_v2_interface, 1));
    for (auto& seat : state.seats) WatchTablets(*seat);
    return;
  }
  if (kind != wl_seat_interface.name) return;
  auto seat = std::make_unique<Seat>();
  seat->name = name;
  seat->seat = static_cast<wl_seat*>(
      wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, kSeatVersion)));
  if (seat->seat == nullptr) return;
  wl_seat_add_listener(seat->seat, &kSeatListener, seat.get());
  WatchTablets(*seat);
  state.seats.push_back(std::move(seat));
}

void OnGlobalRemove(void*, wl_registry*, uint32_t name) {
  for (auto it = state.seats.begin(); it != state.seats.end(); ++it) {
    if ((*it)->name != name) continue;
    DropSeat(**it);
    state.seats.erase(it);
    return;
  }
}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

namespace sdl::wayland_seats {

void Stop() {
  for (auto& seat : state.seats) DropSeat(*seat);
  state.seats.clear();
  if (state.tabletManager != nullptr) zwp_tablet_manager_v2_destroy(state.tabletManager);
  CloseOutputs(state.outputWatch);
  // Unread events of our objects go with the queue.
  sdl::CloseWaylandQueue(state);
  state = State{};
}

// Our queue with every seat's pointer and tablet seat on the connection. The first round trip
// brings the globals, the second the seats' capabilities (the pointers are asked for then) and
// the tablets, tools and pads the compositor makes for us.
bool Watch(wl_display* display) {
  if (state.display == display) return state.queue != nullptr;
  wl_surface* const surface = state.surface;
  Stop();
  state.surface = surface;
  bool ready = sdl::OpenWaylandQueue(display, &kRegistryListener, nullptr, state);
  for (int trip = 0; trip < 2 && ready; ++trip)
    ready = wl_display_roundtrip_queue(display, state.queue) >= 0;
  if (!ready) {
    Stop();
    state.display = display;  // not tried again on this connection
    state.surface = surface;
    return false;
  }
  OpenOutputs(state.outputWatch);
  // The pointers asked for in the last answers are on their way now, not at SDL's next flush.
  wl_display_flush(display);
  return true;
}

void SetSurface(wl_surface* surface) { state.surface = surface; }

Report Take() {
  ReadOutputs(state.outputWatch);
  if (state.queue == nullptr ||
      wl_display_dispatch_queue_pending(state.display, state.queue) < 0)
    return Report{};
  // What our handlers destroyed (a tool that went, a seat) reaches the compositor now.
  wl_display_flush(state.display);
  const Report report = state.report;
  state.report = Report{};
  return report;
}

const std::vector<core::OutputSize>& Outputs() {
  state.outputs = OutputSizes(state.outputWatch);
  return state.outputs;
}

}  // namespace sdl::wayland_seats
