// Display lifetime and the cooperative suspension on focus loss.
#include "shell/screen.h"

#include "assets/sprite_catalogue.h"
#include "platform/display.h"
#include "shell/settings.h"
#include "shell/startup.h"

bool displayClosed = false;
bool displayReopened = false;

namespace {
constexpr int kSuspendWindow = 0;
constexpr char16_t kDisplayFailureText[] = u"Can't open the game's display";
}  // namespace

void OpenGameScreen() {
  // Without a display nothing would ever be shown: the game would only suspend, again and
  // again, with nothing on the screen.
  if (OpenDisplay(GameSettings.displayWidth, GameSettings.displayHeight, GameSettings.displayDepth,
                  GameSettings.displayTitle, GameSettings.syncMode, GameSettings.refreshRate) == 0)
    EndWithMessage(kDisplayFailureText);
}

void SuspendUntilRestored() {
  if (displayClosed) return;
  // A display that was opened again and failed before it showed anything has failed twice
  // in a row; opening it once more would only repeat that.
  if (displayReopened && DisplayFailedBeforeFirstFrame()) EndWithMessage(kDisplayFailureText);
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
  displayReopened = true;
  OpenGameScreen();
  LoadSprites();
}
