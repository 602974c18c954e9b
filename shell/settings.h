// The settings record and the program's mutable start values.
#pragma once

#include <cstdint>
#include <string>

// Filled once by InitSettings, read-only afterwards.
struct GameSettingsRecord {
  std::u16string displayTitle;
  int32_t displayWidth = 0;
  int32_t displayHeight = 0;
  int32_t displayDepth = 0;
  int32_t syncMode = 0;
  int32_t refreshRate = 0;
  std::u16string preferencesPath;
  std::u16string language;
  int32_t cursorSize = 0;
  int32_t showCharacterCount = 0;
};

extern GameSettingsRecord GameSettings;

// Queries the desktop, fills GameSettings and sets the start values of all shared state.
void InitSettings();
