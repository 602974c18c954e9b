// Display lifetime and the cooperative suspension on focus loss.
#include "shell/screen.h"

#include "assets/sprite_catalogue.h"
#include "platform/display.h"
#include "shell/settings.h"

bool displayClosed = false;

namespace {
constexpr int kSuspendWindow = 0;
}

void OpenGameScreen() {
  OpenDisplay(GameSettings.displayWidth, GameSettings.displayHeight, GameSettings.displayDepth,
              GameSettings.displayTitle, GameSettings.syncMode, GameSettings.refreshRate);
}

void SuspendUntilRestored() {
  if (displayClosed) return;
  displayClosed = true;
  CloseDisplay();
  OpenWindow(kSuspendWindow, 0, 0, GameSettings.displayWidth, GameSettings.displayHeight,
             GameSettings.displayTitle, kWindowMinimized);
  // At least one event is awaited; only a restore (normal or maximized) ends the wait.
  WaitWindowEvent();
  while (WindowState(kSuspendWindow) == kWindowStateMinimized) WaitWindowEvent();
}

void CheckScreenRestore() {
  if (!displayClosed) return;
  displayClosed = false;
  OpenGameScreen();
  LoadSprites();
}
