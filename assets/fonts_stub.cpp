// Placeholder until the font table is built: every slot stays empty.
#include "assets/fonts.h"

int32_t LoadFonts() { return 0; }
