// Internal interfaces between the files of the SDL backend: start-up of SDL's video, the one
// event router, and the two kinds of window (the full-screen display and the desktop windows
// of a suspension).
#pragma once

#include <SDL.h>

#include "platform/core/presentation.h"

namespace sdl {

// What the machine's graphics offer, gathered once (the video subsystem must be running).
const core::GraphicsFacts& GraphicsFacts();

// Starts SDL's video and event subsystems once. False when no display server can be reached;
// the answer is kept, so a missing display is not probed again.
bool StartVideo();

// Stops what StartVideo started; a later StartVideo starts it again.
void StopVideo();

// Routes one event: activation and input of the display's window, state of the desktop
// windows, device resets of the renderer. Close requests and quit events change nothing.
void HandleEvent(const SDL_Event& event);

// Handles every event already queued, without waiting.
void HandlePendingEvents();

// The display's window id, 0 while the display is closed.
Uint32 DisplayWindowId();

// Window events of the display's window (activation changes).
void OnDisplayWindowEvent(const SDL_WindowEvent& event);

// Puts the mouse into the state the input core last asked for (relative and hidden, or
// free); called when a display window appears.
void ApplyMouseCapture();

// The renderer lost its textures; the next presentation makes them again.
void OnRenderDeviceReset();

// True when the id names one of the program's desktop windows (OpenWindow).
bool IsDesktopWindow(Uint32 windowId);

// Window events of a desktop window: tracks whether it is minimized.
void OnDesktopWindowEvent(const SDL_WindowEvent& event);

// Takes the desktop windows off the screen while the display shows the game, so that the
// task bar and the window switcher offer a single entry.
void HideDesktopWindows();

}  // namespace sdl
