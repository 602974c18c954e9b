// The save-slot menu. For now it runs the common frame cycle with no elements of its own;
// releasing Escape ends the program.
#include "scenes/slot_menu.h"

#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/sprites.h"
#include "shell/frame.h"
#include "shell/startup.h"

int32_t RunSlotMenu() {
  int32_t result = -1;
  while (result < 0) {
    BeginMenuFrame();
    EndQuadBatch();
    BeginScreenText();
    EndDrawing();
    DrawCursorPass();
    if (KeyReleased(kKeyEscape)) ExitProgram();
    SuspendIfInactive();
  }
  return result;
}
