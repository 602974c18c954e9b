// Whether any display server answers the connection the session's environment names, and what
// the session says of its desktop.
#pragma once

namespace sdl {

// True when an X server answers at DISPLAY or a Wayland compositor at WAYLAND_DISPLAY
// (wayland-0 when unset, under XDG_RUNTIME_DIR, as Wayland clients default to), or when the
// session hands over a Wayland connection in WAYLAND_SOCKET (taken as answering: connecting
// would use it up). These are the connections a message box can be shown on, SDL's own box and
// its zenity helper alike; the connections are closed again at once.
bool DisplayServerAnswers();

// True in a desktop session: DISPLAY or WAYLAND_DISPLAY is set. Always on Windows, whose
// desktop is the system's own.
bool DesktopSessionNamed();

// The video driver of a desktop that is always there ("windows"), or "" where the desktop is a
// display server that may or may not run (Linux).
const char* SystemDesktopDriver();

// SDL 3 prefers Wayland only where the compositor offers fifo-v1 (the protocol it paces
// presentation with), and takes XWayland elsewhere: whether the compositor the session names
// (or wayland-0, as SDL does) offers it.
bool CompositorOffersFifo();

}  // namespace sdl
