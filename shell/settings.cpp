// GameSettings and InitSettings: the compiled-in configuration plus the desktop's depth and
// refresh rate, and the start values of the shared state.
#include "shell/settings.h"

#include "platform/display.h"
#include "profiles/profile_store.h"
#include "scenes/name_entry.h"
#include "shell/frame.h"
#include "shell/main_loop.h"
#include "shell/screen.h"

GameSettingsRecord GameSettings;

void InitSettings() {
  ExamineDesktop();
  GameSettings.displayDepth = DesktopDepth(0);
  GameSettings.refreshRate = DesktopRefreshRate(0);

  GameSettings.displayTitle = u"Lumora: Veydrin";
  GameSettings.displayWidth = 1024;
  GameSettings.displayHeight = 768;
  GameSettings.syncMode = 2;
  GameSettings.preferencesPath = u"Data\\Profiles.cfg";
  GameSettings.language = u"German";
  GameSettings.cursorSize = 16;
  GameSettings.showCharacterCount = 0;

  displayClosed = false;
  displayReopened = false;
  SceneState = Intro;
  ClickState = Idle;
  NameBuffer = NameBufferRecord{};
  currentSlotLabel.clear();
  for (auto& name : slotNames) name.clear();
}
