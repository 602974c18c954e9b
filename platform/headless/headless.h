// Controls of the test backend: a memory display, input from a per-frame script, a virtual
// tick counter, a simulated window manager, logs of messages and sound calls, and frame capture.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/input_events.h"

namespace headless {

// Thrown by EndProcess: the program ended with this exit code.
struct ProgramEnded {
  int code;
};

// Thrown when the program waits for a window event that the script no longer holds.
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Facility { Keyboard, Mouse, Sprites, Quads, Sound };

// One scripted event.
enum class EventKind {
  Move,         // relative mouse motion a, b
  MoveTo,       // motion that brings the pointer to (a, b)
  ButtonDown,   // left button
  ButtonUp,
  EscDown,
  EscUp,
  FocusLost,    // the player switched away
  FocusGained,
  Minimize,     // the window manager minimizes / restores / maximizes window 0
  Restore,
  Maximize,
  CloseRequest, // the close key combination
  Advance,      // the tick counter jumps a milliseconds
  DeviceLost,   // the display's device stops answering (PresentFrame gives it up)
  KeyDown,      // key a (a core key number; kKeyOther for keys the game has none for)
  KeyUp,
  KeyRepeat,    // an automatic repeat of key a, held down
  Text,         // text input `text` (UTF-8), as the keyboard layout or input method gives it
  Compose,      // the input method's composition `text` (UTF-8; empty: composition over)
  PointAt,      // a device that reports positions points at picture pixel (a, b)
  TouchDown,    // the first finger placed at, moved to, lifted at picture pixel (a, b)
  TouchMove,
  TouchUp,
  TouchCancel,  // the touch device went away with the finger down
  PadDown,      // button b (a core::PadButton) of gamepad a
  PadUp,
  PadAxis,      // axis b (a core::PadAxis) of gamepad a at value c
  PadRemoved,   // gamepad a unplugged
};

struct Event {
  // Applied by the frame-th PresentFrame (1-based), so the polls of the next frame see it;
  // a focus loss stops the frame's events, the rest wait for WaitWindowEvent. Keys, buttons
  // and motion that arrive while the display is not active are dropped.
  int frame;
  EventKind kind;
  int a = 0;
  int b = 0;
  int c = 0;
  std::string text{};
};

// Back to start-up conditions: 32-bit 60 Hz desktop, every facility available, tick 0,
// 1000/60 ms per frame, no script, empty logs, display and windows closed, input reset, every
// sound slot empty.
void Reset();

void FailFacility(Facility facility);
bool FacilityFails(Facility facility);
void SetDesktop(int depth, int refreshRate);
void SetOpenDisplayFails(bool fails);
void SetTicks(uint32_t ticks);
void SetMsPerFrame(double ms);

// Adds events from text, one per line: "frame 12 move 5 -3", "frame 14 down", "frame 16 up",
// "frame 20 esc-down", "esc-up", "moveto X Y", "focus-lost", "focus-gained", "minimize",
// "restore", "maximize", "close", "advance MS", "device-lost"; keys "key-down K", "key-up K",
// "key-repeat K" with K one of esc, backspace, tab, enter, kp-enter, lshift, rshift, space,
// up, down, left, right or any other single character (a key the game has no number for);
// "text T" (T the rest of the word, UTF-8); "compose T" (the input method composes T),
// "compose-end"; "point X Y" (a device that reports positions); "touch-down X Y",
// "touch-move X Y", "touch-up X Y", "touch-cancel"; a single-character key name types that character (for "key-repeat a");
// gamepads "pad-down P B", "pad-up P B" with B one
// of south, east, start, dpad-up, dpad-down, dpad-left, dpad-right, "pad-axis P A V" with A
// x or y of the left stick, "pad-removed P". Keys and text, like the mouse, reach the game
// only while its display is active; gamepad events always reach the input core, which applies
// the same rule to them. Blank lines and "#" comments are skipped. Throws
// std::invalid_argument on a line it cannot read.
void LoadScript(std::string_view text);
void Schedule(Event event);

// Called with the frame number at the start of every PresentFrame (before its events).
void SetFrameHook(std::function<void(int)> hook);

int FrameCount();         // PresentFrame calls so far
int ShownFrames();        // frames actually shown (display active)
uint32_t Ticks();

// Log of platform calls with their arguments, for example "OpenDisplay(1024,768,32,Lumora:
// Veydrin,2,60)", "CloseDisplay", "OpenWindow(0,0,0,1024,768,Lumora: Veydrin,1)",
// "WaitWindowEvent", "ShowMessage(Lumora,Can't initialize Sound environment)",
// "InitKeyboard" ... "InitSound", and the release steps of shutdown: "CloseAllWindows",
// "ShutdownSound", "ClosePreferences", "ReleaseMouse", "ReleaseKeyboard", "CloseDisplay",
// "ReleaseDisplayDevice", "FreeAllQuads", "FreeAllFonts", "ReleaseDrawing" (each logged
// wherever it is called from).
const std::vector<std::string>& Calls();
void LogCall(std::string call);
size_t CountCalls(std::string_view prefix);

// Empties the call and sound logs and gives their memory back (long runs).
void ClearLogs();

// Log of sound calls: "LoadSound(0,Data/Bin/Sounds/Lumora - Intro.ogg)=1", "PlaySound(0,1)",
// "PlaySound(1,0)", "StopSound(0)", "ShutdownSound".
const std::vector<std::string>& SoundCalls();
void LogSoundCall(std::string call);
size_t CountSoundCalls(std::string_view call);

// State of window 0 in the simulated window manager (a WindowStateValue), and whether open.
int SimulatedWindowState();
bool SimulatedWindowOpen();

// Whether the game holds the mouse (relative motion, system pointer hidden), as the input core
// last asked the backend.
bool MouseCaptured();

// Whether the system's text input is on, as the input core last asked the backend, and the
// line (picture pixels) where the input method shows its window.
bool TextInputOn();
core::TextLine TextInputLine();

// The framebuffer as last drawn (0x00RRGGBB) and a PNG writer for it.
std::vector<uint32_t> CaptureFrame();
bool SaveFramePng(const std::string& path);
bool SavePixelsPng(const std::string& path, const uint32_t* pixels, int width, int height);

}  // namespace headless
