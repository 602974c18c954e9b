// Life of the full-screen display: opening, suspension while the player is away, re-opening.
#pragma once

// True from the closing of the display by a suspension until CheckScreenRestore re-opens it.
extern bool displayClosed;

// True once CheckScreenRestore has opened the display again after a suspension.
extern bool displayReopened;

// Opens the display with the GameSettings values; when it cannot be opened, the program ends
// with its message.
void OpenGameScreen();

// Closes the display and waits on a minimized window until the player restores it; returns at
// once when the display is already closed. A re-opened display whose device was given up
// before it showed a frame ends the program with the display's message instead.
void SuspendUntilRestored();

// Re-opens the display and re-makes every sprite and quad after a suspension.
void CheckScreenRestore();
