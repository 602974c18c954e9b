// Layout and Captions: the fixed screen points and the two caption sets.
#include "scenes/captions.h"
#include "scenes/layout.h"
#include "shell/settings.h"

// Defines the shared Layout and Captions records and fills them from GameSettings, which must be
// set before either function runs. Calling InitLayout again also puts the intro points and scroll
// offsets back to their starting values.
LayoutRecord Layout;
CaptionsRecord Captions;

void InitLayout() {
  const int32_t w = GameSettings.displayWidth;
  const int32_t h = GameSettings.displayHeight;
  // The emblem pieces start outside the screen: at 1024 x 768 the left one is at (-200, 284) and
  // the right one at (1024, 284).
  if ((w == 1024 || w == 1280) && h == 768) {
    Layout.titleLogo = {w / 2 - 350, h / 2 - 200};
    Layout.emblemTop = {w / 2 - 100, -180};
    Layout.emblemLeft = {-200, h / 2 - 100};
    Layout.emblemRight = {w, h / 2 - 100};
  }
  Layout.backgroundScrollA = 0;
  Layout.backgroundScrollB = -1280;
  Layout.heading = {110, 70};
  Layout.slotButton1 = {100, 100};
  Layout.slotText1 = {120, 105};
  Layout.slotButton2 = {100, 150};
  Layout.slotText2 = {120, 155};
  Layout.slotButton3 = {100, 200};
  Layout.slotText3 = {120, 205};
  Layout.nameBar1 = {250, 100};
  Layout.nameTab1 = {227, 107};
  Layout.nameText1 = {285, 106};
  Layout.nameBar2 = {250, 150};
  Layout.nameTab2 = {227, 157};
  Layout.nameText2 = {285, 156};
  Layout.nameBar3 = {250, 200};
  Layout.nameTab3 = {227, 207};
  Layout.nameText3 = {285, 206};
  Layout.copyButton = {100, 300};
  Layout.copyText = {120, 305};
  Layout.deleteButton = {100, 350};
  Layout.deleteText = {120, 355};
  Layout.optionsButton = {100, 400};
  Layout.optionsText = {120, 405};
  Layout.quitButton = {100, 500};
  Layout.quitText = {120, 505};
  // Ten letter positions 15 pixels apart, from 280 to 415.
  for (int32_t i = 0; i < 10; ++i) Layout.letterX[static_cast<size_t>(i)] = 280 + 15 * i;
  Layout.letterY = 105;
  Layout.eraseButton = {580, 390};
  Layout.eraseText = {600, 395};
  Layout.saveButton = {740, 390};
  Layout.saveText = {760, 395};
}

void InitCaptions() {
  // The slot labels are also group names in the preferences file, so a name saved under "Spiel 1"
  // is not found under "Game 1".
  if (GameSettings.language == u"German") {
    Captions = {u"Spiel starten ?", u"Spiel 1", u"Spiel 2", u"Spiel 3",
                u"L\u00f6schen", u"Zur\u00fcck", u"Speichern"};
  } else {
    Captions = {u"Start Game ?", u"Game 1", u"Game 2", u"Game 3", u"Delete", u"Back", u"Save"};
  }
}
