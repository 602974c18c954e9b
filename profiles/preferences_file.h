// A preferences file of groups, comments and key/value lines, read whole on open and written
// whole on close.
#pragma once

// Writes the open preferences file if anything was written, then closes it.
void ClosePreferences();
