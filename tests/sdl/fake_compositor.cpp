/*
 * Runs a small Wayland server inside the test process, on a thread of its own, and lets a test
 * play the part of the hardware. Clients bind the globals, and the handlers record most of the
 * objects they make in lists in Impl. The public methods that send events or count objects pass a
 * lambda to Impl::Run, which queues it, wakes the server's event loop and blocks until it has run
 * and its events are flushed. The object lists and focus therefore need no lock: once the thread
 * runs they are touched there, and by the destructor after the join.
 */
#include "tests/sdl/fake_compositor.h"

#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-server.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tablet-unstable-v2-server-protocol.h"

struct FakeCompositor::Impl {
  wl_display* display = nullptr;
  wl_event_source* wake = nullptr;
  int wakeFd = -1;
  std::string socket;
  std::thread thread;
  // A plain bool is enough, because a queued command sets it on the same thread whose loop reads
  // it.
  bool stopping = false;  // on the server's thread

  std::mutex mutex;
  std::condition_variable done;
  std::deque<std::function<void()>> commands;
  // Running totals, never reset. They are guarded by the mutex along with the command queue, and a
  // command's ticket is the value of queued just after it was added.
  uint64_t queued = 0;
  uint64_t finished = 0;

  wl_global* seatGlobal = nullptr;
  std::vector<wl_resource*> seats;
  int pointersMade = 0;
  uint32_t serial = 0;
  // The live objects, by kind, in the order they were made.
  std::vector<wl_resource*> surfaces, pointers, tabletSeats, tablets, tools, pads, groups, rings,
      strips;
  // The surface named in the last enter event; null before any enter, after a leave, and once that
  // surface is destroyed.
  wl_resource* pointerFocus = nullptr;
  wl_resource* toolFocus = nullptr;

  // The address of an Output is the user data of its global, so it has to stay put for as long as
  // a client can bind.
  struct Output {
    Impl* impl = nullptr;
    wl_global* global = nullptr;  // null once removed
    int width = 0, height = 0, scale = 1;
    bool turned = false;
    std::vector<wl_resource*> bound;
  };
  // Held by pointer so that growing the vector moves no Output. Entries are never erased, since
  // the index is the number that AddOutput gave out.
  std::vector<std::unique_ptr<Output>> outputs;

  // Runs `command` on the server's thread, then flushes every client, and waits for both.
  void Run(std::function<void()> command) {
    // Must not be called from the server's thread: the wait would block the very thread that has
    // to run the command. An exception thrown by the command does not come back to the caller
    // either; it is raised on the server's thread, where nothing catches it.
    std::unique_lock lock(mutex);
    commands.push_back(std::move(command));
    const uint64_t mine = ++queued;
    const uint64_t one = 1;
    // The eventfd adds up writes, so two calls in quick succession may cause a single wake. No
    // command is lost by that, because OnWake empties the whole queue.
    if (write(wakeFd, &one, sizeof one) != sizeof one) throw std::runtime_error("eventfd");
    // Waiting releases the mutex, which OnWake needs. The test is >= because a batch can pass a
    // ticket: with tickets 4 and 5 run together, finished goes from 3 to 5, and the caller holding
    // 4 must still return.
    done.wait(lock, [&] { return finished >= mine; });
  }

  // Gives null for resources kept in none of these lists, such as regions, seats, outputs and the
  // bound globals themselves.
  std::vector<wl_resource*>* ListOf(wl_resource* resource) {
    for (auto* list : {&surfaces, &pointers, &tabletSeats, &tablets, &tools, &pads, &groups,
                       &rings, &strips})
      if (std::find(list->begin(), list->end(), resource) != list->end()) return list;
    return nullptr;
  }

  // Erasing closes the gap, so later surfaces move down: with surfaces 0, 1 and 2, destroying 1
  // turns the old 2 into 1. Tests that pass surface numbers have to allow for this. Clearing the
  // focus keeps a later leave event from naming a dead surface.
  void Forget(wl_resource* resource) {
    if (auto* list = ListOf(resource)) list->erase(std::find(list->begin(), list->end(), resource));
    seats.erase(std::remove(seats.begin(), seats.end(), resource), seats.end());
    for (auto& output : outputs)
      output->bound.erase(std::remove(output->bound.begin(), output->bound.end(), resource),
                          output->bound.end());
    if (pointerFocus == resource) pointerFocus = nullptr;
    if (toolFocus == resource) toolFocus = nullptr;
  }

