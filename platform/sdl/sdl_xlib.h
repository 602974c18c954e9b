// Xlib, looked up at run time: the program does not link it, so it runs where Xlib is missing
// (a Wayland-only system). It is the library SDL's X11 driver loads as well. Once found it
// stays loaded for the program's life, as Xlib keeps state of its own once it has opened a
// display and error handlers set in it must outlive SDL's own loading and unloading.
#pragma once

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace sdl::xlib {

struct Calls {
  Display* (*openDisplay)(const char*);
  int (*closeDisplay)(Display*);
  Bool (*queryExtension)(Display*, const char*, int*, int*, int*);
  int (*eventsQueued)(Display*, int);
  int (*nextEvent)(Display*, XEvent*);
  int (*peekEvent)(Display*, XEvent*);
  unsigned long (*nextRequest)(Display*);
  Bool (*getEventData)(Display*, XGenericEventCookie*);
  void (*freeEventData)(Display*, XGenericEventCookie*);
  Bool (*queryPointer)(Display*, Window, Window*, Window*, int*, int*, int*, int*, unsigned int*);
  Window (*defaultRootWindow)(Display*);
  char* (*displayString)(Display*);
  int (*flush)(Display*);
  int (*sync)(Display*, Bool);
  XErrorHandler (*setErrorHandler)(XErrorHandler);
  Atom (*internAtom)(Display*, const char*, Bool);
  Window (*getSelectionOwner)(Display*, Atom);
  int (*getWindowProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                           unsigned long*, unsigned long*, unsigned char**);
  int (*free)(void*);
  int (*defaultScreen)(Display*);
};

// Xlib's calls; null where the library or any of them is missing.
const Calls* Load();

// Opens the X server named by DISPLAY, hands it to `use` and closes it again; false when no
// server answers there.
template <typename Use>
bool WithServer(Use use) {
  const Calls* x = Load();
  if (x == nullptr) return false;
  Display* display = x->openDisplay(nullptr);
  if (display == nullptr) return false;
  use(*x, display);
  x->closeDisplay(display);
  return true;
}

// Looks a function up in a loaded library; false when it is not there.
template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
  return function != nullptr;
}

}  // namespace sdl::xlib
