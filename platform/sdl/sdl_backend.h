// Internal interfaces between the files of the SDL backend: start-up of SDL's video, the one
// event router, and the two kinds of window (the full-screen display and the desktop windows
// of a suspension).
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>

#include "platform/core/presentation.h"

namespace sdl {

// What the machine's graphics offer, gathered once (the video subsystem must be running).
const core::GraphicsFacts& GraphicsFacts();

// The SDL loaded at run time: its version, and whether it is SDL 3 under its SDL 2
// compatibility layer (sdl2-compat), which reports an SDL 2 version of its own.
bool OnSdl3();
bool SdlAtLeast(int major, int minor);

// Sets the game's SDL hints; called before any SDL subsystem starts, whichever starts first.
void SetHintsOnce();

// Starts SDL's video and event subsystems once. False when no display server can be reached;
// the answer is kept, so a missing display is not probed again.
bool StartVideo();

// Stops what StartVideo started; a later StartVideo starts it again.
void StopVideo();

// Installs the process's Xlib error handler once, before SDL opens an X display (it asks the
// server at DISPLAY for XInput's codes): an error on a window or an input device that is
// already gone is reported and the program goes on; any other error keeps Xlib's default (the
// program ends).
void InstallXErrorHandler();

// True when SDL's video could not start although the desktop's display server answers (SDL 3
// refuses an 8-bit X server, for one, as does any SDL a driver the player named): the keyboard
// and the desktop are there, and it is the game's display that cannot be opened.
bool DisplayServerWithoutVideo();

// Routes one event: activation and input of the display's window, state of the desktop
// windows, device resets of the renderer. Close requests and quit events change nothing.
void HandleEvent(const SDL_Event& event);

// Handles every event already queued, without waiting.
void HandlePendingEvents();

// Starts SDL's game controller subsystem once, so that pads plugged in now or later report
// to the input core; without it the game runs without gamepads.
void StartGamepads();

// Closes every pad and stops the subsystem.
void StopGamepads();

// Stops SDL's own polling of the pads while the display is closed, so that a suspended game
// waits without waking; resuming reads what the pads did meanwhile, still as the game away.
void PauseGamepads();
void ResumeGamepads();

// Opens the pads present that are not open yet (at every handling of the pending events).
void OpenPresentPads();

// Whether the game has the pad with this instance id open.
bool PadOpen(SDL_JoystickID id);

// Passes a gamepad's event to the input core; other events are left alone.
void HandleGamepadEvent(const SDL_Event& event);

// The display's window id, 0 while the display is closed.
Uint32 DisplayWindowId();

// Window events of the display's window (activation changes).
void OnDisplayWindowEvent(const SDL_WindowEvent& event);

// Puts the mouse (relative and hidden, or free) and the system's text input (on at the name
// line, or off) into the state the input core last asked for; called when a display window
// appears.
void ApplyMouseCapture();

// Devices that report positions (remote desktops, virtual machines' pointers, tablets, pens),
// from the display server's own account of the pointer. Checked after each handling of the
// events while the game holds the mouse: `place` when such a device moved the pointer, which
// stands at (windowX, windowY) of the window; `dropRelative` while the relative motion SDL
// reported in that handling is no mouse's (SDL made it from such a device's reports).
// `ownMotion` where the mouse's relative motion is read from the server itself, (dx, dy) since
// the last check, in place of SDL's.
struct PointerReport {
  bool place = false;
  bool dropRelative = false;
  bool ownMotion = false;
  long long dx = 0;
  long long dy = 0;
  double windowX = 0.0;
  double windowY = 0.0;
};

// On X11, from the X server's raw motion of each device, which is also the mouse's motion,
// fractions carried from check to check. Nothing on other video drivers.
// `windowEvent`: the window had an event since the last check (SDL may have moved the pointer
// for it).
PointerReport CheckX11Pointer(SDL_Window* window, bool windowEvent);
// The mouse was taken (on) or given back (off): the next check only notes where the pointer
// stands; while off, the game's own connection to the X server is closed.
void WatchX11Pointer(bool on);
// Video stops: the game's own connection to the X server closes.
void CloseX11Pointer();

// On Wayland, from the places the compositor reports while it has not locked the pointer for
// the game. Nothing on other video drivers.
PointerReport CheckWaylandPointer(SDL_Window* window);
// The mouse was taken (on) or given back (off); while off, the game's own pointers and their
// event queue are gone.
void WatchWaylandPointer(bool on);
// Video stops: the game's own Wayland pointers go.
void CloseWaylandPointer();

// The renderer lost its textures; the next presentation makes them again.
void OnRenderDeviceReset();

// Whether a window manager runs for the window's desktop. On X11 one holds the screen's manager
// selection (WM_S0 for screen 0), or names a window of its own as it should
// (_NET_SUPPORTING_WM_CHECK on the root and on that window); on Windows the system's own always
// runs. False for windows of other video drivers.
bool WindowManagerRunning(SDL_Window* window);

// True when the id names one of the program's desktop windows (OpenWindow).
bool IsDesktopWindow(Uint32 windowId);

// Window events of a desktop window: tracks whether it is minimized.
void OnDesktopWindowEvent(const SDL_WindowEvent& event);

// A mouse button pressed in a desktop window.
void OnDesktopWindowClicked(Uint32 windowId);

// Takes the desktop windows off the screen while the display shows the game, so that the task
// bar and the window switcher offer a single entry: their SDL windows are destroyed, their
// numbers stay open and report a normal state.
void HideDesktopWindows();

// The game's own shared-memory buffers on a Wayland window (no OpenGL involved).

// A buffer free to draw the next picture into: XRGB pixels, the window's size in pixels,
// black wherever nothing was drawn yet.
struct WaylandFrame {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
};

// Binds the buffers to the window's surface; false when the window is not a Wayland one or
// the compositor offers no shared memory.
bool WaylandBuffersOpen(SDL_Window* window);

// Hands out a buffer the compositor is not reading, sized to the window's pixels.
bool WaylandBeginFrame(WaylandFrame& frame);

// Waits until the compositor calls for the frame after the last one handed over, at most
// until `until`; true when it has called (or nothing was handed over yet).
bool WaylandAwaitFrameCall(std::chrono::steady_clock::time_point until);

// When the last frame was handed over.
std::chrono::steady_clock::time_point WaylandLastCommit();

// Shows the buffer of the last WaylandBeginFrame, `changed` being the part drawn anew, and asks
// the compositor to call when it wants the next frame.
bool WaylandFinishFrame(const SDL_Rect& changed);

// Lets go of the buffers; the window's surface keeps the last picture until it is destroyed.
void WaylandBuffersClose();

// Gives a Wayland window one black buffer, which the compositor needs before it maps the window.
bool PaintWaylandWindow(SDL_Window* window);

// Lets go of the buffer of PaintWaylandWindow; call before the window is destroyed.
void ForgetWaylandWindow(SDL_Window* window);

// The window flag that keeps SDL's Wayland driver from giving a window an EGL surface, which
// windows the game draws into with its own buffers do not need; 0 on other drivers or where
// the program's stand-in loader cannot be found.
Uint32 PlainWaylandWindowFlag();

// True once the connection to the Wayland compositor is broken (the compositor quit): SDL
// would wait for ever for a new window's first configure event, so no window is made.
bool WaylandConnectionLost();

// Lets go of every Wayland object of ours; call before SDL's video stops.
void ForgetWayland();

}  // namespace sdl