  uint32_t NextSerial() { return ++serial; }
};

namespace {

using Impl = FakeCompositor::Impl;

// Valid for resources made by Make, which stores the Impl as their user data. The data of an
// output's global is an Output instead, see BindOutput.
Impl* Of(wl_resource* resource) { return static_cast<Impl*>(wl_resource_get_user_data(resource)); }

// libwayland calls this both when a client destroys the object and when the client disconnects, so
// the lists hold only live resources.
void OnResourceGone(wl_resource* resource) { Of(resource)->Forget(resource); }

// A resource that the compositor counts, with the given requests.
wl_resource* Make(Impl* impl, wl_client* client, const wl_interface* interface, int version,
                  uint32_t id, const void* requests, std::vector<wl_resource*>* list) {
  // An id of 0 makes libwayland allocate a server-side id, as needed for objects that the server
  // introduces in an event. On failure nothing is listed and the caller gets null.
  wl_resource* resource = wl_resource_create(client, interface, version, id);
  if (resource == nullptr) {
    wl_client_post_no_memory(client);
    return nullptr;
  }
  wl_resource_set_implementation(resource, requests, impl, OnResourceGone);
  if (list != nullptr) list->push_back(resource);
  return resource;
}

// Serves every destructor request here. Destroying the resource runs OnResourceGone, which takes
// it off the lists.
void Destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

// Surfaces: made and destroyed, nothing else.
void SurfaceAttach(wl_client*, wl_resource*, wl_resource*, int32_t, int32_t) {}
void SurfaceRect(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
// No callback object is made for the id, so a client that waits for its frame callback hears
// nothing.
void SurfaceFrame(wl_client*, wl_resource*, uint32_t) {}
void SurfaceRegion(wl_client*, wl_resource*, wl_resource*) {}
void SurfaceCommit(wl_client*, wl_resource*) {}
void SurfaceInt(wl_client*, wl_resource*, int32_t) {}

// Filled by member name, with the rest left null. libwayland aborts on a request whose handler is
// null, so each request up to version 4, the version the compositor global offers, needs an entry,
// even an empty one. Raising that version means adding handlers here.
const struct wl_surface_interface kSurfaceRequests = [] {
  struct wl_surface_interface requests {};
  requests.destroy = Destroy;
  requests.attach = SurfaceAttach;
  requests.damage = SurfaceRect;
  requests.frame = SurfaceFrame;
  requests.set_opaque_region = SurfaceRegion;
  requests.set_input_region = SurfaceRegion;
  requests.commit = SurfaceCommit;
  requests.set_buffer_transform = SurfaceInt;
  requests.set_buffer_scale = SurfaceInt;
  requests.damage_buffer = SurfaceRect;
  return requests;
}();

void RegionRect(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
const struct wl_region_interface kRegionRequests = {Destroy, RegionRect, RegionRect};

// The surface's place in the list is the number that PointerEnter and ToolProximityIn take, so the
// first live surface is 0.
void CreateSurface(wl_client* client, wl_resource* compositor, uint32_t id) {
  Impl* impl = Of(compositor);
  Make(impl, client, &wl_surface_interface, wl_resource_get_version(compositor), id,
       &kSurfaceRequests, &impl->surfaces);
}

void CreateRegion(wl_client* client, wl_resource* compositor, uint32_t id) {
  Make(Of(compositor), client, &wl_region_interface, 1, id, &kRegionRequests, nullptr);
}

const struct wl_compositor_interface kCompositorRequests = {CreateSurface, CreateRegion};

void BindCompositor(wl_client* client, void* data, uint32_t version, uint32_t id) {
  Make(static_cast<Impl*>(data), client, &wl_compositor_interface, static_cast<int>(version), id,
       &kCompositorRequests, nullptr);
}

// The seat: a pointer only.
void SetCursor(wl_client*, wl_resource*, uint32_t, wl_resource*, int32_t, int32_t) {}
const struct wl_pointer_interface kPointerRequests = {SetCursor, Destroy};

// pointersMade counts successes and never goes down. A client that releases its pointer and gets
// another shows one live pointer but two made, which tells a replaced pointer from a kept one.
void GetPointer(wl_client* client, wl_resource* seat, uint32_t id) {
  Impl* impl = Of(seat);
  if (Make(impl, client, &wl_pointer_interface, wl_resource_get_version(seat), id,
           &kPointerRequests, &impl->pointers) != nullptr)
    ++impl->pointersMade;
}

// Stands for both the keyboard and the touch request. A protocol error is fatal to the client's
// connection, so a client must heed the capabilities it was sent.
void GetNothing(wl_client* client, wl_resource* seat, uint32_t) {
  wl_resource_post_error(seat, WL_SEAT_ERROR_MISSING_CAPABILITY, "no such device");
  (void)client;
}

// Initialised by position, so the entries must follow the protocol's order: pointer, keyboard,
// touch, release.
const struct wl_seat_interface kSeatRequests = {GetPointer, GetNothing, GetNothing, Destroy};

void BindSeat(wl_client* client, void* data, uint32_t version, uint32_t id) {
  auto* impl = static_cast<Impl*>(data);
  wl_resource* seat = Make(impl, client, &wl_seat_interface, static_cast<int>(version), id,
                           &kSeatRequests, nullptr);
  if (seat == nullptr) return;
  // Listed by hand rather than through Make, because ListOf does not search the seats; Forget
  // removes them in a step of its own.
  impl->seats.push_back(seat);
  wl_seat_send_capabilities(seat, WL_SEAT_CAPABILITY_POINTER);
  if (version >= WL_SEAT_NAME_SINCE_VERSION) wl_seat_send_name(seat, "seat0");
}

// Tablets: each tablet seat gets a tablet, a pad with a group, a ring and a strip, and a pen.
void ToolSetCursor(wl_client*, wl_resource*, uint32_t, wl_resource*, int32_t, int32_t) {}
const struct zwp_tablet_tool_v2_interface kToolRequests = {ToolSetCursor, Destroy};
const struct zwp_tablet_v2_interface kTabletRequests = {Destroy};
void PadFeedback(wl_client*, wl_resource*, uint32_t, const char*, uint32_t) {}
const struct zwp_tablet_pad_v2_interface kPadRequests = {PadFeedback, Destroy};
const struct zwp_tablet_pad_group_v2_interface kGroupRequests = {Destroy};
void ControlFeedback(wl_client*, wl_resource*, const char*, uint32_t) {}
const struct zwp_tablet_pad_ring_v2_interface kRingRequests = {ControlFeedback, Destroy};
const struct zwp_tablet_pad_strip_v2_interface kStripRequests = {ControlFeedback, Destroy};
const struct zwp_tablet_seat_v2_interface kTabletSeatRequests = {Destroy};

// Each call adds one tablet and one tool, so equal indexes in the two lists belong to the same
// tablet seat as long as both live. ToolProximityIn pairs them that way.
void GetTabletSeat(wl_client* client, wl_resource* manager, uint32_t id, wl_resource*) {
  Impl* impl = Of(manager);
  wl_resource* seat = Make(impl, client, &zwp_tablet_seat_v2_interface, 1, id,
                           &kTabletSeatRequests, &impl->tabletSeats);
  if (seat == nullptr) return;
  wl_resource* tablet = Make(impl, client, &zwp_tablet_v2_interface, 1, 0, &kTabletRequests,
                             &impl->tablets);
  // The client learns of a new object from the event on its parent, so this has to go out before
  // any event on the tablet itself. The pad, group, ring, strip and tool below follow the same
  // order, and done closes each description.
  zwp_tablet_seat_v2_send_tablet_added(seat, tablet);
  zwp_tablet_v2_send_name(tablet, "Fake tablet");
  zwp_tablet_v2_send_done(tablet);

  wl_resource* pad = Make(impl, client, &zwp_tablet_pad_v2_interface, 1, 0, &kPadRequests,
                          &impl->pads);
  zwp_tablet_seat_v2_send_pad_added(seat, pad);
  wl_resource* group = Make(impl, client, &zwp_tablet_pad_group_v2_interface, 1, 0,
                            &kGroupRequests, &impl->groups);
  zwp_tablet_pad_v2_send_group(pad, group);
  wl_resource* ring = Make(impl, client, &zwp_tablet_pad_ring_v2_interface, 1, 0, &kRingRequests,
                           &impl->rings);
  zwp_tablet_pad_group_v2_send_ring(group, ring);
  wl_resource* strip = Make(impl, client, &zwp_tablet_pad_strip_v2_interface, 1, 0,
                            &kStripRequests, &impl->strips);
  zwp_tablet_pad_group_v2_send_strip(group, strip);
  zwp_tablet_pad_group_v2_send_modes(group, 1);
  // The group's done comes after its ring and strip are announced, and the pad's done after the
  // group is complete, because done tells the client that the description is finished.
  zwp_tablet_pad_group_v2_send_done(group);
  zwp_tablet_pad_v2_send_buttons(pad, 2);
  zwp_tablet_pad_v2_send_done(pad);

  wl_resource* tool = Make(impl, client, &zwp_tablet_tool_v2_interface, 1, 0, &kToolRequests,
                           &impl->tools);
  zwp_tablet_seat_v2_send_tool_added(seat, tool);
  zwp_tablet_tool_v2_send_type(tool, ZWP_TABLET_TOOL_V2_TYPE_PEN);
  zwp_tablet_tool_v2_send_done(tool);
}

const struct zwp_tablet_manager_v2_interface kTabletManagerRequests = {GetTabletSeat, Destroy};

void BindTabletManager(wl_client* client, void* data, uint32_t version, uint32_t id) {
  Make(static_cast<Impl*>(data), client, &zwp_tablet_manager_v2_interface,
       static_cast<int>(version), id, &kTabletManagerRequests, nullptr);
}

// Outputs: their geometry (with the turn), mode, scale and done, at binding and at each change.
const struct wl_output_interface kOutputRequests = {Destroy};

// The mode carries the size before the turn: an 800 by 600 output that is turned still sends 800
// by 600, and only the transform says 90 degrees. Swapping the sides is left to the client. The
// refresh rate is in millihertz, so 60000 is 60 Hz.
void SendOutput(wl_resource* resource, const Impl::Output& output) {
  wl_output_send_geometry(resource, 0, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "Lumora",
                          "Fake output",
                          output.turned ? WL_OUTPUT_TRANSFORM_90 : WL_OUTPUT_TRANSFORM_NORMAL);
  wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT | WL_OUTPUT_MODE_PREFERRED, output.width,
                      output.height, 60000);
  // Scale and done exist from version 2 on; a client bound at version 1 must not be sent them.
  if (wl_resource_get_version(resource) >= WL_OUTPUT_SCALE_SINCE_VERSION)
    wl_output_send_scale(resource, output.scale);
  if (wl_resource_get_version(resource) >= WL_OUTPUT_DONE_SINCE_VERSION)
    wl_output_send_done(resource);
}

void BindOutput(wl_client* client, void* data, uint32_t version, uint32_t id) {
  auto* output = static_cast<Impl::Output*>(data);
  wl_resource* resource = Make(output->impl, client, &wl_output_interface,
                               static_cast<int>(version), id, &kOutputRequests, nullptr);
  if (resource == nullptr) return;
  // Remembered so that ChangeOutput can reach every client object bound to this output.
  output->bound.push_back(resource);
  SendOutput(resource, *output);
}

int OnWake(int fd, uint32_t, void* data) {
  auto* impl = static_cast<Impl*>(data);
  uint64_t count = 0;
  // Reading returns the sum of the writes and sets the counter back to zero; otherwise the
  // descriptor would stay readable and the loop would spin.
  if (read(fd, &count, sizeof count) != sizeof count) return 0;
  std::deque<std::function<void()>> commands;
  {
    // The queue is swapped out under the lock and run without it, so other threads can queue more
    // in the meantime. Those commands bring a wake of their own.
    std::lock_guard lock(impl->mutex);
    commands.swap(impl->commands);
  }
  for (auto& command : commands) command();
  // Flushing comes before finished is raised, so that a caller returning from Run can count on its
  // events having been sent towards the clients.
  wl_display_flush_clients(impl->display);
  {
    std::lock_guard lock(impl->mutex);
    impl->finished += commands.size();
  }
  // Wakes all waiters, since each waits for its own ticket and one batch may complete several.
  impl->done.notify_all();
  return 0;
}

// Wayland's fixed-point numbers have 8 fractional bits, so 1.5 becomes 384 and positions are kept
// in steps of 1/256.
wl_fixed_t Fixed(double value) { return wl_fixed_from_double(value); }

}  // namespace

FakeCompositor::FakeCompositor() : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  impl.display = wl_display_create();
  // Picks a free wayland-N name in the runtime folder, so the server can run beside a real
  // session. Clients have to be given the name from Socket.
  const char* socket = impl.display ? wl_display_add_socket_auto(impl.display) : nullptr;
  if (socket == nullptr) throw std::runtime_error("no Wayland socket (is XDG_RUNTIME_DIR set?)");
  impl.socket = socket;
  wl_global_create(impl.display, &wl_compositor_interface, 4, &impl, BindCompositor);
  impl.seatGlobal = wl_global_create(impl.display, &wl_seat_interface, 7, &impl, BindSeat);
  wl_global_create(impl.display, &zwp_tablet_manager_v2_interface, 1, &impl, BindTabletManager);
  impl.wakeFd = eventfd(0, EFD_CLOEXEC);
  impl.wake = wl_event_loop_add_fd(wl_display_get_event_loop(impl.display), impl.wakeFd,
                                   WL_EVENT_READABLE, OnWake, &impl);
  // Started last, because the loop uses the display and the wake source at once. Dispatch blocks
  // without a timeout until a client or the eventfd has something, so a command without a write to
  // the eventfd could wait indefinitely.
  impl.thread = std::thread([&impl] {
    wl_event_loop* loop = wl_display_get_event_loop(impl.display);
    while (!impl.stopping) {
      wl_event_loop_dispatch(loop, -1);
      wl_display_flush_clients(impl.display);
    }
  });
}

