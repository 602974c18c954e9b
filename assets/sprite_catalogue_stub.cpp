// Placeholder until the catalogue is built: no sprite is made.
#include "assets/sprite_catalogue.h"

#include "platform/sprites.h"

int32_t LoadSprites() {
  EnablePngDecoder();
  return 0;
}
