// The two music tracks: loaded once at start-up, started by name.
#pragma once

#include <cstdint>
#include <string_view>

// Loads the intro track into slot 0 and the menu track into slot 1; always 0.
int32_t LoadMusic();

// "Intro" or "Menu" (exact case); loop 1 plays endlessly, 0 once, anything else nothing.
int32_t SelectMusic(std::u16string_view name, int32_t loop);