FakeCompositor::~FakeCompositor() {
  Impl& impl = *impl_;
  // Set through Run, because the write to the eventfd is also what gets the loop out of its
  // blocking dispatch to see the flag.
  impl.Run([&impl] { impl.stopping = true; });
  impl.thread.join();
  // Only after the join may this thread touch the display. Destroying the clients runs Forget for
  // their resources, so it must happen while Impl is still whole.
  wl_display_destroy_clients(impl.display);
  wl_event_source_remove(impl.wake);
  close(impl.wakeFd);
  wl_display_destroy(impl.display);
}

// Needs no lock: the name is set before the thread starts and does not change afterwards.
const std::string& FakeCompositor::Socket() const { return impl_->socket; }

void FakeCompositor::PointerEnter(int surface, double x, double y) {
  Impl& impl = *impl_;
  impl.Run([&impl, surface, x, y] {
    // Throws for a number that no live surface has, and does so on the server's thread, which ends
    // the process. The client's surface must have reached the server before this is called.
    wl_resource* target = impl.surfaces.at(static_cast<size_t>(surface));
    for (wl_resource* pointer : impl.pointers) {
      // The protocol wants a leave before the pointer enters another surface. Both go into one
      // frame, so the client sees them as a single change.
      if (impl.pointerFocus != nullptr) wl_pointer_send_leave(pointer, impl.NextSerial(), impl.pointerFocus);
      wl_pointer_send_enter(pointer, impl.NextSerial(), target, Fixed(x), Fixed(y));
      wl_pointer_send_frame(pointer);
    }
    // Set after the loop, since every pointer still needs the old surface for its leave event.
    impl.pointerFocus = target;
  });
}

