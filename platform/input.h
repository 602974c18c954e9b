// Keyboard and mouse: per-frame snapshots, the release edge of keys, and the relative
// mouse accumulated into a pointer position clamped to the display.
#pragma once

// Key number of Escape, the only key the game asks for.
constexpr int kKeyEscape = 1;

// Mouse button number of the left button.
constexpr int kMouseLeft = 1;

// Makes the keyboard available; non-zero on success.
int InitKeyboard();

// Makes the mouse available; non-zero on success.
int InitMouse();

// Snapshot of all keys, once per frame. Reads only while the display is active; otherwise the
// keyboard counts as unavailable until a later poll succeeds.
void PollKeyboard();

// True exactly once per press of `key`, on its release: a call that finds the key down sets the
// key's seen-down mark and returns false; one that finds it up with the mark set clears the
// mark and returns true. False while the keyboard is unavailable.
bool KeyReleased(int key);

// Snapshot of the mouse, once per frame: adds the relative motion since the last poll to the
// pointer and clamps it to the display; takes the button state. While the display is inactive
// it releases the mouse and changes neither position nor buttons.
void PollMouse();

// Pointer position of the latest poll, display pixels from the top-left corner.
int MouseX();
int MouseY();

// Non-zero while the button was down at the latest poll (1 = left).
int MouseButtonDown(int button);

// True at the poll where a press of the left button, seen down at earlier polls, was taken
// back instead of released: it was made by a key or a pad button that went away unreleased
// (the game lost its input, or the pad was unplugged). Such a press is no click. Never true
// for the mouse's own button.
bool LeftPressWithdrawn();

// The frame being drawn takes typed text into the line at (x, y), width x height picture
// pixels. The system's text input, and with it the player's input method, is on from this
// call until a mouse poll finds that the frame before it made no such call, and off while the
// display is not active; the input method shows what it composes at that line.
void TakeTypedText(int x, int y, int width, int height);

// Releases the mouse and the keyboard; called by shutdown.
void ReleaseMouse();
void ReleaseKeyboard();
