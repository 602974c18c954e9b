// The save-slot menu: three save slots, each empty or showing its profile name, and the copy,
// delete, options and quit buttons over the scrolling background.
#include "scenes/slot_menu.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "assets/fonts.h"
#include "assets/sprite_catalogue.h"
#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/sprites.h"
#include "profiles/profile_store.h"
#include "scenes/layout.h"
#include "shell/frame.h"
#include "shell/startup.h"

namespace {

using namespace catalogue;

constexpr int kOpaque = 255;

// Each slot has two codes, the empty one and the used one right after it.
constexpr int32_t kCodesPerSlot = 2;
constexpr int32_t kUsedSlotOffset = 1;
constexpr int32_t kCopyResult = 6;
constexpr int32_t kDeleteResult = 7;
constexpr int32_t kOptionsResult = 8;
constexpr int32_t kQuitResult = 9;

constexpr std::u16string_view kHeadingText = u"Welches Spiel ?";

// One save slot's row: its button with the fixed label, and the name bar of a used slot.
struct SlotRow {
  Point LayoutRecord::*button;
  Point LayoutRecord::*text;
  Point LayoutRecord::*nameBar;
  Point LayoutRecord::*nameTab;
  Point LayoutRecord::*nameText;
  std::u16string_view label;
};

constexpr std::array<SlotRow, 3> kSlotRows = {{
    {&LayoutRecord::slotButton1, &LayoutRecord::slotText1, &LayoutRecord::nameBar1,
     &LayoutRecord::nameTab1, &LayoutRecord::nameText1, u"Spiel 1"},
    {&LayoutRecord::slotButton2, &LayoutRecord::slotText2, &LayoutRecord::nameBar2,
     &LayoutRecord::nameTab2, &LayoutRecord::nameText2, u"Spiel 2"},
    {&LayoutRecord::slotButton3, &LayoutRecord::slotText3, &LayoutRecord::nameBar3,
     &LayoutRecord::nameTab3, &LayoutRecord::nameText3, u"Spiel 3"},
}};

// The four buttons below the slots, in drawing order.
struct MenuButton {
  Point LayoutRecord::*button;
  Point LayoutRecord::*text;
  std::u16string_view label;
  int32_t code;
};

constexpr std::array<MenuButton, 4> kMenuButtons = {{
    {&LayoutRecord::copyButton, &LayoutRecord::copyText, u"Kopieren", kCopyResult},
    {&LayoutRecord::deleteButton, &LayoutRecord::deleteText, u"L\u00f6schen", kDeleteResult},
    {&LayoutRecord::optionsButton, &LayoutRecord::optionsText, u"Optionen", kOptionsResult},
    {&LayoutRecord::quitButton, &LayoutRecord::quitText, u"Beenden", kQuitResult},
}};

// Any name but the empty string marks the slot as used.
bool SlotUsed(size_t slot) { return !slotNames[slot].empty(); }

int32_t SlotCode(size_t slot) {
  return kCodesPerSlot * static_cast<int32_t>(slot) + (SlotUsed(slot) ? kUsedSlotOffset : 0);
}

// The seven clickable elements in drawing order; the first hovered one takes a click.
void DrawElements(int32_t& result) {
  for (size_t slot = 0; slot < kSlotRows.size(); ++slot) {
    const Point at = Layout.*kSlotRows[slot].button;
    ClickableElement(SlotButtonSprite, at.x, at.y, SlotButtonQuad, SlotButtonHoverQuad,
                     SlotCode(slot), result);
  }
  for (const auto& button : kMenuButtons) {
    const Point at = Layout.*button.button;
    ClickableElement(ButtonSprite, at.x, at.y, ButtonQuad, ButtonHoverQuad, button.code, result);
  }
}

// A used slot's name bar with the tab that joins it to the slot button.
void DrawNameBars() {
  for (size_t slot = 0; slot < kSlotRows.size(); ++slot) {
    if (!SlotUsed(slot)) continue;
    const Point bar = Layout.*kSlotRows[slot].nameBar;
    const Point tab = Layout.*kSlotRows[slot].nameTab;
    DrawQuad(NameBarQuad, bar.x, bar.y, kOpaque);
    DrawQuad(TabQuad, tab.x, tab.y, kOpaque);
  }
}

// The menu's texts are fixed German strings whatever the caption language.
void DrawTexts() {
  BeginScreenText();
  SetDrawingFont(FontHandle(HeadingFontSlot));
  DrawText(Layout.heading.x, Layout.heading.y, kHeadingText);
  SetDrawingFont(FontHandle(TextFontSlot));
  for (const auto& row : kSlotRows) {
    const Point at = Layout.*row.text;
    DrawText(at.x, at.y, row.label);
  }
  for (const auto& button : kMenuButtons) {
    const Point at = Layout.*button.text;
    DrawText(at.x, at.y, button.label);
  }
  for (size_t slot = 0; slot < kSlotRows.size(); ++slot) {
    if (!SlotUsed(slot)) continue;
    const Point at = Layout.*kSlotRows[slot].nameText;
    DrawText(at.x, at.y, slotNames[slot]);
  }
  EndDrawing();
}

}  // namespace

int32_t RunSlotMenu() {
  int32_t result = -1;
  while (result < 0) {
    BeginMenuFrame();
    DrawElements(result);
    DrawNameBars();
    EndQuadBatch();
    DrawTexts();
    DrawCursorPass();
    // Escape ends the program even when an element took a click in this frame.
    if (KeyReleased(kKeyEscape)) ExitProgram();
    SuspendIfInactive();
  }
  return result;
}
