// The name-entry scene. For now it shows only the shared background and the pointer and
// returns 0 when Escape is released.
#include "scenes/name_entry.h"

#include "scenes/empty_scene.h"
#include "shell/frame.h"

int32_t RunNameEntry() {
  int32_t result = -1;
  while (result < 0) {
    if (EmptySceneFrame()) result = 0;
    SuspendIfInactive();
  }
  return result;
}
