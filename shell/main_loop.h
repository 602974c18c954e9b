// The main loop and its scene machine.
#pragma once

#include <cstdint>
#include <string>

// Scene numbers of SceneState.
enum SceneStateValue : int32_t { Intro = 0, SlotMenu = 1, NameEntry = 2, StartConfirm = 3 };

// The scene run next; set to Intro at start-up, changed only by the main loop.
extern int32_t SceneState;

// Label of the slot last chosen in the menu ("Spiel 1".."Spiel 3" with the German captions).
extern std::u16string currentSlotLabel;

// Runs main-loop passes forever; the program ends only through ExitProgram.
[[noreturn]] void RunMainLoop();

// One pass: re-open the display if needed, run the current state's step while the display is
// active, suspend when it is not.
void MainLoopPass();

// The pieces of the state steps around the scene routines (each step calls them in order).
void EnterIntro();                          // intro music on the first intro pass
void EnterSlotMenu();                       // menu music once, intro track stopped, names read
void ApplyIntroResult(int32_t result);
void ApplySlotMenuResult(int32_t result);   // may end the program (quit)
void ApplyStartConfirmResult(int32_t result);

// Clears the once-only music flags (tests begin a fresh run with it).
void ResetMainLoop();
