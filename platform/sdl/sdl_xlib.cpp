/*
 * Fills a single process-wide table of Xlib entry points the first time it is asked for, and gives
 * later callers that same table or the same refusal.
 */
#include "platform/sdl/sdl_xlib.h"

#include <dlfcn.h>

namespace sdl::xlib {

const Calls* Load() {
  static Calls calls{};
  // Runs once, even when several threads arrive together; a failure is kept too, so later calls
  // don't search again.
  static const bool loaded = [] {
    // The handle is never given to dlclose, which keeps the table's pointers valid. A null handle
    // needs no test here, as the first Find then returns false.
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    // A member added to Calls needs its own Find here, or it stays null although Load succeeds.
    return Find(library, "XOpenDisplay", calls.openDisplay) &&
           Find(library, "XCloseDisplay", calls.closeDisplay) &&
           Find(library, "XQueryExtension", calls.queryExtension) &&
           Find(library, "XEventsQueued", calls.eventsQueued) &&
           Find(library, "XNextEvent", calls.nextEvent) &&
           Find(library, "XPeekEvent", calls.peekEvent) &&
           Find(library, "XNextRequest", calls.nextRequest) &&
           Find(library, "XGetEventData", calls.getEventData) &&
           Find(library, "XFreeEventData", calls.freeEventData) &&
           Find(library, "XQueryPointer", calls.queryPointer) &&
           Find(library, "XDefaultRootWindow", calls.defaultRootWindow) &&
           Find(library, "XDisplayString", calls.displayString) &&
           Find(library, "XFlush", calls.flush) && Find(library, "XSync", calls.sync) &&
           Find(library, "XSetErrorHandler", calls.setErrorHandler) &&
           Find(library, "XInternAtom", calls.internAtom) &&
           Find(library, "XGetSelectionOwner", calls.getSelectionOwner) &&
           Find(library, "XGetWindowProperty", calls.getWindowProperty) &&
           Find(library, "XFree", calls.free) &&
           Find(library, "XDefaultScreen", calls.defaultScreen);
  }();
  // With XFlush missing, say, the pointers looked up before it are set, yet callers get null
  // rather than a half-filled table.
  return loaded ? &calls : nullptr;
}

}  // namespace sdl::xlib
