// The start confirmation. For now it runs the common frame cycle with no elements of its own
// and returns 0 when Escape is released.
#include "scenes/start_confirm.h"

#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/sprites.h"
#include "shell/frame.h"

int32_t RunStartConfirm() {
  int32_t result = -1;
  while (result < 0) {
    BeginMenuFrame();
    EndQuadBatch();
    BeginScreenText();
    EndDrawing();
    DrawCursorPass();
    if (KeyReleased(kKeyEscape)) result = 0;
    SuspendIfInactive();
  }
  return result;
}
