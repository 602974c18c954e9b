// The save-slot menu. For now it shows only the shared background and the pointer; releasing
// Escape ends the program.
#include "scenes/slot_menu.h"

#include "scenes/empty_scene.h"
#include "shell/frame.h"
#include "shell/startup.h"

int32_t RunSlotMenu() {
  for (;;) {
    if (EmptySceneFrame()) ExitProgram();
    SuspendIfInactive();
  }
}
