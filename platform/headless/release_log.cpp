// Logs the shutdown steps that the shared core and the profile store carry out, so that tests
// see the whole release order in headless::Calls(). Only the headless link routes calls
// through here: it passes the linker --wrap for each symbol below (see CMakeLists.txt), which
// sends every call of X from another object file to __wrap_X, and __real_X to the original.
// The real program links none of this. The names are the Itanium-mangled forms of the plain
// `void X()` declarations in platform/input.h, platform/sprites.h, platform/drawing.h and
// profiles/preferences_file.h.
#include <new>

#include "platform/headless/headless.h"

// Declares __real_X and defines __wrap_X, which logs `step` and then calls the original. A
// log that cannot grow for want of memory must not change what the logged call does.
#define LOGGED_RELEASE_STEP(mangled, step) \
  void __real_##mangled();                 \
  void __wrap_##mangled() {                \
    try {                                  \
      headless::LogCall(step);             \
    } catch (const std::bad_alloc&) {      \
    }                                      \
    __real_##mangled();                    \
  }

extern "C" {
LOGGED_RELEASE_STEP(_Z16ClosePreferencesv, "ClosePreferences")
LOGGED_RELEASE_STEP(_Z12ReleaseMousev, "ReleaseMouse")
LOGGED_RELEASE_STEP(_Z15ReleaseKeyboardv, "ReleaseKeyboard")
LOGGED_RELEASE_STEP(_Z12FreeAllQuadsv, "FreeAllQuads")
LOGGED_RELEASE_STEP(_Z12FreeAllFontsv, "FreeAllFonts")
LOGGED_RELEASE_STEP(_Z14ReleaseDrawingv, "ReleaseDrawing")
}  // extern "C"
