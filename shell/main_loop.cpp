// The scene machine: turns each scene's result into the next SceneState, starts and stops the
// music, reloads the slot names before every menu and remembers the chosen slot.
#include "shell/main_loop.h"

#include "assets/music.h"
#include "platform/display.h"
#include "platform/sound.h"
#include "profiles/profile_store.h"
#include "scenes/captions.h"
#include "scenes/intro.h"
#include "scenes/name_entry.h"
#include "scenes/slot_menu.h"
#include "scenes/start_confirm.h"
#include "shell/screen.h"
#include "shell/startup.h"

int32_t SceneState = Intro;
std::u16string currentSlotLabel;

namespace {

// Each track starts only on the first entry into its state.
bool introMusicStarted = false;
bool menuMusicStarted = false;

constexpr int kIntroTrack = 0;

void RunCurrentStateStep() {
  switch (SceneState) {
    case Intro:
      EnterIntro();
      ApplyIntroResult(RunIntroScene());
      break;
    case SlotMenu:
      EnterSlotMenu();
      ApplySlotMenuResult(RunSlotMenu());
      break;
    case NameEntry:
      HandleNameEntryResult(RunNameEntry());
      break;
    case StartConfirm:
      ApplyStartConfirmResult(RunStartConfirm());
      break;
    default:
      break;
  }
}

}  // namespace

void ResetMainLoop() {
  introMusicStarted = false;
  menuMusicStarted = false;
}

void EnterIntro() {
  if (!introMusicStarted) {
    introMusicStarted = true;
    SelectMusic(u"Intro", 1);
  }
}

void EnterSlotMenu() {
  if (!menuMusicStarted) {
    menuMusicStarted = true;
    SelectMusic(u"Menu", 1);
  }
  StopSound(kIntroTrack);
  LoadSlotNames();
}

void ApplyIntroResult(int32_t result) {
  if (result == 0) SceneState = SlotMenu;
}

void ApplySlotMenuResult(int32_t result) {
  if (result >= 0 && result <= 5) {
    // Slot N gives 2 (N - 1), plus 1 when the slot holds a name.
    const std::u16string* labels[] = {&Captions.slotLabel1, &Captions.slotLabel2,
                                      &Captions.slotLabel3};
    currentSlotLabel = *labels[result / 2];
    if (result % 2 == 0) {
      NameBuffer.letterCount = 0;
      SceneState = NameEntry;
    } else {
      SceneState = StartConfirm;
    }
  } else if (result == 9) {
    ExitProgram();
  }
}

void ApplyStartConfirmResult(int32_t result) {
  if (result == 0 || result == 2) SceneState = SlotMenu;
}

void MainLoopPass() {
  CheckScreenRestore();
  if (IsDisplayActive()) RunCurrentStateStep();
  // Asked again: the display can be lost while a scene runs.
  if (!IsDisplayActive()) SuspendUntilRestored();
}

void RunMainLoop() {
  for (;;) MainLoopPass();
}
