// The three profile names, kept in the preferences file under the slot labels' groups.
#include "profiles/profile_store.h"

#include "profiles/preferences_file.h"
#include "scenes/captions.h"
#include "shell/settings.h"

// Each call makes its own round of open, select group, read or write, and close. Saving does not
// touch slotNames, so a new name shows there only after the next LoadSlotNames.
std::array<std::u16string, 3> slotNames;

namespace {

constexpr std::u16string_view kProfileNameKey = u"ProfileName";

}  // namespace

void LoadSlotNames() {
  if (!OpenPreferences(GameSettings.preferencesPath)) return;
  const std::array<const std::u16string*, 3> labels = {&Captions.slotLabel1, &Captions.slotLabel2,
                                                        &Captions.slotLabel3};
  for (size_t slot = 0; slot < slotNames.size(); ++slot) {
    // A missing group stays pending, so ReadString gives the empty default and the slot counts as
    // free.
    SelectGroup(*labels[slot]);
    slotNames[slot] = ReadString(kProfileNameKey, u"");
  }
  ClosePreferences();
}

void SaveProfileName(std::u16string_view slotLabel, std::u16string_view name) {
  OpenPreferences(GameSettings.preferencesPath);
  SelectGroup(slotLabel);
  WriteString(kProfileNameKey, name);
  ClosePreferences();
}
