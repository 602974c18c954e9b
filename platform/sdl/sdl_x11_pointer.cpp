// Pointing devices that report positions on X11. Under relative mouse mode SDL hands over only
// the raw motion XInput 2 reports, and it reads every raw value as a motion:
//   - XTEST's absolute moves (remote desktops such as x11vnc, xdotool) move the X pointer
//     without any raw motion, so SDL reports nothing;
//   - a device whose axes are absolute (a virtual machine's tablet, a pen) reports positions,
//     which SDL 2 turns into motion of the wrong sign and size;
//   - some devices report positions on axes that claim to be relative (Xephyr's pointer, as
//     nested X servers and some virtual machines' pointers do), which SDL takes as motion.
// So the game keeps a connection of its own to the X server, with XInput 2's raw motion of every
// device, and asks it where the pointer stands after each handling of SDL's events. The server
// sends every event before the answer to a request made after it, so the raw motion read up to
// that answer is all that moved the pointer there; the device that moved last tells which
// report counts. libXi is loaded at run time, as Xlib is (sdl_xlib.h) and as SDL loads both.
//
// The same raw motion is the mouse's relative motion on X11, on every SDL: XInput 2 reports it
// in fractions of a unit, which SDL 2 cuts to whole units event by event (so a slow mouse, or
// Xwayland's motion of one, moves nothing), and SDL 3 reads the master pointer's axes once and
// takes differences of samples ever after where they were absolute then. SDL's motion is not
// used while this connection reads the server's.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/extensions/XInput2.h>
#include <dlfcn.h>

#include <map>

#include "platform/core/pointer_devices.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_xlib.h"

namespace {

// While nothing comes from the server, only every this many checks asks it where the pointer
// stands: the question costs the game and the X server a little every frame, and a move with no
// raw motion at all (XTEST's) then waits at most three frames.
constexpr int kQuietChecksPerQuestion = 4;

// libXi's calls; Xlib's come from the shared table.
struct XiCalls {
  Status (*queryVersion)(Display*, int*, int*);
  int (*selectEvents)(Display*, Window, XIEventMask*, int);
  XIDeviceInfo* (*queryDevice)(Display*, int, int*);
  void (*freeDeviceInfo)(XIDeviceInfo*);
};

// libXi, kept loaded for the program's life once found; null where it is missing.
const XiCalls* LoadXi() {
  static XiCalls calls{};
  static const bool loaded = [] {
    void* library = dlopen("libXi.so.6", RTLD_LAZY | RTLD_LOCAL);
    return sdl::xlib::Find(library, "XIQueryVersion", calls.queryVersion) &&
           sdl::xlib::Find(library, "XISelectEvents", calls.selectEvents) &&
           sdl::xlib::Find(library, "XIQueryDevice", calls.queryDevice) &&
           sdl::xlib::Find(library, "XIFreeDeviceInfo", calls.freeDeviceInfo);
  }();
  return loaded ? &calls : nullptr;
}

// The last raw motion read: its device and the values it carried for X and Y.
struct RawMotion {
  int source = 0;
  core::PointerDevices::RawMotion values;
};

struct Watch {
  const sdl::xlib::Calls* x = nullptr;
  const XiCalls* xi = nullptr;
  Display* display = nullptr;
  int xiOpcode = 0;
  // Whether a device's X and Y axes both report positions (absolute), by XInput device id.
  std::map<int, bool> absoluteAxes;
  bool failed = false;          // no connection can be had; not tried again

  // Raw motion reaches every client, not only the one that holds the pointer (XInput 2.1 on).
  bool ownMotion = false;

