// Placeholder until music is built: names are matched, the slots are played as they are.
#include "assets/music.h"

#include "platform/sound.h"

int32_t LoadMusic() {
  EnableOggDecoder();
  return 0;
}

int32_t SelectMusic(std::u16string_view name, int32_t loop) {
  if (loop != 0 && loop != 1) return 0;
  if (name == u"Intro") PlaySound(0, loop);
  if (name == u"Menu") PlaySound(1, loop);
  return 0;
}
