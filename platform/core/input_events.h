// Raw input events flowing from a backend into the input snapshots of platform/input.h.
// Backends call these only while processing window events (PresentFrame, WaitWindowEvent).
#pragma once

namespace core {

// Number of key codes kept; codes follow the PC scan-code numbering (Escape = 1).
constexpr int kKeyCount = 256;

void OnKeyEvent(int key, bool down);
void OnMouseMotion(int dx, int dy);
void OnMouseButton(int button, bool down);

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

// Resets every input state to start-up values (tests).
void ResetInput();

}  // namespace core

// Implemented by each backend: takes the mouse for the program alone (relative motion, system
// pointer hidden) or gives it back to the desktop.
void BackendSetMouseCaptured(bool captured);
