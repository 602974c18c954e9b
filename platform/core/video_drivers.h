// Which of SDL's video (and audio) drivers the game lets SDL try, and in which order. Decided
// from plain facts, gathered by the backend before SDL's video starts.
#pragma once

#include <string>
#include <vector>

namespace core {

struct VideoDriverFacts {
  std::vector<std::string> available;  // the drivers of the SDL loaded, in its own order
  std::string requested;  // SDL_VIDEODRIVER from the environment (a comma-separated list), or ""
  bool desktopNamed = false;      // DISPLAY or WAYLAND_DISPLAY is set: a desktop session
  bool sdl3 = false;              // SDL 3 under its SDL 2 compatibility layer
  bool waylandPreferred = false;  // SDL 3 only: the compositor offers what SDL 3 wants first
  // The driver of a desktop that is always there ("windows" on Windows), or "" (Linux).
  std::string systemDesktop;
};

// The comma-separated list for SDL's video-driver hint; empty when no driver may be tried.
//
// - Drivers that draw into memory only (offscreen, dummy, evdev) are never tried: the game would
//   run unseen.
// - In a desktop session (DISPLAY or WAYLAND_DISPLAY set) KMSDRM is never tried either: it takes
//   the seat's keyboards through evdev beside the desktop's own input. A failed X11 or Wayland
//   connection then ends in the game's message instead.
// - A list the player gave in SDL_VIDEODRIVER is kept, in its order, less those drivers and
//   those this SDL does not have.
// - Otherwise SDL's own default order: SDL 2 tries X11 before Wayland; SDL 3 tries Wayland
//   first only where the compositor offers what SDL 3 wants for paced presentation
//   (fifo-v1), X11 (XWayland) before it elsewhere. Outside a desktop session every driver that
//   shows a picture on a screen, in SDL's order (KMSDRM on a console).
// - Where the system's desktop is always there (Windows), its driver comes first in SDL's
//   order, and a list from the environment that names none of this SDL's drivers (a Linux
//   session's SDL_VIDEODRIVER=x11 reaching the program through Wine, say) counts as no list.
std::string ChooseVideoDrivers(const VideoDriverFacts& facts);

// The list for SDL's audio-driver hint, or "" to leave SDL to read the player's setting itself.
// Only where the system's desktop is always there (Windows, `systemDesktop` set), and only when
// the setting from the environment (SDL_AUDIODRIVER) names none of this SDL's audio drivers (a
// Linux session's "pulseaudio" reaching the program through Wine), is the setting put aside:
// the list is then SDL's own order of the drivers that reach a sound device.
std::string ChooseAudioDrivers(const std::vector<std::string>& available, const std::string& requested,
                               const std::string& systemDesktop);

}  // namespace core
