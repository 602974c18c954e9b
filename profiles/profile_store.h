// The three profile names, read from and written to the preferences file.
#pragma once

#include <array>
#include <string>
#include <string_view>

// Profile names of slots 1 to 3; empty marks a free slot. Changed only by LoadSlotNames.
extern std::array<std::u16string, 3> slotNames;

// Reads the three names from the preferences file; an unreadable file leaves them unchanged.
void LoadSlotNames();

// Stores name as "ProfileName" of the group slotLabel; a failure leaves the file as it was.
void SaveProfileName(std::u16string_view slotLabel, std::u16string_view name);
