// Raw input events flowing from a backend into the input snapshots of platform/input.h.
// Backends call these only while processing window events (PresentFrame, WaitWindowEvent).
#pragma once

#include <string_view>

#include "platform/core/scaler.h"

namespace core {

// Number of key codes kept; codes follow the PC scan-code numbering (Escape = 1).
constexpr int kKeyCount = 256;

// The keys besides Escape that move, press or type for the player (scan-code numbers as
// DirectInput gives them; the arrows and the keypad's Enter are the extended codes).
constexpr int kKeyBackspace = 14;
constexpr int kKeyTab = 15;
constexpr int kKeyEnter = 28;
constexpr int kKeyLeftShift = 42;
constexpr int kKeyRightShift = 54;
constexpr int kKeySpace = 57;
constexpr int kKeyPadEnter = 156;
constexpr int kKeyUp = 200;
constexpr int kKeyLeft = 203;
constexpr int kKeyRight = 205;
constexpr int kKeyDown = 208;
// Any other key: only what its automatic repeats type counts (see OnTextInput).
constexpr int kKeyOther = 0;

// A key went down or up. `repeat` marks the system's automatic repeats of a held key, which
// act on nothing: every key acts once per press. `typed` is the character the key types in
// the keyboard layout (0 for keys that type none, such as the arrows and Backspace). While an
// input method composes, the keys it works with (Escape, Backspace, Tab, Enter, Space, the
// arrows) are its own: their presses do nothing in the game.
void OnKeyEvent(int key, bool down, bool repeat = false, char32_t typed = 0);

// Text typed with the keyboard layout, or committed by an input method (UTF-8). Its letters
// A..Z and a..z, in order, are the name entry's letter keys; everything else is ignored. The
// one character that the latest automatic repeat of a key types is that repeat's text and is
// dropped; text after the repeat of a key that types nothing is a commit and counts.
void OnTextInput(std::string_view utf8);

// The input method's composition (UTF-8, not yet committed): composing while it is not empty.
void OnTextEditing(std::string_view utf8);

void OnMouseMotion(int dx, int dy);
void OnMouseButton(int button, bool down);

// A pointing device that reports positions (a remote desktop's or a virtual machine's pointer,
// a tablet, a pen) points at (x, y) of the picture, already clamped to it: the pointer goes
// there at the next poll, and relative motion reported after it moves it on from there.
void OnPointerAt(int x, int y);

// The first finger on a touchscreen, at (x, y) of the picture: placed, it puts the pointer
// there and holds the left button (for at least two polls, as keys do); moved, it drags the
// pointer; lifted, it lets go, so a tap clicks. Where there is no pointer (the intro) a tap
// stands for Escape. Cancelled (the device went away), it lets go without clicking.
enum class TouchPhase { Down, Move, Up, Cancel };
void OnTouch(TouchPhase phase, int x, int y);

// Gamepads, each known by an id its backend chooses, with the buttons and the stick the game
// reads: south (A / Cross) is the left button, east (B / Circle) Escape, Start Enter, the
// d-pad the arrow keys; the left stick moves the pointer.
enum class PadButton { South, East, Start, DpadUp, DpadDown, DpadLeft, DpadRight };
enum class PadAxis { LeftX, LeftY };
constexpr int kPadButtonCount = 7;

void OnPadButton(int pad, PadButton button, bool down);
// An axis of the left stick, -32768 (left, up) to 32767 (right, down).
void OnPadAxis(int pad, PadAxis axis, int value);
// The pad was unplugged: what it held is let go of without acting as Escape.
void OnPadRemoved(int pad);

// Drops held keys and buttons, as when the window loses the keyboard and mouse.
void OnInputLost();

// The display opened or closed. An open display takes the mouse at once (once InitMouse has
// made it available), so the hidden system pointer cannot leave the game before the first
// mouse poll; a closed one gives it back. Motion reported while the mouse is not taken is
// dropped.
void OnDisplayOpenChanged(bool open);

// Set by a backend's InitKeyboard / InitMouse once the device is usable.
void SetKeyboardReady(bool ready);
void SetMouseReady(bool ready);

// Where typed text goes, in picture pixels.
using TextLine = ScreenRect;

// Resets every input state to start-up values (tests).
void ResetInput();

}  // namespace core

// Implemented by each backend: turns the system's text input (and with it the input method) on,
// with the input method's window placed at `line`, picture pixels; or off.
void BackendSetTextInput(bool on, const core::TextLine& line);

// Implemented by each backend: takes the mouse for the program alone (relative motion, system
// pointer hidden) or gives it back to the desktop.
void BackendSetMouseCaptured(bool captured);
