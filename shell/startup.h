// Start-up sequence, the five facility checks, and the single exit path.
#pragma once

#include <string_view>

// Starts keyboard, mouse, sprites, quads and sound, or shows the fatal message and exits.
void InitSubsystems();

// The start-up steps before the main loop: facilities, settings, layout, captions, fonts,
// display, sprites and music.
void RunGameStartup();

// Runs the whole start-up sequence and the main loop; does not return.
[[noreturn]] void RunGame();

// Releases every platform facility in the fixed order.
void Shutdown();

// Shutdown, then the end of the process with exit code 0.
[[noreturn]] void ExitProgram();

// Shows a fatal failure under the caption "Lumora" (the box, and standard error), waits for
// the player to confirm it, then ExitProgram.
[[noreturn]] void EndWithMessage(std::u16string_view text);
