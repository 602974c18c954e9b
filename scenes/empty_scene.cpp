// The frame of a menu-like scene that has no elements of its own yet.
#include "scenes/empty_scene.h"

#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/sprites.h"
#include "shell/frame.h"

bool EmptySceneFrame() {
  BeginMenuFrame();
  EndQuadBatch();
  BeginScreenText();
  EndDrawing();
  DrawCursorPass();
  return KeyReleased(kKeyEscape);
}
