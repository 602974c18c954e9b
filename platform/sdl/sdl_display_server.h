// Whether any display server answers the connection the session's environment names.
#pragma once

namespace sdl {

// True when an X server answers at DISPLAY or a Wayland compositor at WAYLAND_DISPLAY
// (wayland-0 when unset, under XDG_RUNTIME_DIR, as Wayland clients default to), or when the
// session hands over a Wayland connection in WAYLAND_SOCKET (taken as answering: connecting
// would use it up). These are the connections a message box can be shown on, SDL's own box and
// its zenity helper alike; the connections are closed again at once.
bool DisplayServerAnswers();

}  // namespace sdl