  core::PointerDevices devicesSeen;  // which kind of device moved the pointer last
  core::RelativeMotion motion;       // the mouse's motion read so far, fractions carried
  bool dropRelative = false;         // as the last verdict said
  int quietChecks = 0;               // checks without a question since the last one
} watch;

bool Connect(Display* sdlDisplay) {
  if (watch.display != nullptr) return true;
  if (watch.failed) return false;
  watch.failed = true;
  watch.x = sdl::xlib::Load();
  watch.xi = LoadXi();
  if (watch.x == nullptr || watch.xi == nullptr) return false;
  // The same server SDL speaks to.
  Display* display = watch.x->openDisplay(watch.x->displayString(sdlDisplay));
  if (display == nullptr) return false;
  int event = 0;
  int error = 0;
  int major = 2;
  int minor = 2;
  if (!watch.x->queryExtension(display, "XInputExtension", &watch.xiOpcode, &event, &error) ||
      watch.xi->queryVersion(display, &major, &minor) != Success || major < 2) {
    watch.x->closeDisplay(display);
    return false;
  }
  // Raw motion of the master pointers names the device that made it (its source); changes of
  // the devices are reported only to a selection for all devices.
  unsigned char motionMask[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(motionMask, XI_RawMotion);
  unsigned char hierarchyMask[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(hierarchyMask, XI_HierarchyChanged);
  XIEventMask masks[2] = {{XIAllMasterDevices, static_cast<int>(sizeof motionMask), motionMask},
                          {XIAllDevices, static_cast<int>(sizeof hierarchyMask), hierarchyMask}};
  if (watch.xi->selectEvents(display, watch.x->defaultRootWindow(display), masks, 2) != Success) {
    watch.x->closeDisplay(display);
    return false;
  }
  watch.x->flush(display);
  watch.ownMotion = major > 2 || minor >= 1;
  watch.display = display;
  watch.failed = false;
  return true;
}

bool AbsoluteAxes(int device) {
  auto found = watch.absoluteAxes.find(device);
  if (found != watch.absoluteAxes.end()) return found->second;
  int count = 0;
  XIDeviceInfo* info = watch.xi->queryDevice(watch.display, device, &count);
  int absolute = 0;
  for (int i = 0; info != nullptr && i < count; ++i) {
    for (int c = 0; c < info[i].num_classes; ++c) {
      if (info[i].classes[c]->type != XIValuatorClass) continue;
      const auto* valuator = reinterpret_cast<const XIValuatorClassInfo*>(info[i].classes[c]);
      if ((valuator->number == 0 || valuator->number == 1) && valuator->mode == XIModeAbsolute)
        ++absolute;
    }
  }
  if (info != nullptr) watch.xi->freeDeviceInfo(info);
  return watch.absoluteAxes.emplace(device, absolute == 2).first->second;
}

// Reads the events the server sent before it took up request `before`, keeping the last raw
// motion and adding every one to the mouse's motion. Xlib may have read later ones along with
// the answer to that request; an event's serial is the last request the server had taken up
// when it sent the event, so those wait for the next check.
bool ReadRawMotion(RawMotion& last, unsigned long before) {
  bool any = false;
  while (watch.x->eventsQueued(watch.display, QueuedAlready) > 0) {
    XEvent event;
    watch.x->peekEvent(watch.display, &event);
    if (event.xany.serial >= before) break;
    watch.x->nextEvent(watch.display, &event);
    XGenericEventCookie* cookie = &event.xcookie;
    if (cookie->type != GenericEvent || cookie->extension != watch.xiOpcode ||
        !watch.x->getEventData(watch.display, cookie))
      continue;
    if (cookie->evtype == XI_HierarchyChanged) {
      watch.absoluteAxes.clear();  // a device came, went or changed: ask again
    } else if (cookie->evtype == XI_RawMotion) {
      const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
      RawMotion motion;
      motion.source = raw->sourceid;
      const double* value = raw->raw_values;
      for (int axis = 0; axis < raw->valuators.mask_len * 8; ++axis) {
        if (!XIMaskIsSet(raw->valuators.mask, axis)) continue;
        if (axis < 2) {
          motion.values.has[axis] = true;
          motion.values.value[axis] = *value;
        }
        ++value;
      }
      if (motion.values.has[0] || motion.values.has[1]) {
        // Each event by its own device's axes: the master pointer's change with the device
        // that moved it last.
        motion.values.absoluteAxes = AbsoluteAxes(motion.source);
        watch.motion.Add(motion.values);
        last = motion;
        any = true;
      }
    }
    watch.x->freeEventData(watch.display, cookie);
  }
  return any;
}

}  // namespace

namespace sdl {

PointerReport CheckX11Pointer(SDL_Window* window, bool windowEvent) {
  PointerReport report;
  // A quiet frame ends here, before anything else is asked of SDL or the server.
  const bool quiet = watch.display != nullptr && !windowEvent &&
                     watch.x->eventsQueued(watch.display, QueuedAfterReading) == 0;
  if (quiet && ++watch.quietChecks < kQuietChecksPerQuestion) {
    report.dropRelative = watch.dropRelative;
    report.ownMotion = watch.ownMotion;
    return report;
  }
  watch.quietChecks = 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_X11 || !Connect(info.info.x11.display))
    return report;
  // SDL's own requests, a move of the pointer among them, reach the server before the
  // question below only when they are on their way and answered: SDL's connection is synced.
  if (windowEvent) watch.x->sync(info.info.x11.display, False);
  Window root = 0;
  Window child = 0;
  int screenX = 0;
  int screenY = 0;
  int windowX = 0;
  int windowY = 0;
  unsigned int buttons = 0;
  const unsigned long query = watch.x->nextRequest(watch.display);
  if (!watch.x->queryPointer(watch.display, info.info.x11.window, &root, &child, &screenX,
                             &screenY, &windowX, &windowY, &buttons)) {
    watch.devicesSeen.Forget();
    watch.dropRelative = false;
    watch.motion.Reset();
    return report;
  }
  core::PointerDevices::Check check;
  RawMotion last;
  check.rawMotion = ReadRawMotion(last, query);
  if (check.rawMotion) check.raw = last.values;
  check.windowEvent = windowEvent;
  check.screenX = screenX;
  check.screenY = screenY;
  check.windowLeft = screenX - windowX;
  check.windowTop = screenY - windowY;
  SDL_GetWindowSize(window, &check.windowWidth, &check.windowHeight);
  const core::PointerDevices::Verdict verdict = watch.devicesSeen.Judge(check);
  report.place = verdict.place;
  report.dropRelative = watch.dropRelative = verdict.dropRelative;
  // Positions on axes that claim to be relative are told only now: they move nothing.
  if (verdict.place || verdict.dropRelative) watch.motion.Reset();
  report.ownMotion = watch.ownMotion;
  watch.motion.Take(report.dx, report.dy);
  report.windowX = windowX;
  report.windowY = windowY;
  return report;
}

void WatchX11Pointer(bool on) {
  watch.devicesSeen.Forget();
  watch.dropRelative = false;
  watch.quietChecks = 0;
  watch.motion.Reset();
  if (watch.display == nullptr) return;
  if (on) {
    // Raw motion from before is no longer of interest.
    RawMotion ignored;
    ReadRawMotion(ignored, watch.x->nextRequest(watch.display));
    watch.motion.Reset();
    return;
  }
  // Unwatched, the connection would gather every motion the player makes elsewhere (in the
  // server, for it is not read): it closes, and the next check opens another.
  watch.x->closeDisplay(watch.display);
  watch.display = nullptr;
  watch.ownMotion = false;
  watch.absoluteAxes.clear();
}

void CloseX11Pointer() {
  WatchX11Pointer(false);
  watch.failed = false;
}

}  // namespace sdl