// Positions are relative to the focused surface, so PointerEnter has to come first. The event time
// is always 0.
void FakeCompositor::PointerMotion(double x, double y) {
  Impl& impl = *impl_;
  impl.Run([&impl, x, y] {
    for (wl_resource* pointer : impl.pointers) {
      wl_pointer_send_motion(pointer, 0, Fixed(x), Fixed(y));
      wl_pointer_send_frame(pointer);
    }
  });
}

void FakeCompositor::PointerLeave() {
  Impl& impl = *impl_;
  impl.Run([&impl] {
    // Also covers a focused surface that has been destroyed, since Forget cleared the focus: no
    // leave is sent then.
    if (impl.pointerFocus == nullptr) return;
    for (wl_resource* pointer : impl.pointers) {
      wl_pointer_send_leave(pointer, impl.NextSerial(), impl.pointerFocus);
      wl_pointer_send_frame(pointer);
    }
    impl.pointerFocus = nullptr;
  });
}

void FakeCompositor::ToolProximityIn(int surface) {
  Impl& impl = *impl_;
  impl.Run([&impl, surface] {
    wl_resource* target = impl.surfaces.at(static_cast<size_t>(surface));
    for (size_t i = 0; i < impl.tools.size(); ++i) {
      wl_resource* tablet = i < impl.tablets.size() ? impl.tablets[i] : nullptr;
      // A tool without a tablet at its index is passed over, because the event has to name a
      // tablet. With two tools and one tablet, only tool 0 comes into proximity.
      if (tablet == nullptr) continue;
      zwp_tablet_tool_v2_send_proximity_in(impl.tools[i], impl.NextSerial(), tablet, target);
      zwp_tablet_tool_v2_send_frame(impl.tools[i], 0);
    }
    impl.toolFocus = target;
  });
}

