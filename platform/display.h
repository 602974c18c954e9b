// Display, desktop and desktop windows: the full-screen 1024 x 768 picture and the
// minimized window that stands in the task bar while the game is suspended.
#pragma once

#include <cstdint>
#include <string_view>

// Reads the primary desktop's depth and refresh rate; call before DesktopDepth/DesktopRefreshRate.
void ExamineDesktop();

// Colour depth of desktop `desktop` in bits per pixel (bytes per pixel x 8), 0 if unknown.
int DesktopDepth(int desktop);

// Refresh rate of desktop `desktop` in Hz, 0 if unknown.
int DesktopRefreshRate(int desktop);

// Takes the screen over with a width x height picture (16 or 32 bits; other depths fail).
// syncMode != 0 paces PresentFrame to the vertical refresh; refreshRate 0 lets the device choose.
// On success the back buffer is black, the system pointer hidden, IsDisplayActive() true.
// Returns non-zero on success, 0 on failure (the display then stays closed).
int OpenDisplay(int width, int height, int depth, std::u16string_view title, int syncMode,
                int refreshRate);

// Leaves the screen, frees every sprite (quads keep their ids, unbound), shows the system
// pointer and hides the display's window. Harmless when no display is open.
void CloseDisplay();

// True while a display is open, its window active and its device usable.
bool IsDisplayActive();

// True when the open display is inactive because PresentFrame gave its device up (presenting
// failed for the whole wait) before it had shown a single frame since it opened; such a
// display is unlikely to work when opened again. False while it is active, when it was
// deactivated by the player switching away, and once it has shown a frame.
bool DisplayFailedBeforeFirstFrame();

// Processes every pending window event (the only place, with WaitWindowEvent, where events
// are consumed), then shows the back buffer if the display is active, waiting for the
// vertical refresh. Returns non-zero when a frame was shown.
int PresentFrame();

// Fills the back buffer with the colour (an Rgb value).
void ClearDisplay(uint32_t colour);

// Releases the display device itself; called by shutdown after CloseDisplay.
void ReleaseDisplayDevice();

// Window flags for OpenWindow.
constexpr int kWindowMinimized = 1;

// Window states reported by WindowState.
enum WindowStateValue : int { kWindowNormal = 0, kWindowStateMinimized = 1, kWindowMaximized = 2 };

// Opens a desktop window under windowId, closing an open window of that id first.
// With kWindowMinimized only its task-bar entry is visible. Returns non-zero on success.
int OpenWindow(int windowId, int x, int y, int width, int height, std::u16string_view title,
               int flags);

// Blocks until one event of the program's windows arrives; returns its kind (ignored by callers).
int WaitWindowEvent();

// Minimized, maximized or normal; normal when no window has that id.
int WindowState(int windowId);

// Closes every desktop window the program opened; called by shutdown.
void CloseAllWindows();
