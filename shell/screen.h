// Life of the full-screen display: opening, suspension while the player is away, re-opening.
#pragma once

// True from the closing of the display by a suspension until CheckScreenRestore re-opens it.
extern bool displayClosed;

// Opens the display with the GameSettings values; the outcome is not examined.
void OpenGameScreen();

// Closes the display and waits on a minimized window until the player restores it; returns at
// once when the display is already closed.
void SuspendUntilRestored();

// Re-opens the display and re-makes every sprite and quad after a suspension.
void CheckScreenRestore();