void FakeCompositor::ToolMotion(double x, double y) {
  Impl& impl = *impl_;
  impl.Run([&impl, x, y] {
    for (wl_resource* tool : impl.tools) {
      zwp_tablet_tool_v2_send_motion(tool, Fixed(x), Fixed(y));
      zwp_tablet_tool_v2_send_frame(tool, 0);
    }
  });
}

void FakeCompositor::ToolProximityOut() {
  Impl& impl = *impl_;
  impl.Run([&impl] {
    for (wl_resource* tool : impl.tools) {
      zwp_tablet_tool_v2_send_proximity_out(tool);
      zwp_tablet_tool_v2_send_frame(tool, 0);
    }
    impl.toolFocus = nullptr;
  });
}

// Only announces the removal. The tools stay listed, and counted by Objects, until the client
// destroys them.
void FakeCompositor::ToolRemoved() {
  Impl& impl = *impl_;
  impl.Run([&impl] {
    for (wl_resource* tool : impl.tools) zwp_tablet_tool_v2_send_removed(tool);
  });
}

void FakeCompositor::RemoveSeat() {
  Impl& impl = *impl_;
  impl.Run([&impl] {
    // Withdraws the global, while seats already bound live on until the client releases them. The
    // null check makes a second call do nothing.
    if (impl.seatGlobal != nullptr) wl_global_destroy(impl.seatGlobal);
    impl.seatGlobal = nullptr;
  });
}

