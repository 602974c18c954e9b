// The start confirmation: the chosen slot shown as a card (label on a tab, profile name on a
// panel) in the place of slot 1's menu row, with a back button to the save-slot menu.
#include "scenes/start_confirm.h"

#include <array>

#include "assets/fonts.h"
#include "assets/sprite_catalogue.h"
#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/sprites.h"
#include "profiles/profile_store.h"
#include "scenes/captions.h"
#include "scenes/layout.h"
#include "shell/frame.h"
#include "shell/main_loop.h"

namespace {

constexpr int32_t kStillRunning = -1;
constexpr int32_t kBackResult = 2;
constexpr int32_t kEscapeResult = 0;

constexpr int kOpaque = 255;
// The card's tab is the menu button's normal picture.
constexpr int kCardTabQuad = catalogue::ButtonQuad;

// The card and its label stand where slot 1's button and label stand in the menu.
constexpr Point kCard{100, 100};
constexpr Point kCardLabel{120, 105};

// The card, the back button (which may take the click) and the small tab, in the open batch.
void DrawCardQuads(int32_t& result) {
  DrawQuad(kCardTabQuad, kCard.x, kCard.y, kOpaque);
  DrawQuad(catalogue::ConfirmPanelQuad, kCard.x, kCard.y, kOpaque);
  ClickableElement(catalogue::ButtonSprite, Layout.copyButton.x, Layout.copyButton.y,
                   catalogue::ButtonQuad, catalogue::ButtonHoverQuad, kBackResult, result);
  DrawQuad(catalogue::TabQuad, Layout.nameTab1.x, Layout.nameTab1.y, kOpaque);
}

// The profile name of every slot whose label is the chosen one; none when no label matches.
void DrawChosenSlotName() {
  const std::array<const std::u16string*, 3> labels = {&Captions.slotLabel1, &Captions.slotLabel2,
                                                       &Captions.slotLabel3};
  for (size_t slot = 0; slot < labels.size(); ++slot)
    if (currentSlotLabel == *labels[slot])
      DrawText(Layout.nameText1.x, Layout.nameText1.y, slotNames[slot]);
}

// The text pass: heading, the card's label, the back button's text and the slot's name.
void DrawCardTexts() {
  BeginScreenText();
  SetDrawingFont(FontHandle(HeadingFontSlot));
  DrawText(Layout.heading.x, Layout.heading.y, Captions.startGame);
  SetDrawingFont(FontHandle(TextFontSlot));
  DrawText(kCardLabel.x, kCardLabel.y, currentSlotLabel);
  DrawText(Layout.copyText.x, Layout.copyText.y, Captions.back);
  DrawChosenSlotName();
  EndDrawing();
}

}  // namespace

int32_t RunStartConfirm() {
  int32_t result = kStillRunning;
  while (result < 0) {
    BeginMenuFrame();
    DrawCardQuads(result);
    EndQuadBatch();
    DrawCardTexts();
    DrawCursorPass();
    // Escape wins over a click taken in the same frame.
    if (KeyReleased(kKeyEscape)) result = kEscapeResult;
    SuspendIfInactive();
  }
  return result;
}
