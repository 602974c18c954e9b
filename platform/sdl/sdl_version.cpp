// Which SDL the program runs on. The program is built against SDL 2.26, but players' systems
// load another library with the same interface in its place: a later SDL 2, or SDL 3 under its
// compatibility layer. Where their behaviour differs, the game asks here.
#include <SDL.h>
#include <dlfcn.h>

#include "platform/sdl/sdl_backend.h"

namespace sdl {

bool OnSdl3() {
  // The layer loads SDL 3 when it is itself loaded, before the program starts.
  static const bool loaded = [] {
    void* sdl3 = dlopen("libSDL3.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!sdl3) return false;
    dlclose(sdl3);
    return true;
  }();
  return loaded;
}

bool SdlAtLeast(int major, int minor) {
  if (OnSdl3()) return true;
  SDL_version version;
  SDL_GetVersion(&version);
  return version.major > major || (version.major == major && version.minor >= minor);
}

}  // namespace sdl