void FakeCompositor::SetPointerCapability(bool present) {
  Impl& impl = *impl_;
  // Taking the capability away sends 0 but destroys no pointer; that is up to the client, and
  // Objects shows whether it did.
  impl.Run([&impl, present] {
    for (wl_resource* seat : impl.seats)
      wl_seat_send_capabilities(seat, present ? WL_SEAT_CAPABILITY_POINTER : 0);
  });
}

int FakeCompositor::AddOutput(int width, int height, int scale, bool turned) {
  Impl& impl = *impl_;
  int number = 0;
  // Capturing the local number by reference is sound because Run does not return before the lambda
  // has finished.
  impl.Run([&impl, &number, width, height, scale, turned] {
    auto output = std::make_unique<Impl::Output>();
    output->impl = &impl;
    output->width = width;
    output->height = height;
    output->scale = scale;
    output->turned = turned;
    // The global gets the Output's address before the vector takes ownership; moving the
    // unique_ptr leaves that address as it is. No client can bind in between, as binding happens
    // on this same thread.
    output->global =
        wl_global_create(impl.display, &wl_output_interface, 3, output.get(), BindOutput);
    number = static_cast<int>(impl.outputs.size());
    impl.outputs.push_back(std::move(output));
  });
  return number;
}

void FakeCompositor::ChangeOutput(int number, int width, int height, int scale, bool turned) {
  Impl& impl = *impl_;
  impl.Run([&impl, number, width, height, scale, turned] {
    Impl::Output& output = *impl.outputs.at(static_cast<size_t>(number));
    output.width = width;
    output.height = height;
    output.scale = scale;
    output.turned = turned;
    // Sends the full description again, ending in done where the version has it, so the client can
    // apply the change as a whole.
    for (wl_resource* resource : output.bound) SendOutput(resource, output);
  });
}

void FakeCompositor::RemoveOutput(int number) {
  Impl& impl = *impl_;
  impl.Run([&impl, number] {
    Impl::Output& output = *impl.outputs.at(static_cast<size_t>(number));
    if (output.global != nullptr) wl_global_destroy(output.global);
    // The entry stays, so other numbers keep their meaning: after removing output 0, output 1 is
    // still 1. The null marks it as removed and prevents a second destroy.
    output.global = nullptr;
  });
}

// Counts what the server has processed so far. A destroy request still on its way is not
// reflected, so a client should complete a roundtrip before its objects are counted.
FakeCompositor::Live FakeCompositor::Objects() {
  Impl& impl = *impl_;
  Live live;
  impl.Run([&impl, &live] {
    live.pointers = static_cast<int>(impl.pointers.size());
    live.pointersMade = impl.pointersMade;
    live.tabletSeats = static_cast<int>(impl.tabletSeats.size());
    live.tablets = static_cast<int>(impl.tablets.size());
    live.tools = static_cast<int>(impl.tools.size());
    live.pads = static_cast<int>(impl.pads.size());
    live.groups = static_cast<int>(impl.groups.size());
    live.rings = static_cast<int>(impl.rings.size());
    live.strips = static_cast<int>(impl.strips.size());
  });
  return live;
}
