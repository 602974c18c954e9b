// Placeholder until the profile store is built: no names are read or kept.
#include "profiles/preferences_file.h"
#include "profiles/profile_store.h"

std::array<std::u16string, 3> slotNames;

void LoadSlotNames() {}
void SaveProfileName(std::u16string_view, std::u16string_view) {}
void ClosePreferences() {}
