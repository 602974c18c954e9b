// The two music tracks: loaded into their sound slots at start-up, started by name.
#include "assets/music.h"

#include "platform/sound.h"

namespace {

// Ties the two track names and files to fixed slot numbers, so a name given to SelectMusic reaches
// the slot that LoadMusic filled earlier.
constexpr int kIntroTrack = 0;
constexpr int kMenuTrack = 1;
constexpr char16_t kIntroFile[] = u"Data\\Bin\\Sounds\\Lumora - Intro.ogg";
constexpr char16_t kMenuFile[] = u"Data\\Bin\\Sounds\\Lumora - Menu.ogg";
constexpr std::u16string_view kIntroName = u"Intro";
constexpr std::u16string_view kMenuName = u"Menu";
constexpr int32_t kPlayOnce = 0;
constexpr int32_t kPlayLooped = 1;

void Start(int track, int32_t loop) {
  if (loop == kPlayLooped) PlaySound(track, kPlayLooped);
  else if (loop == kPlayOnce) PlaySound(track);
}

}  // namespace

int32_t LoadMusic() {
  // Both files are Ogg, so the decoder is enabled before either is loaded.
  EnableOggDecoder();
  LoadSound(kIntroTrack, kIntroFile);
  LoadSound(kMenuTrack, kMenuFile);
  return 0;
}

int32_t SelectMusic(std::u16string_view name, int32_t loop) {
  // An unknown name fails both tests, starts nothing and still returns 0.
  if (name == kIntroName) Start(kIntroTrack, loop);
  if (name == kMenuName) Start(kMenuTrack, loop);
  return 0;
}
